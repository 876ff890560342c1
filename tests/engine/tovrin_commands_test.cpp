// The amp rig effect's commands through the dispatcher: every reply and message, the snapshot left
// alone on failure, capture files (bounded reading, "~/"), user rigs and their file names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "answer/answer.h"
#include "commands/dispatch.h"
#include "dsp/params.h"
#include "fx_presets/store.h"
#include "json/parse.h"
#include "support/file_bytes.h"
#include "support/settings_folder.h"
#include "tovrin/rig_record.h"

namespace {

namespace fs = std::filesystem;
using plenvor::answer::CommandAnswer;
using plenvor::json::Value;
using plenvor::model::Plugin;

// A different alternative comes back as readable placeholder text, so a failed comparison prints
// something useful and the test does not throw on a wrong variant access.
std::string message_of(const CommandAnswer& a) {
  const auto* m = std::get_if<std::string>(&a);
  return m ? *m : std::string("(no message)");
}

// Like message_of, this swaps a missing reply for a text value. Callers that go on to index into
// the reply first assert that the expected key is there.
Value reply_of(const CommandAnswer& a) {
  const auto* v = std::get_if<Value>(&a);
  return v ? *v : Value("(no reply)");
}

// Knobs start at their defaults and the state stays as Plugin constructs it, so a test that needs
// a loaded rig runs tovrin_load first.
Plugin tovrin() {
  Plugin p;
  p.kind = "tovrin";
  p.params = plenvor::dsp::default_params("tovrin");
  return p;
}

// The parse result is dereferenced unchecked, so args must be valid JSON. The command edits p in
// place, and one Plugin can therefore be carried through several commands.
CommandAnswer run(std::string_view name, const std::string& args, Plugin& p) {
  return plenvor::commands::plugin_command(name, *plenvor::json::parse(args), p);
}

const std::string NANO = std::string(PLENVOR_TEST_DATA) + "/nam/nano.nam";

// The kind is not compared: the knobs and the state text are what the tests here expect a failed
// command to leave alone.
bool same(const Plugin& a, const Plugin& b) { return a.params == b.params && a.state == b.state; }

TEST(TovrinCommands, FailuresAnswerTheirMessagesAndChangeNothing) {
  plenvor::test::SettingsFolder settings;
  Plugin p = tovrin();
  // Gain is moved off its default so that a stray reset would show as a change.
  p.params["gain"] = 5.0;
  const Plugin before = p;
  // Each case pairs by index with the entry in messages below, so both lists must grow together.
  // The case with a good bass and a bad gain checks that no knob is set before the whole request
  // has been accepted.
  const std::pair<std::string, std::string> cases[] = {
      {"tovrin_load", R"({"file": "   "})"},
      {"tovrin_load", R"({"cab": true})"},
      {"tovrin_load", R"({"rig": "nothing like it"})"},
      {"tovrin_load", R"({"file": "/no/such/file.nam"})"},
      {"tovrin_set", R"({})"},
      {"tovrin_set", R"({"ab": 1})"},
      {"tovrin_set", R"({"gain": "abc"})"},
      {"tovrin_set", R"({"bass": 1, "gain": true})"},
      {"tovrin_set", R"([1])"},
      {"tovrin_ab", R"({"target": 1})"},
      {"tovrin_ab", R"({"target": true})"},
      {"tovrin_save", R"({})"},
      {"tovrin_save", R"({"name": "   "})"},
  };
  // These are beginnings of messages. The entries ending in "User rigs: " and "file.nam: " stop
  // where the text starts to depend on the folder's contents or the system's error wording.
  const std::string messages[] = {
      "give rig (a rig name) or file (a .nam capture)",
      "cab alone switches the cabinet after a NAM capture; this Tovrin plays no NAM capture",
      "no rig 'nothing like it'. Starting rigs: Clean guitar, Edge guitar, Crunch guitar, High gain guitar, "
      "Fuzz guitar, Clean bass, Grit bass, Driven bass. User rigs: ",
      "can't read /no/such/file.nam: ",
      "nothing to set: give gain, bass, mid, treble, presence, tight, cab_blend, level_db or input_db",
      "tovrin_set takes no 'ab'; it takes reset, gain, bass, mid, treble, presence, tight, cab_blend, level_db or "
      "input_db",
      "gain: 'abc' is not a number (use 3, \"+2\" or \"-1.5\")",
      "gain: give a number",
      "nothing to set: give gain, bass, mid, treble, presence, tight, cab_blend, level_db or input_db",
      "target: true or false",
      "this rig has no target section to play (it was loaded, not captured in this project)",
      "missing 'name'",
      "the preset needs a name",
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The reply is cut to the expected length before comparing. All cases share one p, so each of
    // them must leave it equal to the snapshot for the next to start clean.
    const std::string m = message_of(run(cases[i].first, cases[i].second, p));
    EXPECT_EQ(m.substr(0, messages[i].size()), messages[i]) << cases[i].second;
    EXPECT_TRUE(same(p, before)) << cases[i].second;
  }
  // An unknown command name, or a known one sent to another kind of plugin, must give NotMine and
  // not an error message, so that the caller can tell "not handled here" from "failed".
  EXPECT_TRUE(std::holds_alternative<plenvor::answer::NotMine>(run("tovrin_scan", "{}", p)));
  Plugin other = p;
  other.kind = "gate";
  EXPECT_TRUE(std::holds_alternative<plenvor::answer::NotMine>(run("tovrin_set", R"({"gain": 1})", other)));
}

TEST(TovrinCommands, SetReadsNumbersTextsAndResets) {
  struct Case {
    const char* args;
    const char* knob;
    double want;
  };
  // Gain starts at 5 in each case. A signed text is a step from there ("+2" gives 7, "-1.5 dB"
  // gives 3.5), while a number or an unsigned text is the new value. 40 is held to 24. With reset,
  // the given knobs are applied after the defaults, so bass ends at 3 and not 0. A null knob is
  // skipped, and gain is still reported as 5.
  const Case cases[] = {
      {R"({"gain": 3})", "gain", 3.0},          {R"({"gain": "+2"})", "gain", 7.0},
      {R"({"gain": "-1.5 dB"})", "gain", 3.5},  {R"({"gain": "3dB"})", "gain", 3.0},
      {R"({"gain": 40})", "gain", 24.0},        {R"({"reset": true, "bass": "+3"})", "bass", 3.0},
      {R"({"reset": true, "bass": "+3"})", "gain", 0.0},
      {R"({"reset": true})", "cab_blend", 1.0},  {R"({"treble": null, "mid": 2})", "gain", 5.0},
  };
  for (const Case& c : cases) {
    Plugin p = tovrin();
    p.params["gain"] = 5.0;
    p.params["cab_blend"] = 0.5;
    p.params["ab"] = 1.0;
    const Value reply = reply_of(run("tovrin_set", c.args, p));
    ASSERT_TRUE(reply.contains("edits")) << c.args << " " << reply.dump();
    EXPECT_EQ(reply["edits"][c.knob].get<double>(), c.want) << c.args;
    EXPECT_EQ(p.params[c.knob], c.want) << c.args;
    // The ab value survives even the reset cases, so reset does not cover every parameter.
    EXPECT_EQ(p.params["ab"], 1.0) << c.args;
  }
  Plugin p = tovrin();
  p.params["ab"] = 1.0;
  // Turning the target off works without a target section; turning it on in that state is refused,
  // as the failure test checks.
  EXPECT_EQ(reply_of(run("tovrin_ab", R"({"target": false})", p))["edits"]["ab"].get<double>(), 0.0);
}

TEST(TovrinCommands, LoadFindsRigsByNameAndResetsTheKnobs) {
  plenvor::test::SettingsFolder settings;
  // Matching ignores case and accepts part of a name. When several rigs fit, the first in list
  // order is taken: "bass" fits three and gives Clean bass. A blank query gives the first rig of
  // all.
  const std::pair<const char*, const char*> cases[] = {
      {"CRUNCH GUITAR", "Crunch guitar"}, {"bass", "Clean bass"}, {"high gain", "High gain guitar"},
      {"   ", "Clean guitar"},          {"driven", "Driven bass"},
  };
  for (const auto& [query, name] : cases) {
    Plugin p = tovrin();
    p.params["gain"] = 4.0;
    p.params["ab"] = 1.0;
    const Value args{{"rig", query}, {"cab", false}};
    const Value reply = reply_of(plenvor::commands::plugin_command("tovrin_load", args, p));
    EXPECT_EQ(reply.value("rig", ""), name) << query;
    // Comparing the whole map shows that loading a rig also puts ab back to its default, unlike
    // the reset of tovrin_set.
    EXPECT_EQ(p.params, plenvor::dsp::default_params("tovrin")) << query;
    ASSERT_TRUE(plenvor::tovrin::parse_rig(p.state)) << query;
    EXPECT_EQ(plenvor::tovrin::parse_rig(p.state)->name, name);
  }
}

TEST(TovrinCommands, SavedRigsComeBackFirstAndKeepTheirFileInTheFolder) {
  plenvor::test::SettingsFolder settings;
  Plugin p = tovrin();
  // The rig in use is a fuzz one but is saved below under the name of a starting rig with the
  // crunch voicing. The voicing then tells which of the two a later load picked.
  ASSERT_TRUE(std::holds_alternative<Value>(run("tovrin_load", R"({"rig": "fuzz"})", p)));
  auto rig = *plenvor::tovrin::parse_rig(p.state);
  // A target section and its level are planted in the state so that the checks on the stored
  // preset can show that saving drops both.
  rig.target = "section";
  rig.target_rms = 0.3;
  p.state = plenvor::tovrin::rig_text(rig);
  p.params["bass"] = 2.0;
  p.params["ab"] = 1.0;
  // Spaces around the name are trimmed before it is stored.
  const Value saved = reply_of(run("tovrin_save", R"({"name": "  Crunch guitar  "})", p));
  EXPECT_EQ(saved.value("saved", ""), "Crunch guitar");
  const fs::path dir = plenvor::fx_presets::dir("tovrin");
  EXPECT_EQ(fs::path(saved.value("file", "")).parent_path(), dir);
  const auto preset = plenvor::fx_presets::find("tovrin", "crunch guitar");
  ASSERT_TRUE(preset);
  EXPECT_FALSE(preset->params.contains("ab"));
  // The description and tags are derived from the rig's voicing and instrument; the command was
  // given neither.
  EXPECT_EQ(preset->about, "Fuzz voicing");
  EXPECT_EQ(preset->tags, (std::vector<std::string>{"guitar", "fuzz"}));
  const auto stored = plenvor::tovrin::parse_rig(preset->state);
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->target);
  EXPECT_EQ(stored->target_rms, 0.0);
  // Loaded by that name, the user rig wins over the starting rig, with its knobs.
  Plugin q = tovrin();
  EXPECT_EQ(reply_of(run("tovrin_load", R"({"rig": "crunch guitar"})", q)).value("rig", ""), "Crunch guitar");
  EXPECT_EQ(q.params["bass"], 2.0);
  EXPECT_EQ(plenvor::tovrin::parse_rig(q.state)->voicing, "fuzz");
  // Asked for the starting rig, the starting rig of that name loads, with the knobs at home.
  Plugin r = tovrin();
  EXPECT_EQ(reply_of(run("tovrin_load", R"({"rig": "Crunch guitar", "starting": true})", r)).value("rig", ""),
            "Crunch guitar");
  EXPECT_EQ(plenvor::tovrin::parse_rig(r.state)->voicing, "crunch");
  EXPECT_EQ(r.params, plenvor::dsp::default_params("tovrin"));
  // Separators and parent steps never leave the folder.
  for (const char* name : {"../../escape", "a/b/c", ".hidden", ".."}) {
    const Value r = reply_of(run("tovrin_save", Value{{"name", name}}.dump(), p));
    ASSERT_TRUE(r.contains("file")) << name << " " << r.dump();
    const fs::path file = r["file"].get<std::string>();
    // The parent is compared as a path, with no resolving of links or parent steps, so a ".." left
    // anywhere in the reply would fail here too.
    EXPECT_EQ(file.parent_path(), dir) << name;
    EXPECT_TRUE(fs::is_regular_file(file)) << name;
  }
  // All the saved rigs came from a guitar rig, so the bass filter leaves no user rigs and the
  // three bass starting rigs.
  const Value list = reply_of(run("tovrin_rigs", R"({"instrument": "bass guitar"})", p));
  EXPECT_EQ(list["starting_rigs"].size(), 3u);
  EXPECT_EQ(list["user_rigs"].size(), 0u);
  // An instrument that is not recognised filters nothing. The five user rigs are Crunch guitar and
  // the four odd names above, which shows that none of those names overwrote another's file.
  const Value all = reply_of(run("tovrin_rigs", R"({"instrument": "ukulele"})", p));
  EXPECT_EQ(all["starting_rigs"].size(), 8u);
  EXPECT_EQ(all["user_rigs"].size(), 5u);
  const Value crunch = *plenvor::json::parse(
      R"({"captured":false,"instrument":"guitar","nam":null,"name":"Crunch guitar","score":null,"source":null,)"
      R"("voicing":"fuzz"})");
  // The list is searched because the test does not rely on the order of user rigs. Entries are
  // compared as dumped text, which also catches an extra or missing field.
  bool listed = false;
  for (const Value& entry : all["user_rigs"]) listed = listed || entry.dump() == crunch.dump();
  EXPECT_TRUE(listed) << all["user_rigs"].dump();
  EXPECT_EQ(all["folder"].get<std::string>(), dir.string());
}

