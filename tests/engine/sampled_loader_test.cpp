// Loading instruments: frame numbers clamped to their files, samples and layers dropped when
// nothing is left to play, tuning limits, files kept inside the folder, and the cache shared by
// players (one load per key, players that moved on left alone, reloads, idle instruments aged out).
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "dsp/sampled/cache.h"
#include "support/instrument_folder.h"

namespace plenvor::dsp::sampled {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reduces a load status to its instrument. Each state other than Ready gives null, so callers can
// assert on the pointer without looking at the variant.
std::shared_ptr<const Inst> ready(const LoadStatus& s) {
  const auto* r = std::get_if<Ready>(&s);
  return r ? r->inst : nullptr;
}

// Loads without a slot and blocks for up to 30 s. The key is worked out again for the wait, and it
// changes when the manifest is rewritten, so the folder must stay untouched during the call.
std::shared_ptr<const Inst> finish(const LoadSpec& spec) {
  load::request(spec);
  return ready(load::wait(spec.key(), 30s));
}

TEST(SampledLoader, FrameNumbersTuningAndDroppedSamples) {
  test::InstrumentRoot root;
  // Each take aims at one rule. In the first layer, offset 9000 doubles to 18000, past the 9600
  // frames there are, and the other file does not exist, so the layer ends up empty. The second
  // layer keeps its three takes. Roots 62 and 64 have no usable file at all: two paths leave the
  // folder, and one take names an output the instrument does not have.
  const fs::path folder = root.instrument("Viola", R"({"articulations": [{"id": "arco", "kind": "sustain", "zones": [
    {"root": 60, "layers": [
      {"vel": [1, 63], "rr": [{"files": {"main": "a.wav"}, "offset": 9000}, {"files": {"main": "missing.wav"}}]},
      {"vel": [64, 127], "rr": [
        {"files": {"main": "a.wav"}, "tune_cents": 250, "loop_frames": [18446744073709551615, 100], "end": 18446744073709551615, "gain_db": 1e30},
        {"files": {"main": "a.wav"}, "offset": 100, "end": 4000, "loop_frames": [3980, 4100], "tune_cents": 1e30, "gain_db": -6},
        {"files": {"main": "a.wav"}, "loop_frames": [1000, 3000], "root": 72, "gain_db": -1e30}]}]},
    {"root": 62, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "/etc/hostname"}}, {"files": {"main": "../x.wav"}}]}]},
    {"root": 64, "layers": [{"vel": [1, 127], "rr": [{"files": {"other": "a.wav"}}]}]}]}]})");
  // 24 kHz audio loaded at 48 kHz: frame numbers of the file count double.
  test::InstrumentRoot::tone(folder / "a.wav", 300.0, 4800, 24000.0);
  const auto inst = finish(LoadSpec{folder, 48000.0});
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->arts.size(), 1u);
  const auto& zones = inst->arts[0].zones;
  ASSERT_EQ(zones.size(), 1u) << "zones without any playable sample are dropped";
  ASSERT_EQ(zones[0].layers.size(), 1u) << "the layer whose samples start past their end (or have no audio) is dropped";
  // The surviving layer was second in the manifest, so an id taken from its place there would be
  // 1.
  EXPECT_EQ(zones[0].layers[0].id, 0) << "round-robin ids stay dense";
  EXPECT_EQ(inst->layers, 1u);
  const auto& smps = zones[0].layers[0].smps;
  ASSERT_EQ(smps.size(), 3u);
  // The length is read from the loaded audio because resampling may land a frame or two off 9600.
  // The clamped end is then compared with that length exactly.
  const double frames = static_cast<double>(smps[0].pcm[0]->frames);
  EXPECT_NEAR(frames, 9600.0, 2.0);
  EXPECT_EQ(smps[0].end, frames) << "an end past the file is clamped to it";
  EXPECT_FALSE(smps[0].loop) << "a loop that ends before it starts plays no loop";
  // The ratio undoes the tuning, hence the minus sign: a take 100 cents sharp plays at
  // 2^(-100/1200), about 0.944 of its speed.
  EXPECT_NEAR(smps[0].ratio, std::exp2(-100.0 / 1200.0), 1e-12) << "250 cents play as 100";
  EXPECT_NEAR(smps[0].gain, std::pow(10.0, 24.0 / 20.0), 1e-5) << "a take's gain is held to +24 dB";
  // File frames 100 and 4000 double to 200 and 8000, as the file holds 24 kHz audio.
  EXPECT_EQ(smps[1].start, 200.0);
  EXPECT_EQ(smps[1].end, 8000.0);
  // Frames 3980 to 4100 become 7960 to 8200. The take's own end cuts that to 7960 to 8000, which
  // leaves 40 frames.
  EXPECT_FALSE(smps[1].loop) << "a loop shorter than 64 frames after clamping is ignored";
  EXPECT_NEAR(smps[1].ratio, std::exp2(-100.0 / 1200.0), 1e-12);
  EXPECT_NEAR(smps[1].gain, std::pow(10.0, -6.0 / 20.0), 1e-6);
  ASSERT_TRUE(smps[2].loop);
  EXPECT_EQ(*smps[2].loop, (std::pair<double, double>{2000.0, 6000.0}));
  // The take's root 72 overrides the zone's 60, so it plays an octave down at ratio 0.5.
  EXPECT_NEAR(smps[2].ratio, std::exp2(-12.0 / 12.0), 1e-12);
  // The lower limit is -96 dB, a gain near 1.6e-5, which is why the tolerance is far tighter than
  // for the other gains.
  EXPECT_NEAR(smps[2].gain, std::pow(10.0, -96.0 / 20.0), 1e-9);
  // Every refused or failed file is named, and nothing outside the folder was read.
  std::string problems;
  for (const std::string& p : inst->problems) problems += p + "\n";
  EXPECT_NE(problems.find("/etc/hostname: not a file inside the instrument folder"), std::string::npos) << problems;
  EXPECT_NE(problems.find("../x.wav: not a file inside the instrument folder"), std::string::npos) << problems;
  EXPECT_NE(problems.find("missing.wav: "), std::string::npos) << problems;
  EXPECT_GT(inst->bytes, 0u);
}

