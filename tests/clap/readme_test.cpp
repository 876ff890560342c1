// The README as a user follows it: every plenvor-host command it shows runs as written, in the
// layout `make run` leaves (the host in build/default, the bundles installed in ~/.clap), and every
// plug-in is named as hosts show it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/wav.h"
#include "support/process.h"
#include "support/scratch_file.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using plenvor::test::bundle_path;
using plenvor::test::run_measured;

std::string readme() {
  std::ifstream in(std::string(PLENVOR_TEST_DATA) + "/../../README.md");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of the ```sh blocks, and the inline code that starts with the host's path (joined
// where the text wraps it).
std::vector<std::string> examples(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  bool in_block = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("```", 0) == 0) {
      in_block = !in_block && line == "```sh";
      continue;
    }
    if (in_block && !line.empty()) out.push_back(line);
  }
  const std::regex inline_code("`(build/default/tools/host/plenvor-host [^`]*)`");
  for (std::sregex_iterator it(text.begin(), text.end(), inline_code), end; it != end; ++it)
    out.push_back(std::regex_replace((*it)[1].str(), std::regex("\\s*\n\\s*"), " "));
  return out;
}

// A state written by `command --state-out`, and the plug-in's own state text inside it as JSON.
struct Saved {
  nlohmann::json params;
  nlohmann::json state;
};

Saved saved(const fs::path& file) {
  std::ifstream in(file);
  const auto whole = nlohmann::json::parse(in, nullptr, false);
  if (!whole.is_object()) return {};
  const auto& text = whole["state"];
  return {whole["params"], text.is_string() ? nlohmann::json::parse(text.get<std::string>(), nullptr, false)
                                            : nlohmann::json()};
}

// Whether one of the synthesizer's numbered modulation rows holds all of these values.
bool some_row(const nlohmann::json& params, int rows,
              const std::vector<std::pair<std::string, double>>& wanted) {
  for (int k = 1; k <= rows; ++k) {
    bool all = true;
    for (const auto& [field, v] : wanted) {
      const auto& got = params["mod" + std::to_string(k) + "_" + field];
      all = all && got.is_number() && std::fabs(got.get<double>() - v) < 1e-6;
    }
    if (all) return true;
  }
  return false;
}

void expect_commands_did_what_they_say(const fs::path& demo) {
  const Saved funk = saved(demo / "funk.json");
  EXPECT_EQ(funk.state["preset"], "Rubber Funk");
  EXPECT_EQ(funk.params["osc1_octave"], 1);  // 16' of 32, 16, 8, 4, 2
  EXPECT_EQ(funk.params["cutoff"], 800);
  EXPECT_EQ(funk.params["seq_s2_note"], 3);
  EXPECT_TRUE(some_row(funk.params, 6, {{"src", 2}, {"dst", 3}, {"amount", 0.3}, {"wheel", 1}}))
      << "lfo2 to cutoff";
  const Saved reese = saved(demo / "reese-lfo.json");
  EXPECT_EQ(reese.state["preset"], "Reese Wide");
  EXPECT_TRUE(some_row(reese.params, 32, {{"src", 5}, {"amt", 0.5}})) << "lfo1 at 0.5";
  const Saved gospel = saved(demo / "gospel.json");
  EXPECT_EQ(gospel.params["key"], 3);      // Eb
  EXPECT_EQ(gospel.params["voicing"], 4);  // drop 2
  EXPECT_EQ(gospel.params["arp"], 3);      // up-down
  EXPECT_NEAR(gospel.params["arp_rate"].get<double>(), 1.0 / 3.0, 1e-6);
  EXPECT_NE(gospel.state.dump().find("gospel"), std::string::npos) << gospel.state.dump();
  const Saved rig = saved(demo / "rig.json"), hot = saved(demo / "rig-hot.json");
  EXPECT_NEAR(hot.params["gain"].get<double>(), rig.params["gain"].get<double>() + 3.0, 1e-6);
  std::ifstream kit(demo / "kit.json");
  const std::string kit_text{std::istreambuf_iterator<char>(kit), std::istreambuf_iterator<char>()};
  EXPECT_NE(kit_text.find("plenvor-starter-kit"), std::string::npos) << kit_text;
}