// The process's resident peak ("VmHWM"), in KiB.
long peak_rss_kib() {
  std::ifstream status("/proc/self/status");
  // A line looks like "VmHWM:   1234 kB". Six characters are dropped, and stol skips the blanks
  // and stops at the unit.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// Lowers the resident peak to what is resident now, so that earlier tests' peaks do not count.
bool reset_peak_rss() { return bool(std::ofstream("/proc/self/clear_refs") << "5" << std::flush); }

long rss_kib() {
  long pages = 0, resident = 0;
  // The first two fields of statm are total and resident size, both in pages. With 4096-byte
  // pages, 1000 resident pages give 4000 KiB.
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST(TovrinCommands, CaptureFilesLoadFromHomeAndSwitchTheirCabinet) {
  plenvor::test::SettingsFolder settings;
  const fs::path home = settings.path() / "home";
  fs::create_directories(home);
  fs::copy_file(NANO, home / "nano.nam");
  const char* old_home = std::getenv("HOME");
  // The text is copied because setenv may invalidate the pointer that getenv returned. Whether
  // HOME was set at all is remembered through old_home, so that it can be unset again at the end.
  const std::string kept = old_home ? old_home : "";
  setenv("HOME", home.c_str(), 1);
  Plugin p = tovrin();
  p.params["gain"] = 4.0;
  // The path has blanks around it and a leading "~/", so it must be trimmed before the home folder
  // is put in. The instrument is taken from the command.
  const Value reply = reply_of(run("tovrin_load", R"({"file": " ~/nano.nam ", "instrument": "bass"})", p));
  EXPECT_TRUE(reply.contains("rig")) << reply.dump();
  const auto rig = plenvor::tovrin::parse_rig(p.state);
  ASSERT_TRUE(rig);
  EXPECT_TRUE(rig->nam);
  EXPECT_EQ(rig->instrument, plenvor::tovrin::Instrument::bass);
  EXPECT_EQ(rig->voicing, "linear");
  EXPECT_EQ(p.params, plenvor::dsp::default_params("tovrin"));
  // The cabinet alone: the rig keeps its name and the knobs stay.
  p.params["treble"] = 3.0;
  const Value cab = reply_of(run("tovrin_load", R"({"cab": false})", p));
  EXPECT_EQ(cab.value("rig", ""), rig->name);
  EXPECT_EQ(p.params["treble"], 3.0);
  // Switching the cabinet off stores a flat curve of 60 zeros in the rig, so the choice is saved
  // with the state.
  EXPECT_EQ(plenvor::tovrin::parse_rig(p.state)->cab_db, std::vector<float>(60, 0.0f));

  if (old_home)
    setenv("HOME", kept.c_str(), 1);
  else
    unsetenv("HOME");
}

TEST(TovrinCommands, HugeCaptureFilesAreRefusedUnread) {
  plenvor::test::SettingsFolder settings;
  Plugin p = tovrin();
  const Plugin before = p;
  // The peak is lowered before the starting size is read, so that the growth measured at the end
  // belongs to this test.
  const bool peak_reset = reset_peak_rss();
  const long start = rss_kib();
  // One size is a single byte over 64 MiB. The other, 2 GiB, is one more than a signed 32-bit
  // integer can hold, so a size kept in such a type would turn negative.
  for (uint64_t size : {(uint64_t{64} << 20) + 1, uint64_t{2} << 30}) {
    const fs::path big = settings.path() / "big.nam";
    { std::ofstream(big) << "{"; }
    fs::resize_file(big, size);  // sparse: nothing is written
    EXPECT_EQ(message_of(plenvor::commands::plugin_command("tovrin_load", Value{{"file", big.string()}}, p)),
              "that file is far too big for a NAM capture");
    EXPECT_TRUE(same(p, before));
    fs::remove(big);
  }
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // Neither file was read: the peak stays within 32 MiB of where the test began.
  if (peak_reset) {
    // The 32 MiB allowance is half of the smaller file, so holding either file in memory would
    // exceed it. If the peak could not be reset, the check is skipped, as older peaks would count.
    EXPECT_LT(peak_rss_kib() - start, 32 * 1024);
  }
#endif
}

}  // namespace
