// The wavetable synthesizer's bundle played from a MIDI file by plenvor-host: a C-major chord at
// its three fundamentals, moved by a pitch bend from the same file by the bend range.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/wav.h"
#include "support/fft_power.h"
#include "support/process.h"
#include "support/scratch_file.h"

namespace {

using plenvor::host::Audio;

constexpr double RATE = 48000.0;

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
  // C4, E4, G4 from 0 s, a full bend up at 2 s, off at 4 s (tools/oracles/ulvo_chord_midi.py).
  std::string in = PLENVOR_TEST_DATA;
  in += "/ulvo_chord_bend.mid";
  const std::string out = plenvor::test::scratch_file("ulvo", "chord.wav");

  // The default patch: one sine oscillator, no filter; bend range 3 semitones.
  std::string command = PLENVOR_HOST_EXE;
  command.append(" render ").append(plenvor::test::bundle_path("ulvo"));
  command.append(" --notes ").append(in).append(" --out ").append(out);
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