TEST(Readme, EveryHostExampleRunsAsWritten) {
  const auto lines = examples(readme());
  ASSERT_GE(lines.size(), 5u) << "the README's examples were not found";
  // The layout after `make run`, in a folder of its own with a home folder of its own.
  const fs::path top = plenvor::test::scratch_file("readme", "checkout");
  fs::remove_all(top);
  fs::create_directories(top / "build/default/tools/host");
  fs::create_directories(top / "build/default/demo");
  fs::create_directories(top / "home/.clap");
  fs::create_symlink(PLENVOR_HOST_EXE, top / "build/default/tools/host/plenvor-host");
  for (const auto& [folder, tool] : {std::pair{"starter", PLENVOR_STARTER_EXE}, {"ulvo_state", PLENVOR_ULVO_STATE_EXE}}) {
    fs::create_directories(top / "build/default/tools" / folder);
    fs::create_symlink(tool, top / "build/default/tools" / folder / fs::path(tool).filename());
  }
  fs::create_symlink(PLENVOR_BUNDLE_DIR, top / "build/default/bundles");
  for (const auto& bundle : fs::directory_iterator(PLENVOR_BUNDLE_DIR))
    fs::create_symlink(bundle.path(), top / "home/.clap" / bundle.path().filename());
  // Only the empty home folder: none of the folders the test environment sets.
  const std::string shell = "cd '" + top.string() + "' && unset PLENVOR_KITS_DIR PLENVOR_INSTRUMENTS_DIR " +
                            "PLENVOR_CHOPS_DIR PLENVOR_PACKS_URL PLENVOR_SETTINGS_DIR XDG_CONFIG_HOME && HOME='" +
                            (top / "home").string() + "' ";

  std::optional<plenvor::test::Xvfb> display;
  size_t commands = 0, states = 0;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    if (line.find(" gui ") != std::string::npos) {
      // The editor stays open until it is closed: still running after 3 s is a success.
      if (!plenvor::test::Xvfb::installed()) continue;
      if (!display) display.emplace();
      ASSERT_TRUE(display->running()) << display->failure();
      const auto o = run_measured(shell + "timeout 3 sh -c '" + line + "'");
      EXPECT_EQ(o.status, 124) << o.out;
      continue;
    }
    // A command's answer is its standard output alone (the host's own lines go to standard error).
    const bool command = line.find("plenvor-host command ") != std::string::npos;
    const std::string quoted = shell + "sh -c '" + std::regex_replace(line, std::regex("'"), "'\\''") + "'";
    const auto o = command ? plenvor::test::run(quoted) : run_measured(quoted);
    EXPECT_EQ(o.status, 0) << o.out;
    if (command) {
      // It prints its answer as JSON and writes the state.
      const auto answer = nlohmann::json::parse(o.out, nullptr, false);
      EXPECT_TRUE(answer.is_object() && !answer.empty()) << o.out;
      std::smatch out;
      if (std::regex_search(line, out, std::regex("--state-out (\\S+)"))) {
        EXPECT_TRUE(fs::exists(top / out[1].str())) << out[1];
        ++states;
      }
      ++commands;
    }
  }
  // What the examples promise of their files.
  EXPECT_GT(fs::file_size(top / "build/default/demo/reverb.wav"),
            fs::file_size(top / "build/default/demo/noisy.wav"));
  EXPECT_EQ(fs::file_size(top / "build/default/demo/gated.wav"),
            fs::file_size(top / "build/default/demo/noisy.wav"));
  // Every instrument, and the chord instrument's notes on the basic synth, plays from the examples:
  // the starter content in the empty home folder gives the sampler, the player and the slicer theirs.
  const auto peak_of = [](const fs::path& file) {
    auto audio = plenvor::host::read_wav(file.string());
    EXPECT_TRUE(audio) << file;
    float peak = 0.0f;
    if (audio)
      for (const auto& ch : audio->channels)
        for (float v : ch) peak = std::max(peak, std::fabs(v));
    return peak;
  };
  for (const char* file : {"chord.wav", "drums.wav", "tonnell.wav", "kavra.wav", "ulvo.wav", "vorl.wav", "chop.wav",
                           "tovrin.wav", "keela.wav", "chords.wav"})
    EXPECT_GT(peak_of(top / "build/default/demo" / file), 1e-3f) << file << " is silent";
  // No example clips: every file they write peaks at or below 0 dBFS.
  for (const auto& entry : fs::directory_iterator(top / "build/default/demo")) {
    if (entry.path().extension() != ".wav") continue;
    const float peak = peak_of(entry.path());
    EXPECT_LE(peak, 1.0f) << entry.path().filename() << " peaks at " << 20.0 * std::log10(peak) << " dBFS";
  }
  // What the engine commands' examples promise of the states they leave.
  EXPECT_GE(commands, 7u);
  EXPECT_GE(states, 7u);
  expect_commands_did_what_they_say(top / "build/default/demo");
  EXPECT_TRUE(fs::exists(top / "home/Music/Plenvor/Kits/plenvor-starter-kit/kit.json"));
  EXPECT_TRUE(fs::exists(top / "home/Music/Plenvor/Instruments/plenvor-starter-keys/instrument.json"));
  EXPECT_TRUE(fs::exists(top / "home/Music/Plenvor/Chops/plenvor-starter-phrase.wav"));
  fs::remove_all(top);
}

TEST(Readme, PlugInsAreNamedAsHostsShowThem) {
  const std::string text = readme();
  const std::regex entry(R"(\n- \*\*([^*]+)\*\* \(`plenvor-([a-z0-9]+)\.clap`)");
  size_t named = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it, ++named) {
    const auto o = plenvor::test::run(std::string(PLENVOR_HOST_EXE) + " list " + bundle_path((*it)[2]));
    ASSERT_EQ(o.status, 0) << (*it)[2];
    EXPECT_EQ(nlohmann::json::parse(o.out)["plugins"][0]["name"], (*it)[1].str()) << (*it)[2];
  }
  std::stringstream rows(PLENVOR_BUNDLE_ROWS_LIST);
  size_t bundles = 0;
  for (std::string row; std::getline(rows, row, ',');) ++bundles;
  EXPECT_EQ(named, bundles) << "every bundle has its entry";
}

}  // namespace
