// The drum-kit sampler's commands through the engine's dispatcher: names, argument readers and the
// kit, pad, mic, sample, mix and library commands with their messages, on a kits folder of the
// test's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "commands/tonnell.h"
#include "dsp/tonnell/kit/manifest.h"
#include "dsp/tonnell/library/index.h"
#include "dsp/tonnell/library/places.h"
#include "dsp/tonnell/state/state.h"
#include "assets/wav_writer.h"
#include "support/file_bytes.h"
#include "support/process.h"
#include "support/tonnell_commands.h"

namespace {

namespace fs = std::filesystem;
namespace tc = plenvor::commands::tonnell;
namespace lib = plenvor::dsp::tonnell::library;
using plenvor::json::Value;
using plenvor::test::command;
using plenvor::test::message_of;
using plenvor::test::reply_of;
using State = plenvor::dsp::tonnell::state::State;

// The tests below count on these values: the Kick's own tune_st of 1 and the -2 dB Studio gives
// it, Studio's bus level of -6, and Studio standing first, which makes it the mix in force when
// none is chosen. The Snare has two layers, split between velocities 63 and 64, the upper with two
// round robins.
constexpr const char* OAK = R"({"id": "oak", "name": "Oak", "category": "acoustic", "tags": ["wood", "dry"],
  "about": "A wooden kit", "mics": ["main", "overhead"],
  "pads": [
    {"note": 36, "name": "Kick", "settings": {"tune_st": 1},
     "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "k.wav", "overhead": "k.wav"}}]}]},
    {"note": 38, "name": "Snare", "group": "snares",
     "layers": [{"vel": [1, 63], "rr": [{"files": {"main": "s.wav"}}]},
                {"vel": [64, 127], "rr": [{"files": {"main": "s.wav"}}, {"files": {"main": "k.wav"}}]}]},
    {"note": 42, "name": "Closed Hat", "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "h.wav"}}]}]}],
  "mixes": [{"name": "Studio", "about": "close", "bus": {"level_db": -6}, "pads": {"Kick": {"level_db": -2}}},
            {"name": "Live", "about": "roomy", "bus": {"glue": 0.5}}]})";

// A kits folder holding the kit "oak", and a snapshot that plays it.
struct Oak {
  plenvor::test::KitsRoot root;
  // The commands read and write this snapshot: its state text holds the kit, pads, mics, mix and
  // samples, its params the settings of the kit bus.
  plenvor::model::Plugin snap = plenvor::test::tonnell_snapshot();

  Oak() {
    const fs::path dir = root.path() / "oak";
    fs::create_directories(dir);
    plenvor::test::write_bytes(dir / "kit.json", OAK);
    write("k.wav", 0.5f);
    write("s.wav", 0.4f);
    write("h.wav", 0.2f);
    // Read once by itself so that a mistake in OAK shows with its own message instead of as a
    // failed load. A constructor cannot use ASSERT, which returns, so the checks here carry on
    // after a failure.
    const auto m = plenvor::dsp::tonnell::kit::Manifest::read(dir);
    EXPECT_TRUE(m) << m.error().message;
    reply_of(command("tonnell_kit_load", {{"kit", "oak"}}, snap));
  }
  void write(const std::string& name, float level) const {
    const std::vector<std::vector<float>> channels{std::vector<float>(4800, level)};
    ASSERT_TRUE(plenvor::assets::write_wav((root.path() / "oak" / name).string(), channels, 24, 48000.0));
  }
  // Parses a fresh copy: changing it leaves the snapshot alone until it is encoded back into
  // snap.state.
  State state() const { return State::parse(snap.state); }
};

TEST(TonnellCommands, OnlyTheEightNamesAreAnsweredWhateverTheKind) {
  plenvor::test::KitsRoot root;
  auto snap = plenvor::test::tonnell_snapshot();
  snap.kind = "eq";
  for (const char* name : {"tonnell_mix", "tonnell_pad_set", "tonnell_mic_set", "tonnell_sample_assign"}) {
    // remove spares tonnell_sample_assign its check for a file, so it reaches the missing kit as
    // the other three do.
    EXPECT_EQ(message_of(command(name, {{"remove", true}}, snap)), "this Tonnell has no kit loaded (tonnell_kit_load)")
        << name;
  }
  // The sample's file is checked first.
  EXPECT_EQ(message_of(command("tonnell_sample_assign", Value::object(), snap)), "missing 'file'");
  EXPECT_EQ(message_of(command("tonnell_kit_load", Value::object(), snap)), "missing 'kit'");
  EXPECT_EQ(message_of(command("tonnell_kit_save", {{"name", "x"}}, snap)), "this Tonnell has no kit to save");
  EXPECT_EQ(message_of(command("tonnell_kit_save", {{"name", 3}}, snap)), "missing 'name'");
  EXPECT_EQ(message_of(command("tonnell_pack_install", Value::object(), snap)), "missing 'id'");
  EXPECT_TRUE(reply_of(command("tonnell_kits", Value::object(), snap)).is_object());
  // Names are compared with their case, and a name not served here comes back as NotMine rather
  // than as an error message.
  for (const char* name : {"Tonnell_kits", "TONNELL_MIX", "tonnell_audition", "tonnell_extract", "tonnell_describe"})
    EXPECT_TRUE(std::holds_alternative<plenvor::answer::NotMine>(command(name, Value::object(), snap))) << name;
}

TEST(TonnellCommands, ValueOfReadsAbsoluteAndRelativeNumbers) {
  struct Case {
    Value v;
    double present;
    double want;
  };
  // A sign at the front of a text makes it relative to the present value, so "-1.5" on 2 gives 0.5
  // while the JSON number -1.5 is taken as it is. A unit after the number is passed over, and a
  // switch counts as 1 or 0. "++2" still moves by 2, though "--1" is refused below.
  const Case cases[] = {{"+3", 2, 5},     {"-1.5", 2, 0.5}, {-1.5, 2, -1.5}, {" 6 dB ", 2, 6}, {true, 2, 1},
                        {false, 2, 0},    {"+2", -1, 1},    {"3 dB", 9, 3},  {"++2", 1, 3},    {"-3 st", 1, -2},
                        {"1e2 ms", 0, 100}};
  for (const Case& c : cases) {
    auto got = tc::value_of(c.v, "gain", c.present);
    ASSERT_TRUE(got) << c.v.dump() << ": " << got.error().message;
    EXPECT_DOUBLE_EQ(*got, c.want) << c.v.dump();
  }
  const std::string not_number = R"(: is not a number (use 3, "+2" or "-1.5"))";
  // A sign or a unit without a number and a decimal comma are refused, and the message quotes the
  // text as given.
  for (const char* text : {"+", "abc", "", " dB", "1,5", "--1"}) {
    auto got = tc::value_of(text, "gain", 0);
    ASSERT_FALSE(got) << text;
    EXPECT_EQ(got.error().message, "gain: '" + std::string(text) + R"(' is not a number (use 3, "+2" or "-1.5"))");
  }
  for (const Value& v : {Value(nullptr), Value::array({1}), Value::object()}) {
    auto got = tc::value_of(v, "gain", 0);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message, "gain: give a number");
  }
}

TEST(TonnellCommands, PadArgumentsPadValuesAndKitRecords) {
  // Note numbers become text, so names and notes can be looked up alike; 38.0 is whole and reads
  // as 38, whereas negative, fractional, boolean and null pads give nothing.
  EXPECT_EQ(tc::pad_arg({{"pad", 38}}), "38");
  EXPECT_EQ(tc::pad_arg({{"pad", 38.0}}), "38");
  EXPECT_EQ(tc::pad_arg({{"pad", "Kick"}}), "Kick");
  for (const Value& v : {Value(-1), Value(1.5), Value(true), Value(nullptr)}) EXPECT_FALSE(tc::pad_arg({{"pad", v}}));
  EXPECT_FALSE(tc::pad_arg(Value::array({1})));

  auto values = plenvor::dsp::tonnell::state::pad_defaults();
  EXPECT_TRUE(tc::pad_values_json(values, true).empty());
  // 0.125 is exact in binary and lies truly halfway between 0.12 and 0.13, so 0.13 and -0.13 show
  // that halves round away from zero; rounding to even would give 0.12.
  values[plenvor::dsp::tonnell::state::PAN] = 0.125;
  values[plenvor::dsp::tonnell::state::LEVEL_DB] = -0.125;
  EXPECT_EQ(tc::pad_values_json(values, true).dump(), R"({"level_db":-0.13,"pan":0.13})");
  EXPECT_EQ(tc::pad_values_json(values, false).size(), 39u);

  lib::KitInfo k;
  k.id = "oak";
  k.bytes = 1572864;
  EXPECT_EQ(tc::kit_json(k)["disk_mb"], 1.5);
  k.bytes = 1048576 / 4;  // 0.25 MB: the half goes away from zero
  EXPECT_EQ(tc::kit_json(k)["disk_mb"], 0.3);
  k.bytes = 1048576 / 4 - 1;
  EXPECT_EQ(tc::kit_json(k)["disk_mb"], 0.2);
  EXPECT_EQ(tc::two_decimals(2.345), 2.35);
  EXPECT_EQ(tc::two_decimals(-2.345), -2.35);
  EXPECT_TRUE(tc::two_decimals(std::numeric_limits<double>::infinity()).is_null());
}

TEST(TonnellCommands, RepliesCarryTheirKeysInPythonsSortedOrder) {
  Oak oak;
  const Value r = reply_of(command("tonnell_mix", Value::object(), oak.snap));
  const Value k = reply_of(command("tonnell_kits", Value::object(), oak.snap));
  for (const Value& v : {r, k}) {
    const std::string file = oak.root.outside("reply.json").string();
    plenvor::test::write_bytes(file, v.dump());
    // Python reads the reply and writes it again with sorted keys, so equal text means that the
    // keys are in its order and that numbers and non-ASCII letters are spelt as Python spells
    // them. The newline comes from print.
    const auto sorted = plenvor::test::run(
        "python3 -c 'import json,sys; print(json.dumps(json.load(open(sys.argv[1])), sort_keys=True, "
        "separators=(\",\", \":\"), ensure_ascii=False))' " + file);
    ASSERT_EQ(sorted.status, 0);
    EXPECT_EQ(sorted.out, v.dump() + "\n");
  }
}

TEST(TonnellCommands, KitLoadKeepsShapingOnlyWhenAsked) {
  Oak oak;
  EXPECT_EQ(reply_of(command("tonnell_kit_load", {{"kit", "Oak"}}, oak.snap)), (Value{{"id", "oak"}, {"kit", "Oak"}}));
  State shaped = oak.state();
  shaped.pads[36]["level_db"] = -4;
  shaped.mics["main"]["mute"] = 1;
  shaped.mix = "Live";
  shaped.raw = true;
  plenvor::dsp::tonnell::kit::Assign own;
  own.note = 36;
  own.file = "/x.wav";
  shaped.samples.push_back(own);
  // Both rounds start from the same shaped state. The chosen mix and the user's samples go either
  // way; pad and mic settings and raw stay only with keep_shaping.
  for (const bool keep : {false, true}) {
    oak.snap.state = shaped.encode();
    reply_of(command("tonnell_kit_load", {{"kit", "oak"}, {"keep_shaping", keep}}, oak.snap));
    const State s = oak.state();
    EXPECT_EQ(s.kit, (oak.root.path() / "oak").string());
    EXPECT_EQ(s.kit_id, "oak");
    EXPECT_FALSE(s.mix);
    EXPECT_TRUE(s.samples.empty());
    EXPECT_EQ(s.pads, keep ? shaped.pads : decltype(s.pads){});
    EXPECT_EQ(s.mics, keep ? shaped.mics : decltype(s.mics){});
    EXPECT_EQ(s.raw, keep);
  }
  // A switch counts only as a JSON boolean.
  oak.snap.state = shaped.encode();
  reply_of(command("tonnell_kit_load", {{"kit", "oak"}, {"keep_shaping", "yes"}}, oak.snap));
  EXPECT_TRUE(oak.state().pads.empty());
  const std::string before = *oak.snap.state;
  // An unknown name, a blank one and names shaped like paths get the same refusal, and the state
  // text must come through untouched.
  for (const char* kit : {"../x", "a?b#c", "Pine", "/", "", "  "})  // no words name the first kit
    EXPECT_EQ(message_of(command("tonnell_kit_load", {{"kit", kit}}, oak.snap)), "no kit '" + std::string(kit) + "'");
  EXPECT_EQ(*oak.snap.state, before);
}

TEST(TonnellCommands, PadSetResolvesPadsAndSetsFields) {
  Oak oak;
  // "all" beside a pad name sets every pad once, in kit order.
  Value r = reply_of(command("tonnell_pad_set", {{"pads", {"all", "Snare"}}, {"set", {{"pan", 0.5}}}}, oak.snap));
  ASSERT_EQ(r["pads"].size(), 3u);
  EXPECT_EQ(r["pads"][0]["note"], 36);
  EXPECT_EQ(r["pads"][2]["pad"], "Closed Hat");
  EXPECT_EQ(r["pads"][1]["shaped"], (Value{{"pan", 0.5}}));
  EXPECT_EQ(r["track"], "");
  // A relative text moves the present tuning (the kit's own 1, as the number pad 36); a number sets it.
  r = reply_of(command("tonnell_pad_set", {{"pad", 36}, {"set", {{"tune_st", "+2"}}}}, oak.snap));
  // The kit's 1 plus 2 is 3; the number 2 in the next call replaces that instead of adding to it.
  EXPECT_EQ(r["pads"][0]["shaped"]["tune_st"], 3.0);
  r = reply_of(command("tonnell_pad_set", {{"pad", "kick"}, {"set", {{"tune_st", 2}}}}, oak.snap));
  EXPECT_EQ(r["pads"][0]["shaped"]["tune_st"], 2.0);
  // A value equal to the kit's own removes the override.
  reply_of(command("tonnell_pad_set", {{"pad", "Kick"}, {"set", {{"tune_st", 1}}}}, oak.snap));
  // at() needs an entry for note 36 to be left: the pan of 0.5 set on the whole kit above keeps it
  // there when tune_st goes.
  EXPECT_FALSE(oak.state().pads.at(36).count("tune_st"));
  // sat_type by name in any case, or by number.
  r = reply_of(command("tonnell_pad_set", {{"pad", "Snare"}, {"set", {{"sat_type", "TAPE"}}}}, oak.snap));
  // A name is stored as its place, counted from 0, in soft, tape, tube, hard: tape gives 1.
  EXPECT_EQ(r["pads"][0]["shaped"]["sat_type"], 1.0);
  r = reply_of(command("tonnell_pad_set", {{"pad", "Snare"}, {"set", {{"sat_type", 3}}}}, oak.snap));
  EXPECT_EQ(r["pads"][0]["shaped"]["sat_type"], 3.0);
  // Reset alone clears the overrides and shows what the kit and the mix still shape.
  r = reply_of(command("tonnell_pad_set", {{"pad", "Kick"}, {"reset", true}}, oak.snap));
  // The pan of 0.5 is gone; what is left is -2 dB from the Studio mix and the tuning of 1 from the
  // kit's own settings.
  EXPECT_EQ(r["pads"][0]["shaped"], (Value{{"level_db", -2.0}, {"tune_st", 1.0}}));
  EXPECT_FALSE(oak.state().pads.count(36));
}

TEST(TonnellCommands, PadSetRefusalsChangeNothing) {
  Oak oak;
  const std::string fields = "level_db, pan, tune_st, cents, start_ms";
  const std::string pads = "Pads: Kick (36), Snare (38), Closed Hat (42)";
  struct Case {
    Value args;
    std::string starts;
  };
  // Where a request mixes good and bad, as Kick with "+60" or pan with volume_x, the good part
  // must not be stored either. "+60" can add a pad in tonnell_sample_assign but names none here.
  const Case cases[] = {
      {Value::object(), "say which pad (pad) or pads"},
      {Value::array({1}), "say which pad (pad) or pads"},
      {{{"pad", "Cowbell"}, {"set", {{"pan", 1}}}}, "no pad 'Cowbell' in Oak. " + pads},
      {{{"pad", 128}, {"set", {{"pan", 1}}}}, "no pad '128' in Oak. " + pads},
      {{{"pads", {"Kick", "+60"}}, {"set", {{"pan", 1}}}}, "no pad '+60' in Oak. " + pads},
      {{{"pad", "Kick"}}, "nothing to set: set takes " + fields},
      {{{"pad", "Kick"}, {"set", 3}}, "nothing to set: set takes " + fields},
      {{{"pad", "Kick"}, {"set", {{"pan", 1}, {"volume_x", 1}}}}, "pads have no control 'volume_x'. Controls: " + fields},
      {{{"pad", "Kick"}, {"set", {{"sat_type", "fuzz"}}}}, "sat_type is one of soft, tape, tube, hard"},
      {{{"pad", "Kick"}, {"set", {{"pan", "left"}}}}, R"(pan: 'left' is not a number (use 3, "+2" or "-1.5"))"},
      {{{"pad", "Kick"}, {"set", {{"pan", nullptr}}}}, "pan: give a number"},
      {{{"pads", {"Kick", "Snare"}}, {"set", {{"a_bad", 1}, {"pan", 1}}}}, "pads have no control 'a_bad'"},
  };
  const auto before = oak.snap.state;
  for (const Case& c : cases) {
    const std::string m = message_of(command("tonnell_pad_set", c.args, oak.snap));
    // Compared up to the length of the wanted text, since the real list of controls goes on after
    // the five names in fields.
    EXPECT_EQ(m.substr(0, c.starts.size()), c.starts) << c.args.dump();
    EXPECT_EQ(oak.snap.state, before) << c.args.dump();
  }
}

TEST(TonnellCommands, MicSetMatchesMicsAndTakesOnlyPlainValues) {
  Oak oak;
  // "OVER" finds overhead by a part of its name in any case. The reply rounds -3.456 to -3.46 and
  // also shows the pan, which was not given.
  Value r = reply_of(command("tonnell_mic_set", {{"mic", "OVER"}, {"level_db", -3.456}, {"mute", true}}, oak.snap));
  EXPECT_EQ(r["mics"], Value::array({{{"level_db", -3.46}, {"mic", "overhead"}, {"mute", true}, {"pan", 0.0}}}));
  // A string level is ignored; the reply shows the level as it stands.
  r = reply_of(command("tonnell_mic_set", {{"mic", "overhead"}, {"level_db", "+3"}, {"mute", "no"}}, oak.snap));
  EXPECT_EQ(r["mics"][0]["level_db"], -3.46);
  EXPECT_EQ(r["mics"][0]["mute"], true);
  r = reply_of(command("tonnell_mic_set", {{"mic", "ALL"}, {"pan", 9}}, oak.snap));
  ASSERT_EQ(r["mics"].size(), 2u);
  EXPECT_EQ(r["mics"][0]["pan"], 1.0);  // clamped
  // A blank name takes the kit's first mic, unlike a blank pad name, which tonnell_sample_assign
  // refuses.
  EXPECT_EQ(reply_of(command("tonnell_mic_set", {{"mic", ""}}, oak.snap))["mics"][0]["mic"], "main");
  EXPECT_EQ(message_of(command("tonnell_mic_set", {{"mic", "x"}}, oak.snap)), "Oak has no mic 'x'. Mics: main, overhead");
  EXPECT_EQ(message_of(command("tonnell_mic_set", {{"mic", 1}}, oak.snap)), "missing 'mic'");
}

TEST(TonnellCommands, SampleAssignFindsOrAddsPadsAndRecordsTheAssignment) {
  Oak oak;
  const std::string file = (oak.root.path() / "oak" / "h.wav").string();
  // No pad on 60: "+60" adds one. Note 40 falls back to the snare on 38.
  Value r = reply_of(command("tonnell_sample_assign", {{"pad", "+60"}, {"file", file}}, oak.snap));
  // With no name given the new pad is called after the file, h.wav, and its single layer covers
  // velocities 1 to 127.
  EXPECT_EQ(r, (Value{{"layers", Value::array({{{"round_robins", 1}, {"vel", {1, 127}}}})},
                      {"note", 60},
                      {"pad", "h"},
                      {"track", ""}}));
  r = reply_of(command("tonnell_sample_assign",
                       {{"pad", "40"}, {"file", file}, {"mode", "add_layer"}, {"vel", {0, 300}}, {"layer", 0}}, oak.snap));
  EXPECT_EQ(r["note"], 38);
  State s = oak.state();
  ASSERT_EQ(s.samples.size(), 2u);
  EXPECT_EQ(s.samples[1].vel, (std::pair<uint8_t, uint8_t>{0, 127}));
  EXPECT_EQ(s.samples[1].layer, 0u);
  EXPECT_EQ(s.samples[1].file, fs::canonical(file).string());
  r = reply_of(command("tonnell_sample_assign", {{"pad", 38}, {"file", file}, {"mode", "rr"}, {"vel", {5}}, {"layer", 1},
                                                 {"mic", "main"}, {"name", "Mine"}}, oak.snap));
  s = oak.state();
  ASSERT_EQ(s.samples.size(), 3u);
  // A single number is no range, so vel stays unset instead of becoming 5 to 5.
  EXPECT_FALSE(s.samples[2].vel);
  // Layer 1 in the arguments is kept as 0, and so was the 0 given in the call before.
  EXPECT_EQ(s.samples[2].layer, 0u);
  EXPECT_EQ(s.samples[2].mic, "main");
  EXPECT_EQ(s.samples[2].name, "Mine");
  // Remove takes every assignment of the note and answers the pad as the kit now stands.
  r = reply_of(command("tonnell_sample_assign", {{"pad", "Snare"}, {"remove", true}}, oak.snap));
  // Both samples given to note 38 go together and the Snare is back to the kit's own two layers;
  // the one on 60 stays.
  EXPECT_EQ(r["layers"].size(), 2u);
  EXPECT_EQ(oak.state().samples.size(), 1u);
  EXPECT_EQ(message_of(command("tonnell_sample_assign", {{"pad", "Snare"}, {"remove", true}}, oak.snap)),
            "that pad has no user samples");
  // A replace takes the place of the note's earlier assignments.
  reply_of(command("tonnell_sample_assign", {{"pad", 60}, {"file", file}}, oak.snap));
  // Without a mode the assignment is a replace: the earlier one on 60 goes as the new one comes
  // in, so the count stays 1.
  EXPECT_EQ(oak.state().samples.size(), 1u);

  // A state holds at most MAX_ASSIGNS: one more is refused instead of making a state no one can read.
  State full = oak.state();
  full.samples.assign(plenvor::dsp::tonnell::state::MAX_ASSIGNS, full.samples.front());
  // As rr they add up; a replace would clear the note's earlier assignments and so could not meet
  // the limit.
  for (auto& a : full.samples) a.mode = "rr";
  oak.snap.state = full.encode();
  EXPECT_EQ(message_of(command("tonnell_sample_assign", {{"pad", 60}, {"file", file}, {"mode", "rr"}}, oak.snap)),
            "a kit keeps at most 4096 user samples");
  EXPECT_EQ(oak.state().samples.size(), plenvor::dsp::tonnell::state::MAX_ASSIGNS);
}

TEST(TonnellCommands, SampleAssignRefusesBadPadsModesAndFiles) {
  Oak oak;
  const fs::path dir = oak.root.outside("files");
  // Makes the parent folder too, which the fifo and the files below need, and a folder whose name
  // looks like an audio file.
  fs::create_directories(dir / "folder.wav");
  // A plain open of a fifo for reading waits until someone writes to it, so the command has to
  // find out what kind of file it is without blocking; otherwise this test would hang.
  ASSERT_EQ(::mkfifo((dir / "fifo.wav").c_str(), 0600), 0);
  plenvor::test::write_bytes(dir / "text.wav", "not audio at all, just words\n");
  // Four hours at 48 kHz as the header declares it: a sparse file, nothing of it decoded.
  const fs::path hours = dir / "hours.wav";
  const std::vector<std::vector<float>> quiet{std::vector<float>(16)};
  ASSERT_TRUE(plenvor::assets::write_wav(hours.string(), quiet, 16, 48000.0));
  {
    const uint32_t data = 4u * 3600u * 48000u * 2u;
    std::fstream f(hours, std::ios::in | std::ios::out | std::ios::binary);
    // The RIFF size at byte 4 counts the file without its first 8 bytes, so the 44 of header add
    // 36 to the data. The data size stands at byte 40. The inner scope closes the file, so both
    // writes are out before truncate.
    const uint32_t riff = data + 36;
    f.seekp(4);
    f.write(reinterpret_cast<const char*>(&riff), 4);
    f.seekp(40);
    f.write(reinterpret_cast<const char*>(&data), 4);
  }
  // Lengthens the file to what its header declares: 4 * 3600 * 48000 = 691200000 frames, far above
  // the limit of 8388608.
  ASSERT_EQ(::truncate(hours.c_str(), 44 + 4LL * 3600 * 48000 * 2), 0);
  const std::string ok = (oak.root.path() / "oak" / "h.wav").string();
  const std::string no_pad = "' in Oak: give a pad name, or a MIDI note number to add a new pad";
  struct Case {
    Value args;
    std::string want;
  };
  // 128 is whole and gets the message of an unknown pad, while 1e300, 2.5 and -1 are refused as
  // arguments. Modes are compared with their case, which makes "Replace" an error.
  const Case cases[] = {
      {{{"pad", "Kick"}}, "missing 'file'"},
      {{{"pad", "Kick"}, {"file", 5}}, "missing 'file'"},
      {{{"pad", 128}, {"file", ok}}, "no pad '128" + no_pad},
      {{{"pad", "++60"}, {"file", ok}}, "no pad '++60" + no_pad},
      {{{"pad", "Cowbell"}, {"file", ok}}, "no pad 'Cowbell" + no_pad},
      {{{"pad", ""}, {"file", ok}}, "no pad '" + no_pad},  // blank names no pad, not the first
      {{{"pad", 1e300}, {"file", ok}}, "pad: give a pad name, or a MIDI note number from 0 to 127"},
      {{{"pad", 2.5}, {"file", ok}}, "pad: give a pad name, or a MIDI note number from 0 to 127"},
      {{{"pad", -1}, {"file", ok}}, "pad: give a pad name, or a MIDI note number from 0 to 127"},
      {{{"pad", "Kick"}, {"file", ok}, {"mode", "Replace"}}, "mode is replace, layer, rr or add_layer"},
      {{{"pad", "Kick"}, {"file", (dir / "fifo.wav").string()}},
       "cannot use " + (dir / "fifo.wav").string() + ": cannot open " + (dir / "fifo.wav").string() +
           ": not a regular file"},
      {{{"pad", "Kick"}, {"file", (dir / "folder.wav").string()}},
       "cannot use " + (dir / "folder.wav").string() + ": cannot open " + (dir / "folder.wav").string() +
           ": Is a directory"},
      {{{"pad", "Kick"}, {"file", (dir / "text.wav").string()}}, "cannot use " + (dir / "text.wav").string() + ": unsupported audio file"},
      {{{"pad", "Kick"}, {"file", hours.string()}},
       "cannot use " + hours.string() + ": audio file too long: it decodes to more than 8388608 frames per channel, the limit"},
      {{{"pad", "Kick"}, {"file", (dir / "none.wav").string()}}, "cannot use " + (dir / "none.wav").string() + ": cannot open"},
  };
  const auto before = oak.snap.state;
  for (const Case& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    const std::string m = message_of(command("tonnell_sample_assign", c.args, oak.snap));
    EXPECT_EQ(m.substr(0, c.want.size()), c.want) << c.args.dump();
    // Leaves no room for decoding hours of audio. The time is only looked at once the command
    // returns, so a blocked open would show as a hang instead.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << c.args.dump();
    EXPECT_EQ(oak.snap.state, before);
  }
}

TEST(TonnellCommands, MixChoosesMixesRawAndTheKitBus) {
  Oak oak;
  // Without arguments the command serves as a query; no mix was chosen, so the kit's first,
  // Studio, is in force.
  Value r = reply_of(command("tonnell_mix", Value::object(), oak.snap));
  EXPECT_EQ(r["mix"], "Studio");
  EXPECT_EQ(r["raw"], false);
  EXPECT_EQ(r["mixes"], Value::array({{{"about", "close"}, {"name", "Studio"}}, {{"about", "roomy"}, {"name", "Live"}}}));
  EXPECT_EQ(r["kit_settings"]["level_db"], -6.0);  // the mix's own level while the user keeps the default
  EXPECT_EQ(r["kit_settings"].size(), 16u);
  r = reply_of(command("tonnell_mix", {{"mix", "live"}}, oak.snap));
  EXPECT_EQ(oak.state().mix, "Live");
  EXPECT_EQ(r["kit_settings"]["glue"], 0.5);
  r = reply_of(command("tonnell_mix", {{"mix", "  sTUDIO "}}, oak.snap));
  // Choosing the kit's first mix stores no name: an empty mix stands for the default. The name is
  // matched without its outer blanks and in any case.
  EXPECT_FALSE(oak.state().mix);
  EXPECT_EQ(r["mix"], "Studio");
  r = reply_of(command("tonnell_mix", {{"mix", "Live"}, {"raw", true}}, oak.snap));
  // raw sets the mix aside without forgetting it: the reply shows none, the state keeps Live, and
  // turning raw off brings it back.
  EXPECT_TRUE(r["mix"].is_null());
  EXPECT_EQ(r["raw"], true);
  EXPECT_EQ(oak.state().mix, "Live");
  r = reply_of(command("tonnell_mix", {{"raw", false}}, oak.snap));
  EXPECT_EQ(r["mix"], "Live");
  // The user's level through the mix: raised by 1 dB as the user sees it, stored relative to the mix.
  reply_of(command("tonnell_mix", {{"mix", "Studio"}}, oak.snap));
  r = reply_of(command("tonnell_mix", {{"bus", {{"level_db", "+1"}}}}, oak.snap));
  EXPECT_EQ(r["kit_settings"]["level_db"], -5.0);
  // Under Studio the level shown lies 3 dB below the stored one, so the -5 dB reached from -6 by
  // "+1" is kept as -2.
  EXPECT_DOUBLE_EQ(oak.snap.params.at("level_db"), -2.0);
  r = reply_of(command("tonnell_mix", {{"bus", {{"level_db", 40}}}}, oak.snap));
  EXPECT_DOUBLE_EQ(oak.snap.params.at("level_db"), 6.0);  // clamped to the parameter's range
}

TEST(TonnellCommands, MixRefusals) {
  Oak oak;
  const auto state = oak.snap.state;
  EXPECT_EQ(message_of(command("tonnell_mix", {{"mix", "Arena"}}, oak.snap)), "Oak has no mix 'Arena'. Mixes: Studio, Live");
  // glue is written before the misspelt key ends the command; the state text stays.
  EXPECT_EQ(message_of(command("tonnell_mix", {{"raw", true}, {"bus", {{"level_DB", 1}, {"glue", 0.25}}}}, oak.snap)),
            "the kit bus has no 'level_DB'. Bus: level_db, glue, room, room_size, room_decay_s, humanize_ms, "
            "humanize_vel, layer_xfade, polyphony, rr_mode, bus_low_db, bus_mid_db, bus_presence_db, bus_air_db, "
            "parallel, bus_drive");
  EXPECT_DOUBLE_EQ(oak.snap.params.at("glue"), 0.25);
  EXPECT_EQ(oak.snap.state, state);
  EXPECT_EQ(message_of(command("tonnell_mix", {{"bus", {{"room", "wide"}}}}, oak.snap)),
            R"(room: 'wide' is not a number (use 3, "+2" or "-1.5"))");
  // The loaded kit's manifest is replaced by one without mixes, so the refusal has no list of
  // names to give.
  plenvor::test::write_bytes(oak.root.path() / "oak" / "kit.json", R"({"id": "oak", "name": "Oak"})");
  // Gives the rewritten file a time clearly apart from that of the first write, which may be only
  // moments old, so that the two differ wherever times are compared.
  const timespec later[2] = {{1'800'000'000, 0}, {1'800'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (oak.root.path() / "oak" / "kit.json").c_str(), later, 0), 0);
  EXPECT_EQ(message_of(command("tonnell_mix", {{"mix", "x"}}, oak.snap)), "Oak has no mixes");
}

// Environment variables set for one test and put back afterwards.
struct Env {
  std::string name;
  // Empty when the variable was not set, so that the destructor removes it instead of leaving an
  // empty text behind.
  std::optional<std::string> old;
  Env(std::string n, const char* value) : name(std::move(n)) {
    // Copied into a string before setenv, which may overwrite what getenv points to.
    if (const char* was = std::getenv(name.c_str())) old = was;
    if (value) ::setenv(name.c_str(), value, 1);
    else ::unsetenv(name.c_str());
  }
  // Two of these on one name undo themselves in reverse order: the later one goes first and puts
  // back the value the earlier one had set, then that one restores the original.
  ~Env() {
    if (old) ::setenv(name.c_str(), old->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
};

std::vector<std::string> ids(const Value& list) {
  std::vector<std::string> out;
  for (const Value& item : list) out.push_back(item["id"].get<std::string>());
  return out;
}

TEST(TonnellCommands, KitsListsInstalledAndDownloadableKitsWithFilters) {
  Oak oak;
  auto snap = oak.snap;
  plenvor::test::write_bytes(oak.root.path() / "user" / "mine" / "kit.json",
                             R"({"id": "mine", "name": "Mine", "category": "electronic", "tags": ["wood"]})");
  plenvor::test::write_bytes(oak.root.path() / "user" / "mine" / "samples" / "a.flac", std::string(1572864, 'x'));
  const fs::path packs = oak.root.outside("packs");
  // The entry oak shares its id with the installed kit and so must not be offered for download;
  // 2097152 bytes give the 2.0 MB.
  plenvor::test::write_bytes(packs / "index.json", R"([
    {"id": "oak-pack", "name": "Oak Pack", "category": "Acoustic", "tags": ["wood"], "bytes": 2097152},
    {"id": "oak", "name": "Covered by the folder"},
    {"id": "synth-wood", "name": "Synth Wood", "category": "User", "tags": ["wood", "electric"]}])");
  const std::string base = "file://" + packs.string() + "/";
  Env url("PLENVOR_PACKS_URL", base.c_str());
  // online asks for a fresh index, which is also kept for later calls: those below that leave
  // online out still list the packs.
  Value r = reply_of(command("tonnell_kits", {{"online", true}}, snap));
  EXPECT_EQ(ids(r["installed"]), (std::vector<std::string>{"oak", "mine"}));
  EXPECT_EQ(r["installed"][1]["disk_mb"], 1.5);
  EXPECT_EQ(r["installed"][1]["user"], true);
  EXPECT_EQ(ids(r["downloadable"]), (std::vector<std::string>{"oak-pack", "synth-wood"}));
  EXPECT_EQ(r["downloadable"][0]["download_mb"], 2.0);
  EXPECT_EQ(r["downloadable"][0]["category"], "Acoustic");
  EXPECT_EQ(r["folder"], oak.root.path().string());
  EXPECT_FALSE(r.contains("note"));
  // Two words must both occur; the category "user" takes user kits whatever their own category.
  r = reply_of(command("tonnell_kits", {{"query", "WOOD  electric"}}, snap));
  EXPECT_TRUE(r["installed"].empty());
  EXPECT_EQ(ids(r["downloadable"]), (std::vector<std::string>{"synth-wood"}));
  r = reply_of(command("tonnell_kits", {{"category", "User"}}, snap));
  EXPECT_EQ(ids(r["installed"]), (std::vector<std::string>{"mine"}));
  EXPECT_EQ(ids(r["downloadable"]), (std::vector<std::string>{"synth-wood"}));
  // "wooden" occurs only in Oak's about text, so the query must search that as well.
  r = reply_of(command("tonnell_kits", {{"category", "acoustic"}, {"query", "wooden"}}, snap));
  EXPECT_EQ(ids(r["installed"]), (std::vector<std::string>{"oak"}));
  EXPECT_EQ(ids(r["downloadable"]), std::vector<std::string>{});

  // The service gone: the cached index still lists its packs, and the note says why.
  fs::remove_all(packs);
  r = reply_of(command("tonnell_kits", {{"online", true}}, snap));
  EXPECT_EQ(ids(r["downloadable"]), (std::vector<std::string>{"oak-pack", "synth-wood"}));
  // rfind at position 0 asks whether the note starts with these words; what follows depends on how
  // the fetch failed.
  EXPECT_EQ(r["note"].get<std::string>().rfind("could not fetch the pack list: ", 0), 0u) << r["note"];
  // No address set: the library's own note, the installed kits and the cached index.
  Env none("PLENVOR_PACKS_URL", nullptr);
  r = reply_of(command("tonnell_kits", Value::object(), snap));
  EXPECT_EQ(r["note"], lib::NO_PACKS_ADDRESS);
  EXPECT_EQ(ids(r["installed"]), (std::vector<std::string>{"oak", "mine"}));
  EXPECT_EQ(ids(r["downloadable"]), (std::vector<std::string>{"oak-pack", "synth-wood"}));
}

TEST(TonnellCommands, PackInstallAnswersAtOnceAndFailuresStayListed) {
  Oak oak;
  // The folder is not there, so the index cannot be fetched and each installation has to fail.
  Env url("PLENVOR_PACKS_URL", ("file://" + oak.root.outside("no-packs").string() + "/").c_str());
  for (const char* id : {"../x", "a?b#c", ""}) {
    // The reply does not wait for the id to be judged, so even an empty one is answered as
    // installing; the failure shows later in tonnell_kits.
    EXPECT_EQ(reply_of(command("tonnell_pack_install", {{"id", id}}, oak.snap)), (Value{{"installing", id}}));
  }
  // Each installation ends (bounded wait) and, having failed, stays under "installing".
  Value r;
  // At most 500 rounds with 10 ms between them, about 5 s; the loop leaves as soon as these three
  // have failed.
  for (int i = 0; i < 500; ++i) {
    r = reply_of(command("tonnell_kits", Value::object(), oak.snap));
    size_t failed = 0;
    for (const Value& st : r["installing"])
      if (st["stage"] == "failed" && (st["id"] == "../x" || st["id"] == "a?b#c" || st["id"] == "")) ++failed;
    if (failed == 3) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  size_t failed = 0;
  for (const Value& st : r["installing"])
    if (st["stage"] == "failed") ++failed;
  EXPECT_GE(failed, 3u) << r["installing"].dump();
  // Joined to the kits folder, "../x" would name a folder beside it; none may have been made.
  EXPECT_FALSE(fs::exists(oak.root.path().parent_path() / "x"));
}

}  // namespace
