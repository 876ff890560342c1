// The slicer's commands: "chop" on files made with sox (the written recording checked with soxi
// and sox's stat), the argument tables of "chop" and "chop_slice", `audition_note`, and files
// that are not recordings.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "commands/chop.h"
#include "commands/dispatch.h"
#include "dsp/chop/source.h"
#include "dsp/chop/state.h"
#include "support/process.h"
#include "support/scratch_file.h"

namespace {

namespace fs = std::filesystem;
using plenvor::answer::CommandAnswer;
using plenvor::dsp::chop::Slice;
using plenvor::dsp::chop::State;
using plenvor::json::Value;
using plenvor::model::Plugin;

// Every test writes its recordings into a folder of its own.
class ChopCommands : public ::testing::Test {
 protected:
  // The value outlives a test within the process, so setenv is told to overwrite it (the last
  // argument). Otherwise a later test would go on writing into an earlier test's folder.
  void SetUp() override {
    root = plenvor::test::scratch_file("chopcmd", "recordings");
    setenv("PLENVOR_CHOPS_DIR", root.c_str(), 1);
    snapshot.kind = "chop";
  }

  // A file made by sox from `effects` (after "sox -n -r RATE -c CHANNELS").
  std::string made(const std::string& name, const std::string& synth, int rate = 44100, int channels = 1) {
    // sox does not create folders, so this one must exist first. The path is single-quoted for the
    // shell, which lets a name hold spaces and '#' but not a single quote. A failed run is
    // reported with EXPECT, since ASSERT cannot be used in a function that returns a value, and
    // the path is returned all the same.
    const std::string folder = plenvor::test::scratch_file("chopcmd", "in");
    fs::create_directories(folder);
    const std::string path = folder + "/" + name;
    // Without dither, so that silence stays silent.
    const auto o = plenvor::test::run("sox -D -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                                      " -b 16 '" + path + "' " + synth);
    EXPECT_EQ(o.status, 0) << synth;
    return path;
  }

  // Runs against the fixture's one snapshot, where the tests then read the changed state and
  // params, so successive commands in a test build on each other.
  CommandAnswer command(const std::string& name, const std::string& args) {
    return plenvor::commands::plugin_command(name, Value::parse(args), snapshot);
  }
  // A message in place of a value fails the test without stopping it, and the caller then gets a
  // default Value. NotMine adds no failure here.
  Value reply(const std::string& name, const std::string& args) {
    auto a = command(name, args);
    if (auto* m = std::get_if<std::string>(&a)) ADD_FAILURE() << *m;
    auto* v = std::get_if<Value>(&a);
    return v ? *v : Value();
  }
  // The counterpart of reply: an answer that is not a message becomes a fixed text, so a command
  // that succeeds unexpectedly fails the comparison with the wording the test wants.
  std::string message(const std::string& name, const std::string& args) {
    auto a = command(name, args);
    auto* m = std::get_if<std::string>(&a);
    return m ? *m : "(no message)";
  }
  // Parses anew on each call, so a State taken before a command stays as it was and can be
  // compared with a later one.
  State state() const { return State::parse(snapshot.state); }

  // A state of `n` slices a quarter second apart over `path`.
  void slices(size_t n, const std::string& path = "") {
    State st;
    if (!path.empty()) st.source = path;
    for (size_t i = 0; i < n; ++i) st.slices.push_back(Slice::of(0.25 * double(i), 0.25 * double(i) + 0.2));
    snapshot.state = *State::encode(st);
  }

  std::string root;
  Plugin snapshot;
};

TEST_F(ChopCommands, ChopWritesA24BitRecordingPeakingAt089) {
  const std::string file = made("my take #2.wav", "synth 4 pinknoise gain -12", 44100, 2);
  // At 120 BPM a grid of 1 beat is 0.5 s, so the 4 s of noise give 8 cuts, well under the 100
  // asked for.
  const Value r = reply("chop", R"({"source":")" + file + R"(","how":"grid","grid":1,"bpm":120,"slices":100})");
  EXPECT_EQ(r["from"], "my take #2");
  EXPECT_EQ(r["cuts"], 8);
  const State st = state();
  ASSERT_TRUE(st.source.has_value());
  EXPECT_EQ(st.how, "grid");
  EXPECT_EQ(st.from, "my take #2");
  const std::string name = fs::path(*st.source).filename().string();
  // In the file name the space and the '#' each become an underscore, hence the two in a row,
  // while "from" keeps the name as it was. The last six characters come from an alphabet without
  // i, l, o, 0 and 1.
  EXPECT_TRUE(std::regex_match(name, std::regex("my_take__2_chop_[a-hj-km-np-z2-9]{6}\\.wav"))) << name;
  EXPECT_EQ(fs::path(*st.source).parent_path().string(), root);
  EXPECT_EQ(plenvor::test::run("soxi -b '" + *st.source + "'").out, "24\n");
  EXPECT_EQ(plenvor::test::run("soxi -r '" + *st.source + "'").out, "44100\n");
  EXPECT_EQ(plenvor::test::run("soxi -c '" + *st.source + "'").out, "2\n");
  // sox's stat mixes to mono: each channel alone, the largest magnitude of either at 0.89.
  double peak = 0.0;
  // stat reports on standard error, hence the 2>&1. Both extremes are read because the largest
  // magnitude may lie on the negative side.
  for (const char* channel : {"1", "2"}) {
    const auto stat = plenvor::test::run("sox '" + *st.source + "' -n remix " + channel + " stat 2>&1");
    for (const char* which : {"Maximum", "Minimum"}) {
      std::smatch m;
      ASSERT_TRUE(std::regex_search(stat.out, m, std::regex(std::string(which) + " amplitude:\\s+(-?[0-9.]+)")))
          << stat.out;
      peak = std::max(peak, std::fabs(std::stod(m[1])));
    }
  }
  EXPECT_NEAR(peak, 0.89, 1e-5);
  // The processor finds the recording in the cache.
  EXPECT_NE(plenvor::dsp::chop::cached_source(*st.source), nullptr);
}

TEST_F(ChopCommands, ChopArguments) {
  const std::string file = made("noise.wav", "synth 10 pinknoise gain -6");
  // A quarter-beat grid over 10 s would give 80 cuts at the default 120 BPM, so "slices" alone
  // decides the first five rows: 0 is raised to 1 and 100 lowered to 48, while a negative,
  // fractional or string value falls back to 16. The last two rows show the default grid: 8 cuts
  // over 2 s and 12 over 3 s are both steps of 0.25 s, half a beat.
  const struct {
    const char* args;
    size_t cuts;
    const char* how;
  } cases[] = {
      {R"("how":"grid","grid":0.25,"slices":0)", 1, "grid"},
      {R"("how":"grid","grid":0.25,"slices":100)", 48, "grid"},
      {R"("how":"grid","grid":0.25,"slices":-3)", 16, "grid"},
      {R"("how":"grid","grid":0.25,"slices":2.5)", 16, "grid"},
      {R"("how":"grid","grid":0.25,"slices":"9")", 16, "grid"},
      {R"("how":"grid","start":2,"end":4)", 8, "grid"},                  // 0.5 s steps over 2 s
      {R"("how":"grid","bpm":"fast","grid":[1],"end":3)", 12, "grid"},  // wrong types count as absent
  };
  for (const auto& c : cases) {
    // The row's text is spliced in after "source", so a row must be a list of members without
    // braces.
    const Value r = reply("chop", R"({"source":")" + file + R"(",)" + c.args + "}");
    EXPECT_EQ(r["cuts"], c.cuts) << c.args;
    EXPECT_EQ(state().how, c.how) << c.args;
  }
  EXPECT_EQ(message("chop", R"({"source":")" + file + R"(","how":"Grid"})"), "unknown how 'Grid': notes, transients, grid");
  // A range of 50 ms counts as empty although its end lies after its start.
  EXPECT_EQ(message("chop", R"({"source":")" + file + R"(","start":5,"end":5.05})"), "that range of the file is empty");
  // "onsets" and "syllables" are accepted as other names for two of the methods; the state stores
  // the method's own name.
  reply("chop", R"({"source":")" + file + R"(","how":"onsets"})");
  EXPECT_EQ(state().how, "transients");
  reply("chop", R"({"source":")" + file + R"(","how":"syllables"})");
  EXPECT_EQ(state().how, "notes");
}

TEST_F(ChopCommands, ChopKeepsTheSelectionWithinTheCutsAndCutsTheStoredRecordingAgain) {
  const std::string file = made("five.wav", "synth 2.5 pinknoise");
  // Selection 7 lies past the 5 cuts of 0.5 s that 2.5 s give, so it moves to the last one, 4. The
  // second chop steps by 1 s, which gives 3 cuts with a shorter last one, and the selection moves
  // again, from 4 to 2.
  snapshot.params["slice"] = 7;
  EXPECT_EQ(reply("chop", R"({"source":")" + file + R"(","how":"grid","grid":1})")["cuts"], 5);
  EXPECT_EQ(snapshot.params["slice"], 4.0);
  const State first = state();
  EXPECT_EQ(reply("chop", R"({"how":"grid","grid":2})")["cuts"], 3);
  // Without "source" the command cuts the recording named in the state; the unchanged path shows
  // that no new recording took its place.
  EXPECT_EQ(state().source, first.source);
  EXPECT_EQ(state().from, "five");
  EXPECT_EQ(snapshot.params["slice"], 2.0);
  snapshot.state.reset();
  EXPECT_EQ(message("chop", "{}"), "this Chop has no recording yet: open or drop an audio file");
}

TEST_F(ChopCommands, ALongFileIsCutToItsFirst120Seconds) {
  const std::string file = made("ten_minutes.flac", "synth 10:00 sine 300 gain -20", 8000);
  const Value r = reply("chop", R"({"source":")" + file + R"(","how":"grid","grid":8,"bpm":60,"slices":48})");
  EXPECT_EQ(r["cuts"], 15);  // 8 s steps over 120 s
  // 120 s at 8000 Hz are 960000 frames, so the count also shows that the recording keeps the
  // file's own rate.
  EXPECT_EQ(plenvor::test::run("soxi -s '" + *state().source + "'").out, "960000\n");
}

TEST_F(ChopCommands, FilesThatAreNotRecordings) {
  const std::string dir = plenvor::test::scratch_file("chopcmd", "a folder");
  fs::create_directories(dir);
  const std::string fifo = plenvor::test::scratch_file("chopcmd", "fifo.wav");
  // Opening a FIFO for reading normally waits for a writer, so a loader that simply opened it
  // would hang the test. "/dev/zero" would likewise never reach an end of file.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string text = plenvor::test::scratch_file("chopcmd", "notes.wav");
  std::ofstream(text) << "hello\n";
  const std::string silent = made("silent.wav", "trim 0 2");
  // Three hours at 4 kHz: past the most frames a recording may hold.
  const std::string hours = made("hours.flac", "trim 0 3:00:00", 4000);
  // Starts from a state that already names a recording, so the loop can show that a refused file
  // leaves it exactly as it was.
  snapshot.state = *State::encode(State{std::string("/kept.wav"), "kept", "notes", {Slice::of(0.0, 1.0)}});
  const std::string before = *snapshot.state;
  const struct {
    std::string path, starts;
  } cases[] = {
      {dir, "cannot open"},
      {fifo, "cannot open"},
      {"/dev/zero", "cannot open"},
      {text, ""},
      {dir + "/missing.wav", "cannot open"},
      {silent, "found nothing to cut in that audio (silent?)"},
      {hours, "audio file too long"},
  };
  // The row for the text file expects "", which every string starts with; there the check against
  // "(no message)" is what demands a refusal.
  for (const auto& c : cases) {
    const std::string m = message("chop", Value{{"source", c.path}}.dump());
    EXPECT_TRUE(m.starts_with(c.starts)) << c.path << ": " << m;
    EXPECT_NE(m, "(no message)") << c.path;
    EXPECT_EQ(snapshot.state, before) << c.path;
  }
  // is_empty reports an error on a missing path, so existence is tested first. Either way, no
  // refused file may leave a recording behind.
  EXPECT_FALSE(fs::exists(root) && !fs::is_empty(root));
}

TEST_F(ChopCommands, ChopSliceEdits) {
  const std::string file = made("edit.wav", "synth 3 pinknoise");
  // Steps of 0.25 s over 3 s would give 12 cuts; "slices" stops at 4, so the valid indices below
  // are 0 to 3.
  reply("chop", R"({"source":")" + file + R"(","how":"grid","grid":0.5,"slices":4})");
  const double duration = 3.0;
  ASSERT_EQ(state().slices.size(), 4u);
  // Values out of range are held to the limit rather than refused: 30 becomes 12 and -40 becomes
  // -24. The capitals show that the case of "all" does not matter.
  reply("chop_slice", R"({"slice":"ALL","gain_db":30,"tune":-40})");
  for (const Slice& s : state().slices) {
    EXPECT_EQ(s.gain_db, 12.0f);
    EXPECT_EQ(s.tune, -24.0f);
  }
  // start_ms and end_ms are offsets from the present edges: 5 s back is held at 0, and 100 s
  // forward at the recording's length of 3 s.
  reply("chop_slice", R"({"slice":2,"start_ms":-5000,"end_ms":100000,"reverse":true,"name":"hey"})");
  const Slice two = state().slices[2];
  EXPECT_EQ(two.s, 0.0);
  EXPECT_NEAR(two.e, duration, 1e-9);
  EXPECT_TRUE(two.rev);
  EXPECT_EQ(two.name, "hey");
  reply("chop_slice", R"({"slice":"+1","select":true})");
  EXPECT_EQ(snapshot.params["slice"], 1.0);
  const struct {
    const char* args;
    const char* message;
  } refused[] = {
      {R"({"gain_db":1})", "missing 'slice'"},
      {R"({"slice":"-1"})", "slice: a number from 0, or \"all\""},
      {R"({"slice":"+"})", "slice: a number from 0, or \"all\""},
      {R"({"slice":-1})", "slice: a number from 0, or \"all\""},
      {R"({"slice":true})", "slice: a number from 0, or \"all\""},
      {R"({"slice":"99999999999999999999999"})", "slice: a number from 0, or \"all\""},
      {R"({"slice":4})", "no cut 4: this Chop has 4 (0 to 3)"},
  };
  const auto before = snapshot.state;
  // The long row of digits must be refused rather than wrap round to some valid index. The state
  // is compared after the loop, so it covers all the rows at once.
  for (const auto& c : refused) EXPECT_EQ(message("chop_slice", c.args), c.message) << c.args;
  EXPECT_EQ(snapshot.state, before);
  // The selection sits on the last cut. Removing that cut leaves indices 0 to 2, so the selection
  // has to follow to 2.
  snapshot.params["slice"] = 3;
  EXPECT_EQ(reply("chop_slice", R"({"slice":3,"remove":true})")["cuts"], 3);
  EXPECT_EQ(snapshot.params["slice"], 2.0);
}

TEST_F(ChopCommands, MovesThatCannotFitLeaveTheValueAsItWas) {
  // A 10 ms slice: its start cannot move (the bounds 0 .. e - 0.02 cross).
  snapshot.state = *State::encode(State{std::nullopt, "", "", {Slice::of(0.005, 0.015)}});
  // This asks for 0.008 s, but the highest start allowed is 0.015 - 0.02 = -0.005, below the
  // lowest, 0. The old value is kept untouched, hence the exact comparison.
  reply("chop_slice", R"({"slice":0,"start_ms":3})");
  EXPECT_EQ(state().slices[0].s, 0.005);
  // Without a recording the end has no upper bound.
  reply("chop_slice", R"({"slice":0,"end_ms":1000})");
  EXPECT_NEAR(state().slices[0].e, 1.015, 1e-12);
  // A slice that starts 10 ms before the end of its recording cannot end anywhere (s + 0.02 .. 1 s cross).
  const std::string file = made("second.wav", "synth 1 sine 440");
  snapshot.state = *State::encode(State{file, "", "", {Slice::of(0.99, 1.0)}});
  // The lowest end allowed is 0.99 + 0.02 = 1.01 s, past the recording's 1 s.
  reply("chop_slice", R"({"slice":0,"end_ms":5})");
  EXPECT_EQ(state().slices[0].e, 1.0);
}

TEST_F(ChopCommands, Audition) {
  using plenvor::commands::chop::audition_note;
  State st;
  st.slices = {Slice::of(0, 1), Slice::of(1, 1.5), Slice::of(2, 2.05), Slice::of(3, 9)};
  snapshot.state = *State::encode(st);
  // The fraction is dropped: 1.7 means slice 1, which lasts 0.5 s. Rounding would pick slice 2 and
  // give 0.1.
  snapshot.params["slice"] = 1.7;
  // The pair is a note and its length in seconds. "slice" alone gives note 36 + index, so 200 ends
  // at 127, while the length comes from the last slice, 6 s held to 4; the 0.05 s of slice 2 are
  // raised to 0.1. A "note" from 0 up takes the selected slice's length and ignores "slice", as
  // the row with 300 shows. A negative note counts as absent, so slice 0 gives 36 and 1 s.
  const struct {
    const char* args;
    std::optional<std::pair<uint8_t, double>> want;
  } cases[] = {
      {R"({"slice":2})", std::pair<uint8_t, double>{38, 0.1}},
      {R"({"slice":200})", std::pair<uint8_t, double>{127, 4.0}},
      {R"({"note":60})", std::pair<uint8_t, double>{60, 0.5}},
      {R"({"note":300,"slice":0})", std::pair<uint8_t, double>{127, 0.5}},
      {R"({"note":-1,"slice":0})", std::pair<uint8_t, double>{36, 1.0}},
      {R"({"note":"60"})", std::nullopt},
      {R"([60])", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = audition_note(snapshot, Value::parse(c.args));
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.args;
    if (!got) continue;
    EXPECT_EQ(got->first, c.want->first) << c.args;
    EXPECT_NEAR(got->second, c.want->second, 1e-9) << c.args;
  }
  snapshot.state.reset();
  EXPECT_FALSE(audition_note(snapshot, Value::parse(R"({"note":60})")).has_value());
}

TEST_F(ChopCommands, OnlyTheSlicerAnswers) {
  // The kind is compared whole, so "chops" is not answered, and neither is a command that merely
  // begins with "chop".
  snapshot.kind = "chops";
  EXPECT_TRUE(std::holds_alternative<plenvor::answer::NotMine>(command("chop", "{}")));
  snapshot.kind = "chop";
  EXPECT_TRUE(std::holds_alternative<plenvor::answer::NotMine>(command("chop_describe", "{}")));
}

}  // namespace

namespace {

TEST_F(ChopCommands, OverviewAnswersColumnsOfTheRecordingAndLeavesTheSnapshot) {
  // Half a second of silence, then half a second of a square wave.
  const std::string path = made("half.wav", "synth 0.5 square 100 vol 0.5 pad 0.5");
  snapshot.state = "{\"untouched\":true}";
  const Value v = reply("chop_overview", "{\"source\":\"" + path + "\",\"columns\":10}");
  EXPECT_EQ(v.at("source"), path);
  EXPECT_NEAR(v.at("seconds").get<double>(), 1.0, 1e-3);
  // Each column spans 0.1 s, with silence in 0 to 4 and the wave in 5 to 9. Columns 4 and 5 touch
  // the change and are left unchecked.
  ASSERT_EQ(v.at("min").size(), 10u);
  ASSERT_EQ(v.at("max").size(), 10u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(v.at("max")[i].get<double>(), 0.0) << "silent column " << i;
  // The square wave's columns: all alike, symmetric and loud (the recording's own scale).
  const double top = v.at("max")[6].get<double>();
  EXPECT_GT(top, 0.4);
  // A column holds ten periods of the 100 Hz wave, so each one sees both extremes.
  for (size_t i = 6; i < 10; ++i) {
    EXPECT_NEAR(v.at("max")[i].get<double>(), top, 0.01) << i;
    EXPECT_NEAR(v.at("min")[i].get<double>(), -top, 0.01) << i;
  }
  EXPECT_EQ(snapshot.state, "{\"untouched\":true}");
  // Columns are held to 1 .. MAX_COLUMNS; a file that cannot be read answers the loader's message.
  EXPECT_EQ(reply("chop_overview", "{\"source\":\"" + path + "\",\"columns\":0}").at("min").size(), 1u);
  EXPECT_EQ(reply("chop_overview", "{\"source\":\"" + path + "\"}").at("min").size(), 1200u);
  EXPECT_EQ(message("chop_overview", "{}"), "missing 'source'");
  EXPECT_NE(message("chop_overview", "{\"source\":\"" + root + "/none.wav\"}").find("none.wav"), std::string::npos);
}

}  // namespace
