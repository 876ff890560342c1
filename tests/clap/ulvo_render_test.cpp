// The wavetable synthesizer's bundle played from a note file by plenvor-host: a C-major chord at
// its three fundamentals, moved by a pitch bend from the same file by the bend range.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "support/fft_power.h"
#include "support/process.h"
#include "support/scratch_file.h"
#include "wav.h"

namespace {

using plenvor::host::Audio;

constexpr double RATE = 48000.0;

struct Event {
  uint32_t tick;
  std::string bytes;
};

// A format-0 Standard MIDI File at 480 ticks per quarter note and 120 BPM (1 s = 960 ticks).
std::string smf(const std::vector<Event>& events) {
  std::string track = {'\x00', '\xFF', '\x51', '\x03', '\x07', '\xA1', '\x20'};
  uint32_t now = 0;
  for (const Event& e : events) {
    uint32_t delta = e.tick - now;
    now = e.tick;
    std::string vlq(1, static_cast<char>(delta & 0x7F));
    for (delta >>= 7; delta; delta >>= 7) vlq.insert(vlq.begin(), static_cast<char>(0x80 | (delta & 0x7F)));
    track += vlq + e.bytes;
  }
  track += {'\x00', '\xFF', '\x2F', '\x00'};
  std::string file = std::string("MThd") + std::string{0, 0, 0, 6, 0, 0, 0, 1, 0x01, static_cast<char>(0xE0)};
  const auto n = static_cast<uint32_t>(track.size());
  file += "MTrk";
  file += {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
           static_cast<char>(n)};
  return file + track;
}

std::string note(char status, uint8_t key, uint8_t velocity) {
  return {status, static_cast<char>(key), static_cast<char>(velocity)};
}

std::vector<double> peaks(const Audio& a, double from_s, double to_s) {
  const auto& ch = a.channels[0];
  const auto from = static_cast<size_t>(from_s * a.rate),
             to = std::min(ch.size(), static_cast<size_t>(to_s * a.rate));
  const std::vector<float> x(ch.begin() + static_cast<long>(from), ch.begin() + static_cast<long>(to));
  const auto s = plenvor::test::spectrum(x, 65536, a.rate);
  auto found = plenvor::test::peaks_hz(s, 100.0, 1000.0, 30.0);
  if (found.size() > 3) found.resize(3);
  std::sort(found.begin(), found.end());
  return found;
}

double cents(double a, double b) { return 1200.0 * std::log2(a / b); }

TEST(UlvoRender, ChordFromAMidiFileAtItsFundamentalsAndBent) {
  const std::string in = plenvor::test::scratch_file("ulvo", "chord.mid");
  const std::string out = plenvor::test::scratch_file("ulvo", "chord.wav");
  std::vector<Event> events;
  for (uint8_t k : {60, 64, 67}) events.push_back({0, note('\x90', k, 100)});
  events.push_back({1920, {'\xE0', '\x7F', '\x7F'}});  // bend fully up at 2 s
  for (uint8_t k : {60, 64, 67}) events.push_back({3840, note('\x80', k, 0)});
  std::ofstream(in, std::ios::binary) << smf(events);

  // The default patch: one sine oscillator, no filter; bend range 3 semitones.
  std::string command = PLENVOR_HOST_EXE;
  command += " render " + plenvor::test::bundle_path("ulvo");
  command += " --notes " + in + " --out " + out;
  command += " --param soft_clip=0 --param bend_range=3";
  ASSERT_EQ(plenvor::test::run(command).status, 0) << command;
  auto read = plenvor::host::read_wav(out);
  ASSERT_TRUE(read) << read.error().message;
  ASSERT_GE(read->channels[0].size(), static_cast<size_t>(4.0 * RATE));
  ASSERT_EQ(read->rate, RATE);

  const double chord[] = {261.6256, 329.6276, 391.9954};
  const auto before = peaks(*read, 0.3, 1.95);
  ASSERT_EQ(before.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(cents(before[i], chord[i]), 0.0, 1.0) << chord[i];

  const double bend = 3.0 * 8191.0 / 8192.0;  // semitones
  const auto after = peaks(*read, 2.2, 3.95);
  ASSERT_EQ(after.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(cents(after[i], chord[i]), 100.0 * bend, 1.0) << chord[i];
}

}  // namespace
