// The audio callback, driven in this process with test processors: sub-blocks at 16-frame
// boundaries, the order of changes, the sidechain switch, the host's buses and the flags.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "clap/driver.h"
#include "clap/process.h"
#include "clap/test_processors.h"

namespace {

using plenvor::clap::FLAG_LATENCY;
using plenvor::clap::FLAG_RETIRED;
using plenvor::clap::GuiEv;
using namespace plenvor::test;

constexpr uint32_t THRESHOLD = 0, RANGE = 1, SC_EXTERNAL = 5;

class Process : public ::testing::Test {
 protected:
  void SetUp() override { use_test_processors(); }
  Probe& probe(Driver& d) { return dynamic_cast<Probe&>(*d.rt().core->processor); }
  uint32_t id(Driver& d, uint32_t index) { return d.inst().table.defs[index].id; }
};

// The calls of one block, as "p<frames>" for process and "r<index>=<value>" for a change.
std::vector<std::string> trace(const Probe& p) {
  std::vector<std::string> out;
  for (const auto& c : p.calls()) {
    if (c.kind == Call::PROCESS) out.push_back("p" + std::to_string(c.a) + (c.sidechain ? "s" : ""));
    if (c.kind == Call::REAL) out.push_back("r" + std::to_string(c.a) + "=" + std::to_string(int(c.value)));
    if (c.kind == Call::MAP) out.push_back("map");
  }
  return out;
}

TEST_F(Process, ChangesTakeEffectAtTheSixteenFrameBoundaryBeforeThem) {
  struct Case {
    uint32_t frames;
    std::vector<uint32_t> at;  // host change frames, in host order
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {2048, {}, {"p1024", "p1024"}},
      {256, {0, 37, 200}, {"r1=-1", "p32", "r1=-2", "p160", "r1=-3", "p64"}},
      {256, {40, 200}, {"p32", "r1=-1", "p160", "r1=-2", "p64"}},
      {256, {15}, {"r1=-1", "p256"}},
      {1300, {1210}, {"p1024", "p176", "r1=-1", "p100"}},
      // Out of order from the host: the late change waits for the batch that is due.
      {256, {200, 40}, {"p192", "r1=-1", "r1=-2", "p64"}},
      // Beyond the block: treated as its last frame.
      {64, {500}, {"p48", "r1=-1", "p16"}},
      // An empty block renders nothing and still applies its changes.
      {0, {0, 3}, {"r1=-1", "r1=-2"}},
  };
  for (const auto& c : cases) {
    Driver d("gate");
    ASSERT_TRUE(d.activate());
    probe(d).forget();
    HostEvents host;
    for (size_t k = 0; k < c.at.size(); ++k) host.param(c.at[k], id(d, RANGE), -1.0 - k);
    EXPECT_EQ(d.run(c.frames, &host), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(trace(probe(d)), c.expected) << c.frames << " frames";
  }
}

TEST_F(Process, EditorChangesTakeEffectAtFrameZeroInQueueOrder) {
  Driver d("gate");
  ASSERT_TRUE(d.activate());
  probe(d).forget();
  d.editor({GuiEv::SET, 0, 0, RANGE, -5.0});
  d.editor({GuiEv::SET, 0, 0, THRESHOLD, -7.0});
  d.editor({GuiEv::SET, 0, 0, RANGE, -6.0});
  HostEvents host;
  host.param(100, id(d, RANGE), -8.0);
  d.run(256, &host);
  EXPECT_EQ(trace(probe(d)), (std::vector<std::string>{"r1=-5", "r0=-7", "r1=-6", "p96", "r1=-8", "p160"}));
  EXPECT_EQ(d.rt().core->params.at("range_db"), -8.0);
  EXPECT_EQ(d.rt().core->params.at("threshold_db"), -7.0);
}

TEST_F(Process, ADeclinedValueHandsTheWholeMapOncePerBatch) {
  next_build.accepts_real = false;
  Driver d("gate");
  ASSERT_TRUE(d.activate());
  probe(d).forget();
  HostEvents host;
  host.param(0, id(d, THRESHOLD), -20.0).param(1, id(d, RANGE), -3.0).param(64, id(d, THRESHOLD), -25.0);
  d.run(128, &host);
  EXPECT_EQ(trace(probe(d)),
            (std::vector<std::string>{"r0=-20", "r1=-3", "map", "p64", "r0=-25", "map", "p64"}));
  EXPECT_EQ(probe(d).calls()[2].value, -20.0);  // the map already holds the batch's values
  EXPECT_EQ(probe(d).calls()[5].value, -25.0);
}

TEST_F(Process, TheSidechainSwitchGatesTheSecondBus) {
  Driver d("gate");
  d.sidechain_bus = true;
  ASSERT_TRUE(d.activate());
  probe(d).forget();
  HostEvents host;
  host.param(100, id(d, SC_EXTERNAL), 1.0);
  d.run(256, &host);
  EXPECT_EQ(trace(probe(d)), (std::vector<std::string>{"p96", "p160s"}));
  EXPECT_TRUE(d.rt().core->sidechain);
  // Without the second bus there is no sidechain, switch or not.
  probe(d).forget();
  d.sidechain_bus = false;
  d.run(64);
  EXPECT_EQ(trace(probe(d)), (std::vector<std::string>{"p64"}));
}

TEST_F(Process, OutputBusesGetTheirChannels) {
  next_build.gain = 0.5f;
  Driver d("gate");
  ASSERT_TRUE(d.activate());
  for (uint32_t i = 0; i < 64; ++i) {
    d.in_left[i] = 1.0f;
    d.in_right[i] = i < 32 ? -0.5f : 1e-39f;  // the second half scales to subnormal numbers
  }
  d.run(64);
  EXPECT_EQ(d.out_left[0], 0.5f);
  EXPECT_EQ(d.out_right[0], -0.25f);
  EXPECT_EQ(d.out_right[40], 0.0f);
  EXPECT_FALSE(std::signbit(d.out_right[40]));
  d.mono_out = true;
  d.run(64);
  EXPECT_FLOAT_EQ(d.out_left[0], 0.125f);
  EXPECT_FLOAT_EQ(d.out_left[40], 0.25f);
}

TEST_F(Process, MissingBusesAndRecordsAreSurvived) {
  Driver d("gate");
  clap_process p{};
  p.frames_count = 64;
  EXPECT_EQ(d.plugin->process(d.plugin, &p), CLAP_PROCESS_ERROR);  // not active
  ASSERT_TRUE(d.activate());
  EXPECT_EQ(d.plugin->process(d.plugin, nullptr), CLAP_PROCESS_ERROR);
  // No buses and no event queues at all: silence in, nothing out.
  EXPECT_EQ(d.plugin->process(d.plugin, &p), CLAP_PROCESS_CONTINUE);
  float left[64], *chans[2] = {left, nullptr};
  clap_audio_buffer bus = {chans, nullptr, 2, 0, 0};
  p.audio_inputs = &bus;
  p.audio_inputs_count = 1;
  p.audio_outputs = &bus;
  p.audio_outputs_count = 1;
  std::fill_n(left, 64, 1.0f);
  EXPECT_EQ(d.plugin->process(d.plugin, &p), CLAP_PROCESS_CONTINUE);
  EXPECT_EQ(left[0], 1.0f);
}

TEST_F(Process, InstrumentMidiStaysInsideEachSubBlock) {
  Driver d("synth");
  ASSERT_TRUE(d.activate());
  HostEvents host;
  // A 2100-frame block of three sub-blocks; the host's events come beyond the block and out
  // of order, and keep their order at the last frame.
  host.midi(2000, 0x80, 60, 0).midi(5000, 0x90, 61, 100).midi(3, 0x80, 61, 0);
  d.run(2100, &host);
  auto& tone = dynamic_cast<Tone&>(*d.rt().core->processor);
  EXPECT_EQ(tone.misplaced, 0u);
  EXPECT_EQ(tone.note_ons, 1u);
  EXPECT_EQ(d.out_left[1999], 0.25f);
  EXPECT_EQ(d.out_left[2000], 0.0f);
  EXPECT_EQ(d.out_left[2099], 0.0f);
}

TEST_F(Process, ALatencyChangeIsReportedOnceUntilTheNextActivation) {
  Driver d("gate");
  ASSERT_TRUE(d.activate());
  uint32_t callbacks = d.host.callbacks;
  d.run(64);
  EXPECT_FALSE(d.shared().is_set(FLAG_LATENCY));
  probe(d).latency_now = 32;
  d.run(64);
  d.run(64);
  EXPECT_TRUE(d.shared().is_set(FLAG_LATENCY));
  EXPECT_EQ(d.shared().latency.load(), 0u);  // the activation's, until the restart
  EXPECT_EQ(d.host.callbacks, callbacks + 1);
  next_build.latency = 32;
  d.deactivate();
  ASSERT_TRUE(d.activate());
  EXPECT_FALSE(d.shared().is_set(FLAG_LATENCY));
  d.run(64);
  EXPECT_FALSE(d.shared().is_set(FLAG_LATENCY));
}

TEST_F(Process, AnActiveFlushAppliesChangesAndKeepsNotesForTheNextBlock) {
  Driver d("gate");
  ASSERT_TRUE(d.activate());
  probe(d).forget();
  d.editor({GuiEv::NOTE_ON, 60, 100, 0, 0});
  HostEvents host;
  host.param(50, id(d, RANGE), -9.0).midi(3, 0x90, 61, 100);
  plenvor::clap::flush_active(d.inst(), host.queue(), d.output.queue());
  EXPECT_EQ(trace(probe(d)), (std::vector<std::string>{"r1=-9"}));
  EXPECT_EQ(d.rt().changes[0].frame, 0u);  // every host event counts as frame 0
  d.run(64);
  auto midi = d.rt().timed_midi.items();
  ASSERT_EQ(midi.size(), 1u);  // the editor's note; the host's was never played
  EXPECT_EQ(midi[0].event.data[1], 60);
  EXPECT_EQ(midi[0].frame, 0u);
}

TEST_F(Process, TheApplyMapFlagHandsTheWholeMapOnce) {
  Driver d("gate");
  ASSERT_TRUE(d.activate());
  probe(d).forget();
  d.shared().raise(plenvor::clap::FLAG_APPLY_MAP);
  d.run(32);
  d.run(32);
  EXPECT_EQ(trace(probe(d)), (std::vector<std::string>{"map", "p32", "p32"}));
  EXPECT_FALSE(d.shared().is_set(plenvor::clap::FLAG_APPLY_MAP));
}

// An effect runs in the host's output channels where it can and falls back on its own arrays where
// they alias the input awkwardly: every layout gives each output channel its input times the gain,
// over three sub-blocks, with a subnormal input sample read as 0.
TEST_F(Process, EveryBufferLayoutGetsItsOwnChannels) {
  next_build.gain = 0.5f;
  Driver d("gate");
  ASSERT_TRUE(d.activate());
  constexpr uint32_t N = 2100;  // three sub-blocks
  struct Layout {
    const char* name;
    int in[2];  // buffer of each input channel (-1: a one-channel bus)
    int out[2];
  };
  // Buffers 0 and 1 hold the input; 2 and 3 start empty.
  const Layout layouts[] = {
      {"separate", {0, 1}, {2, 3}},
      {"in place", {0, 1}, {0, 1}},
      {"crossed", {0, 1}, {1, 0}},
      {"one input channel in place", {0, -1}, {0, 2}},
      {"left output over the right input", {0, 1}, {1, 2}},
  };
  std::vector<float> left_in(N), right_in(N);
  for (uint32_t i = 0; i < N; ++i) {
    left_in[i] = 0.001f * float(i % 500) - 0.2f;
    right_in[i] = 0.3f - 0.0007f * float(i % 700);
  }
  left_in[1500] = 1e-39f;
  HostEvents none;
  for (const Layout& l : layouts) {
    std::vector<std::vector<float>> buf(4, std::vector<float>(N, 0.0f));
    std::copy(left_in.begin(), left_in.end(), buf[0].begin());
    std::copy(right_in.begin(), right_in.end(), buf[1].begin());
    float* ins[2] = {buf[l.in[0]].data(), l.in[1] < 0 ? nullptr : buf[l.in[1]].data()};
    float* outs[2] = {buf[l.out[0]].data(), buf[l.out[1]].data()};
    clap_audio_buffer in_bus = {ins, nullptr, l.in[1] < 0 ? 1u : 2u, 0, 0};
    clap_audio_buffer out_bus = {outs, nullptr, 2, 0, 0};
    clap_process p{};
    p.steady_time = -1;
    p.frames_count = N;
    p.audio_inputs = &in_bus;
    p.audio_inputs_count = 1;
    p.audio_outputs = &out_bus;
    p.audio_outputs_count = 1;
    p.in_events = none.queue();
    p.out_events = d.output.queue();
    ASSERT_EQ(d.plugin->process(d.plugin, &p), CLAP_PROCESS_CONTINUE) << l.name;
    const std::vector<float>& right_source = l.in[1] < 0 ? left_in : right_in;
    for (uint32_t i = 0; i < N; ++i) {
      const float want_left = i == 1500 ? 0.0f : 0.5f * left_in[i];
      ASSERT_EQ(outs[0][i], want_left) << l.name << " left " << i;
      ASSERT_EQ(outs[1][i], i == 1500 && l.in[1] < 0 ? 0.0f : 0.5f * right_source[i])
          << l.name << " right " << i;
    }
  }
}

}  // namespace
