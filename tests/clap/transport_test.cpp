// The block's musical time from the host's transport, and what the audio callback keeps of it.
#include <gtest/gtest.h>

#include "clap/driver.h"
#include "clap/test_processors.h"
#include "clap/transport.h"

namespace {

using plenvor::clap::read_transport;

// Every field is filled in whatever `flags` says, with values unlike the defaults (90 BPM, 7/8,
// beat 8, 2 seconds), so a field read without its flag shows up as a wrong result. Song positions
// are fixed-point integers, hence the factors.
clap_event_transport transport(uint32_t flags) {
  clap_event_transport t{};
  t.header = {sizeof t, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
  t.flags = flags;
  t.tempo = 90.0;
  t.tsig_num = 7;
  t.tsig_denom = 8;
  t.song_pos_beats = 8 * CLAP_BEATTIME_FACTOR;
  t.song_pos_seconds = 2 * CLAP_SECTIME_FACTOR;
  return t;
}

TEST(Transport, FieldsAreTakenOnlyWhenTheHostGivesThem) {
  struct Case {
    const char* what;
    clap_event_transport t;
    double bpm;
    uint32_t num, den;
    bool playing;
    uint64_t position;
    double beat;  // the host's when it gives one, else the position at the block's tempo
  };
  // The transport is taken by value, so a change stays within its own row.
  auto with = [](clap_event_transport t, auto change) {
    change(t);
    return t;
  };
  constexpr uint32_t TEMPO = CLAP_TRANSPORT_HAS_TEMPO, BEATS = CLAP_TRANSPORT_HAS_BEATS_TIMELINE,
                     SECONDS = CLAP_TRANSPORT_HAS_SECONDS_TIMELINE, TSIG = CLAP_TRANSPORT_HAS_TIME_SIGNATURE,
                     PLAYING = CLAP_TRANSPORT_IS_PLAYING;
  // At 48 kHz a beat lasts 24000 frames at 120 BPM and 32000 at 90. Beat 8 is therefore frame
  // 192000 or 256000, and 2 seconds are frame 96000, which is beat 3 at 90 BPM. A zero in either
  // half of the metre brings back the whole 4/4.
  const Case cases[] = {
      {"nothing flagged", transport(0), 120, 4, 4, false, 777, 777.0 / 24000},
      {"tempo and metre", transport(TEMPO | TSIG | PLAYING), 90, 7, 8, true, 777, 777.0 / 32000},
      {"tempo 0", with(transport(TEMPO), [](auto& t) { t.tempo = 0; }), 120, 4, 4, false, 777, 777.0 / 24000},
      {"metre 7/0", with(transport(TSIG), [](auto& t) { t.tsig_denom = 0; }), 120, 4, 4, false, 777, 777.0 / 24000},
      {"metre 0/8", with(transport(TSIG), [](auto& t) { t.tsig_num = 0; }), 120, 4, 4, false, 777, 777.0 / 24000},
      {"beat 8 at 120 BPM", transport(BEATS), 120, 4, 4, false, 192000, 8},
      {"beat 8 at 90 BPM", transport(BEATS | TEMPO), 90, 4, 4, false, 256000, 8},
      // A host whose tempo changed earlier in the song: its beats stand, the seconds place the frame.
      {"seconds win over beats for the position", transport(BEATS | SECONDS), 120, 4, 4, false, 96000, 8},
      {"seconds alone", transport(SECONDS | TEMPO), 90, 4, 4, false, 96000, 3},
      {"before the start",
       with(transport(SECONDS), [](auto& t) { t.song_pos_seconds = -CLAP_SECTIME_FACTOR; }), 120, 4, 4, false,
       0, 0},
  };
  for (const auto& c : cases) {
    // Each row starts again from 777, the position that must stand when the host gives no
    // timeline; a host position overwrites it through the reference.
    uint64_t running = 777;
    auto bt = read_transport(&c.t, 48000.0f, running);
    EXPECT_EQ(bt.bpm, c.bpm) << c.what;
    EXPECT_EQ(bt.meter[0], c.num) << c.what;
    EXPECT_EQ(bt.meter[1], c.den) << c.what;
    EXPECT_EQ(bt.playing, c.playing) << c.what;
    EXPECT_EQ(bt.position, c.position) << c.what;
    EXPECT_EQ(running, c.position) << c.what;
    EXPECT_DOUBLE_EQ(bt.beat, c.beat) << c.what;
  }
  // Half a frame rounds away from zero: 0.25 s at 2 Hz.
  auto quarter = transport(CLAP_TRANSPORT_HAS_SECONDS_TIMELINE);
  // Truncating 0.5 would give 0, as would rounding halves to even.
  quarter.song_pos_seconds = CLAP_SECTIME_FACTOR / 4;
  uint64_t running = 0;
  EXPECT_EQ(read_transport(&quarter, 2.0f, running).position, 1u);
}

TEST(Transport, TheRunningPositionAdvancesOnlyWhilePlaying) {
  plenvor::test::use_test_processors();
  plenvor::test::Driver d("gate");
  ASSERT_TRUE(d.activate(48000));
  d.run(256);  // no transport: not playing, the position stays
  EXPECT_EQ(d.rt().running_position, 0u);
  // The tempo flag is left out, so beat 8 is placed at 120 BPM, frame 192000, and not at the 90 in
  // the struct.
  auto playing = transport(CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_HAS_BEATS_TIMELINE);
  d.run(256, nullptr, &playing);
  EXPECT_EQ(d.rt().running_position, 192000u + 256u);
  // The shared position is in seconds and belongs to the block's start: 192000 / 48000 = 4,
  // without the 256 frames just played.
  EXPECT_DOUBLE_EQ(d.shared().position.load(), 4.0);
  EXPECT_TRUE(d.shared().playing.load());
  // With no timeline flagged the position runs on from 192256, and 100 more frames make 192356.
  auto free_running = transport(CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_HAS_TEMPO);
  d.run(100, nullptr, &free_running);
  EXPECT_EQ(d.rt().running_position, 192000u + 356u);
  EXPECT_EQ(d.shared().tempo.load(), 90.0);
}

}  // namespace