TEST(SampledLoader, KeysSharedLoadsAndPlayersThatMovedOn) {
  test::InstrumentRoot root;
  const std::string manifest = R"({"articulations": [{"id": "s", "kind": "sustain", "zones": [{"root": 60,
    "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "t.wav"}}]}]}]}]})";
  const fs::path a = root.instrument("A", manifest);
  const fs::path b = root.instrument("B", manifest);
  for (const fs::path& f : {a, b}) test::InstrumentRoot::tone(f / "t.wav", 200.0, 48000 * 3);
  const LoadSpec spec_a{a, 48000.0}, spec_b{b, 48000.0};
  EXPECT_EQ(spec_a.key(), (LoadSpec{a, 48000.4}).key()) << "the rate counts in whole hertz";
  EXPECT_NE(spec_a.key(), (LoadSpec{a, 48001.0}).key());
  EXPECT_NE(spec_a.key(), spec_b.key());
  auto one = std::make_shared<Slot>(), two = std::make_shared<Slot>(), three = std::make_shared<Slot>();
  // A slot accepts the instrument whose key equals its want, so want is set before the request
  // that may fill it.
  for (const auto& s : {one, two, three}) s->want = spec_a.key();
  load::request(spec_a, one);
  load::request(spec_a, two);
  load::request(spec_a, three);
  // The order matters here too: once want names B, a load of A that finishes late is no longer
  // meant for this slot.
  three->want = spec_b.key();  // asks for B before A is there
  load::request(spec_b, three);
  const auto inst_a = ready(load::wait(spec_a.key(), 30s));
  const auto inst_b = ready(load::wait(spec_b.key(), 30s));
  ASSERT_TRUE(inst_a && inst_b);
  EXPECT_EQ(one->latest(), inst_a);
  EXPECT_EQ(two->latest(), inst_a) << "one load, the same instrument in both slots";
  // The third slot never holds A, whichever load finished first.
  Slot::Holder* h = three->pick_up();
  ASSERT_NE(h, nullptr);
  // A holder that was picked up has to be given back before collect can clear up behind it.
  EXPECT_EQ(h->inst, inst_b);
  EXPECT_TRUE(three->give_back(h));
  three->collect();
  // A rewritten manifest is another key, loaded afresh.
  const uint64_t before = spec_a.key();
  root.instrument("A", manifest, 1'700'000'100);
  EXPECT_NE(spec_a.key(), before);
  const auto again = finish(LoadSpec{a, 48000.0});
  ASSERT_TRUE(again);
  // inst_a still owns the first instrument, so its address cannot have been reused and unequal
  // pointers do mean two loads.
  EXPECT_NE(again, inst_a);
  EXPECT_TRUE(load::wait_for_loaders(30s));
}

TEST(SampledLoader, FailuresAndIdleInstrumentsAgeOut) {
  test::InstrumentRoot root;
  std::vector<LoadSpec> specs;
  // An empty object is a valid manifest, so these load as instruments without articulations and
  // need no audio.
  for (const char* name : {"I1", "I2", "I3"}) specs.push_back(LoadSpec{root.instrument(name, "{}"), 48000.0});
  const LoadSpec broken{root.instrument("Bad", "{"), 48000.0};
  const auto failed = load::request(broken);
  const auto bad = load::wait(broken.key(), 30s);
  ASSERT_TRUE(std::holds_alternative<Failed>(bad));
  EXPECT_NE(std::get<Failed>(bad).message.find("is not a valid instrument"), std::string::npos);
  EXPECT_TRUE(std::holds_alternative<Failed>(load::request(broken))) << "a failure is not retried while cached";
  // The order of loading sets the order of last use: I1 is the oldest. Each returned pointer is
  // dropped at once, which leaves the instruments idle.
  for (const LoadSpec& s : specs) ASSERT_TRUE(finish(s));
  ASSERT_TRUE(load::wait_for_loaders(30s));  // loaders let go of their instruments
  // The next miss keeps the two most recently used idle instruments and forgets the failure.
  const LoadSpec next{root.instrument("I4", "{}"), 48000.0};
  load::request(next);
  // These checks go through status, which just looks a key up, as a request could start a new
  // load.
  EXPECT_TRUE(std::holds_alternative<Absent>(load::status(broken.key())));
  // Three instruments were idle and two are kept, so I1, the least recently used, is the one to
  // go.
  EXPECT_TRUE(std::holds_alternative<Absent>(load::status(specs[0].key())));
  EXPECT_TRUE(std::holds_alternative<Ready>(load::status(specs[1].key())));
  EXPECT_TRUE(std::holds_alternative<Ready>(load::status(specs[2].key())));
  EXPECT_TRUE(ready(load::wait(next.key(), 30s)));
  EXPECT_TRUE(load::wait_for_loaders(30s));
}

}  // namespace
}  // namespace plenvor::dsp::sampled
