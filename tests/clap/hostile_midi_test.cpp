// Hostile note input through the plug-in's process callback into the synth, the drum kit and the
// vocoder: malformed and out-of-range events start nothing, a flood of 10,000 events in one block
// is survived, a wildcard note off lets everything go, and no block allocates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "clap/driver.h"
#include "dsp/vocoder/vocoder.h"
#include "support/alloc_guard.h"

namespace {

using namespace plenvor::clap;
using namespace plenvor::test;

constexpr uint32_t BLOCK = 256;

// The events that must start nothing, each its own case.
struct Hostile {
  const char* what;
  AnyEvent event;
};

AnyEvent note(uint16_t type, int16_t key, int16_t channel, double velocity = 0.8) {
  AnyEvent e{};
  e.note = {{sizeof(clap_event_note), 10, 0, type, 0}, -1, 0, channel, key, velocity};
  return e;
}

AnyEvent midi(uint8_t status, uint8_t d1, uint8_t d2, uint32_t size = sizeof(clap_event_midi)) {
  AnyEvent e{};
  e.midi = {{size, 10, 0, CLAP_EVENT_MIDI, 0}, 0, {status, d1, d2}};
  return e;
}

const std::vector<Hostile>& hostile() {
  static const std::vector<Hostile> cases = {
      {"note byte above 127", midi(0x90, 200, 100)},
      {"velocity byte above 127", midi(0x90, 38, 255)},
      {"data byte as status", midi(0x3C, 0x40, 0)},
      {"system message", midi(0xF0, 38, 100)},
      {"truncated MIDI record", midi(0x90, 38, 100, sizeof(clap_event_header) + 2)},
      {"truncated note record", [] {
         AnyEvent e = note(CLAP_EVENT_NOTE_ON, 38, 0);
         e.header.size = sizeof(clap_event_header) + 4;
         return e;
       }()},
      {"channel 16", note(CLAP_EVENT_NOTE_ON, 38, 16)},
      {"channel 300", note(CLAP_EVENT_NOTE_ON, 38, 300)},
      {"channel -7", note(CLAP_EVENT_NOTE_ON, 38, -7)},
      {"note 128", note(CLAP_EVENT_NOTE_ON, 128, 0)},
      {"note -300", note(CLAP_EVENT_NOTE_ON, -300, 0)},
      {"note on for every key", note(CLAP_EVENT_NOTE_ON, -1, 0)},
      {"note on for every key and channel", note(CLAP_EVENT_NOTE_ON, -1, -1)},
  };
  return cases;
}

class HostileMidi : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(d.plugin);
    if (std::string(GetParam()) == "vocoder") {
      // The vocoder's carrier plays the notes it is sent.
      const auto notes = d.inst().table.index_by_name("notes");
      ASSERT_TRUE(notes);
      d.shared().set_value(*notes, plenvor::dsp::vocoder::MIDI);
    }
    ASSERT_TRUE(d.activate());
    // A quiet programme for the vocoder to shape.
    for (size_t i = 0; i < d.in_left.size(); ++i) d.in_left[i] = d.in_right[i] = 0.2f * std::sin(0.05f * float(i));
    d.run(BLOCK);
  }

  // Voices still holding or sounding a note.
  int sounding() {
    plenvor::dsp::Processor& p = *d.rt().core->processor;
    if (auto* v = dynamic_cast<plenvor::dsp::vocoder::Vocoder*>(&p)) {
      int held = 0;
      for (const auto& voice : v->carrier().voices) held += voice.note != plenvor::dsp::vocoder::NO_NOTE;
      return held;
    }
    float peak = 0.0f;
    for (uint32_t i = 0; i < BLOCK; ++i) peak = std::max({peak, std::fabs(d.out_left[i]), std::fabs(d.out_right[i])});
    return peak > 1e-5f ? 1 : 0;
  }

  // Runs `seconds` of empty blocks, each without allocating.
  void run_for(double seconds) {
    for (int k = 0; k < int(seconds * 48000.0 / BLOCK); ++k) {
      EXPECT_NO_ALLOC(d.run(BLOCK));
      ASSERT_TRUE(std::isfinite(d.out_left[0]) && std::isfinite(d.out_right[0]));
    }
  }

  Driver d{GetParam()};
};

TEST_P(HostileMidi, MalformedAndOutOfRangeEventsStartNothing) {
  for (const Hostile& c : hostile()) {
    HostEvents host;
    host.add(c.event);
    EXPECT_NO_ALLOC(d.run(BLOCK, &host)) << c.what;
    EXPECT_EQ(d.rt().timed_midi.size(), 0u) << c.what;
    EXPECT_EQ(sounding(), 0) << c.what;
  }
  // The same note, well formed, does play: the cases above fail for what is wrong with them.
  HostEvents host;
  host.note(CLAP_EVENT_NOTE_ON, 0, 38, 0, 0.8);  // a drum too
  d.run(BLOCK, &host);
  EXPECT_EQ(d.rt().timed_midi.size(), 1u);
  d.run(BLOCK);
  EXPECT_GT(sounding(), 0);
}

TEST_P(HostileMidi, AFloodIsSurvivedAndAWildcardNoteOffLetsEverythingGo) {
  HostEvents flood;
  uint32_t seed = 12345;
  for (int i = 0; i < 10000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const auto key = uint8_t((seed >> 8) % 128), velocity = uint8_t(1 + (seed >> 16) % 127);
    const auto frame = uint32_t(i * BLOCK / 10000);
    if (i % 3 == 2)
      flood.midi(frame, uint8_t(0xB0 | (seed >> 24) % 16), uint8_t((seed >> 4) % 100), velocity);  // none that ends notes
    else
      flood.midi(frame, uint8_t(0x90 | (seed >> 24) % 16), key, velocity);
  }
  EXPECT_NO_ALLOC(d.run(BLOCK, &flood));
  EXPECT_GT(d.shared().dropped.load(), 0u);
  d.run(BLOCK);
  EXPECT_GT(sounding(), 0);
  // Every key on every channel.
  HostEvents all_off;
  all_off.note(CLAP_EVENT_NOTE_OFF, 0, -1, -1, 0.0);
  EXPECT_NO_ALLOC(d.run(BLOCK, &all_off));
  run_for(3.0);
  EXPECT_EQ(sounding(), 0);
}

INSTANTIATE_TEST_SUITE_P(Instruments, HostileMidi, ::testing::Values("synth", "drums", "vocoder"));

}  // namespace
