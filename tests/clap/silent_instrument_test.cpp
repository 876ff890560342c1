// The instruments that have nothing to play say why: every mistake a new user makes with the
// drum-kit sampler, the multi-sampled player and the slicer renders silence, and the rendering ends
// with the plug-in's reason in the host's log, the host saying that the output is silent, and exit
// status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <string>
#include <vector>

#include "support/kit_folder.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using plenvor::test::bundle_path;
using plenvor::test::run_measured;

// Each row becomes one render. What `setup` answers is pasted as it stands into the shell command,
// so an answer that isn't empty starts with a space. `env` is passed in for a setup that has to
// run the host itself first.
struct Case {
  const char* name;
  const char* bundle;
  // Fills the case's folders below `root` (kits, instruments, chops: what the environment `env`
  // names) and answers extra render options.
  std::function<std::string(const fs::path& root, const std::string& env)> setup;
  // Every piece is searched for on its own, so a message can be given as the parts around a path
  // that changes from run to run.
  std::vector<const char*> said;  // what the log must name
};

// Creates the parent folders first, since an ofstream makes none. The temporary stream closes at
// the end of its statement, so the text is on disk before the host starts.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// The copy fails with an exception if `path` exists already, so each case needs the emptied root
// it is given.
void tone(const fs::path& path) {
  plenvor::test::KitFolder scratch("tone");
  scratch.wav("t.wav", 48000);
  fs::create_directories(path.parent_path());
  fs::copy_file(scratch.path() / "t.wav", path);
}

// One pad on note 36 whose single layer spans velocities 1 to 127. No case writes a.wav, so a kit
// built from it parses and then finds no sample.
const std::string PAD = R"({"note": 36, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "a.wav"}}]}]})";

TEST(SilentInstrument, EveryMistakeEndsWithAMessageNamingItsCause) {
  // The first two rows differ only in the kits folder: created but empty in one, never created in
  // the other, and each must get its own message.
  const Case cases[] = {
      {"no kit installed", "tonnell", [](const fs::path& r, const std::string&) { fs::create_directories(r / "kits"); return ""; },
       {"no kit to play", "is not installed in"}},
      {"no kits folder", "tonnell", [](const fs::path&, const std::string&) { return ""; }, {"no kit to play: the kits folder", "does not exist"}},
      {"a guessed kit manifest", "tonnell",
       [](const fs::path& r, const std::string&) {
         // The pad has a name but no `note`, the field the message must name.
         write(r / "kits/oak/kit.json", R"({"category": "acoustic", "pads": [{"name": "Kick", "layers": []}]})");
         return "";
       },
       {"kit.json is not a valid kit: missing field `note`"}},
      {"a kit whose samples are missing", "tonnell",
       [](const fs::path& r, const std::string&) {
         // The manifest holds no name, so the 'oak' expected in the log can only come from the
         // folder.
         write(r / "kits/oak/kit.json", R"({"category": "acoustic", "pads": [)" + PAD + "]}");
         return "";
       },
       {"kit 'oak': a.wav", "has no sample that loaded"}},
      {"no instruments folder", "sampled", [](const fs::path&, const std::string&) { return ""; },
       {"no instrument to play: the instruments folder", "does not exist"}},
      {"a guessed instrument manifest", "sampled",
       [](const fs::path& r, const std::string&) {
         write(r / "instruments/grand/instrument.json", R"({"articulations": [{"id": "a", "zones": []}]})");
         return "";
       },
       {"holds an instrument.json that reads", "instrument.json is not a valid instrument: missing field `kind`"}},
      {"an instrument whose samples are missing", "sampled",
       [](const fs::path& r, const std::string&) {
         // Complete but for the sample: the zone covers keys 0 to 127, so both rendered notes fall
         // inside it and c4.wav is the only thing missing.
         write(r / "instruments/grand/instrument.json",
               R"({"articulations": [{"id": "a", "kind": "sustain", "zones": [{"root": 60, "keys": [0, 127],
                   "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "c4.wav"}}]}]}]}]})");
         return "";
       },
       {"instrument 'grand'", "c4.wav", "has no sample that loaded"}},
      {"the slicer without a recording", "chop", [](const fs::path&, const std::string&) { return ""; }, {"no recording to play"}},
      {"a recording given with --in", "chop",
       [](const fs::path& r, const std::string&) {
         // The recording lies beside the chops folder and reaches the plug-in only as an audio
         // input.
         tone(r / "phrase.wav");
         return " --in " + (r / "phrase.wav").string();
       },
       {"no recording to play", "takes no audio input"}},
      {"a state naming a recording that is gone", "chop",
       [](const fs::path& r, const std::string& env) {
         tone(r / "phrase.wav");
         // Single quotes keep the JSON, with its own double quotes, one shell argument.
         const std::string args = "'{\"source\": \"" + (r / "phrase.wav").string() + "\", \"how\": \"grid\"}'";
         // Run under the same `env` as the render that follows, so both use this case's chops
         // folder. The state is written to the root, outside chops, and survives the removal
         // below.
         const auto made = plenvor::test::run(env + PLENVOR_HOST_EXE + " command " + bundle_path("chop") + " chop " +
                                              args + " --state-out " + (r / "state.json").string());
         // EXPECT, not ASSERT: a failing ASSERT returns without a value, which a lambda answering
         // a string can't do.
         EXPECT_EQ(made.status, 0) << made.out;
         // phrase.wav stays in the root, so the log has to name the vanished chop file and not the
         // source recording.
         fs::remove_all(r / "chops");
         return " --state " + (r / "state.json").string();
       },
       {"phrase_chop_", ".wav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The process id keeps test processes running side by side apart. Cases within one process
    // share the path, so it is emptied before and after each.
    const fs::path root = fs::temp_directory_path() / ("plenvor-silent-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    // All three folders are overridden and the packs URL is unset, so nothing set up on the
    // developer's machine can change the outcome. The string ends in a space because the
    // executable's path is appended directly.
    const std::string env = "env -u PLENVOR_PACKS_URL PLENVOR_KITS_DIR='" + (root / "kits").string() +
                            "' PLENVOR_INSTRUMENTS_DIR='" + (root / "instruments").string() +
                            "' PLENVOR_CHOPS_DIR='" + (root / "chops").string() + "' ";
    const std::string extra = c.setup(root, env);
    // The lines end in 36, the pad's note, and 60, the zone's root, so one file serves the drum
    // kit and the instrument alike.
    std::ofstream(root / "notes.txt") << "0 0.3 36\n0.4 0.3 60\n";
    const auto o = run_measured(env + PLENVOR_HOST_EXE + " render " + bundle_path(c.bundle) + " --notes " +
                                (root / "notes.txt").string() + extra + " --out " + (root / "out.wav").string());
    EXPECT_EQ(o.status, 1) << o.out;  // written, and failed: nothing was heard
    for (const char* said : c.said) EXPECT_NE(o.out.find(said), std::string::npos) << "no '" << said << "' in:\n" << o.out;
    EXPECT_NE(o.out.find("output is digital silence"), std::string::npos) << o.out;
    fs::remove_all(root);
  }
}

}  // namespace
