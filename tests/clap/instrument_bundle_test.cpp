// The synth and drum-kit bundles played from note files by plenvor-host as a DAW plays them, with
// level and pitch measured on the files it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "host/wav.h"
#include "support/fft_power.h"
#include "support/process.h"
#include "support/scratch_file.h"

namespace {

using plenvor::host::Audio;
using plenvor::test::bundle_path;
using plenvor::test::run;

constexpr double RATE = 48000.0;
const double C4 = 261.6256, E4 = 329.6276, G4 = 391.9954;

std::string temp(const std::string& name) { return plenvor::test::scratch_file("instrument", name); }

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A format-0 Standard MIDI File at 480 ticks per quarter note and 120 BPM: the chord's notes on
// at tick 0 and off at `off_ticks`.
std::string chord_smf(const std::vector<uint8_t>& keys, uint8_t velocity, uint32_t off_ticks) {
  std::string track = {'\x00', '\xFF', '\x51', '\x03', '\x07', '\xA1', '\x20'};  // 500000 us per quarter
  for (uint8_t k : keys) track += {'\x00', '\x90', static_cast<char>(k), static_cast<char>(velocity)};
  std::string delta;  // variable-length quantity
  delta.insert(delta.begin(), static_cast<char>(off_ticks & 0x7F));
  for (uint32_t v = off_ticks >> 7; v; v >>= 7)
    delta.insert(delta.begin(), static_cast<char>(0x80 | (v & 0x7F)));
  for (size_t i = 0; i < keys.size(); ++i)
    track +=
        (i == 0 ? delta : std::string(1, '\0')) + std::string{'\x80', static_cast<char>(keys[i]), '\x00'};
  track += {'\x00', '\xFF', '\x2F', '\x00'};
  std::string file = std::string("MThd") + std::string{0, 0, 0, 6, 0, 0, 0, 1, 0x01, static_cast<char>(0xE0)};
  const auto n = static_cast<uint32_t>(track.size());
  file += "MTrk";
  file += {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
           static_cast<char>(n)};
  return file + track;
}

Audio render(const std::string& row, const std::string& notes_name, const std::string& notes,
             const std::string& options = "") {
  const std::string in = temp(notes_name), out = temp("out.wav");
  write_file(in, notes);
  const std::string command = std::string(PLENVOR_HOST_EXE) + " render " + bundle_path(row) + " --notes " +
                              in + " --out " + out + " " + options;
  EXPECT_EQ(run(command).status, 0) << command;
  auto read = plenvor::host::read_wav(out);
  EXPECT_TRUE(read) << read.error().message;
  return read ? std::move(*read) : Audio{};
}

std::vector<float> slice(const Audio& a, size_t channel, double from_s, double to_s) {
  const auto& ch = a.channels[channel];
  const size_t from = std::min(ch.size(), static_cast<size_t>(from_s * a.rate));
  const size_t to = std::min(ch.size(), static_cast<size_t>(to_s * a.rate));
  return {ch.begin() + static_cast<long>(from), ch.begin() + static_cast<long>(to)};
}

double rms_db(const std::vector<float>& x) {
  double sum = 0.0;
  for (float v : x) sum += static_cast<double>(v) * v;
  return 10.0 * std::log10(std::max(sum / static_cast<double>(std::max<size_t>(x.size(), 1)), 1e-30));
}

TEST(InstrumentBundles, SynthPlaysACMajorChordFromAMidiFile) {
  // Sines at full level through an open filter: each note's amplitude is its velocity / 127.
  const Audio a = render("synth", "chord.mid", chord_smf({60, 64, 67}, 100, 960),
                         "--param wave=2 --param sustain=1 --param gain_db=0 --param cutoff=18000 "
                         "--param resonance=0.7071");
  ASSERT_EQ(a.channels.size(), 2u);
  EXPECT_EQ(a.frames(), static_cast<size_t>(4 * RATE));  // 1 s of notes and 3 s of tail
  EXPECT_EQ(a.channels[0], a.channels[1]);
  const std::vector<float> held = slice(a, 0, 0.1, 0.9);
  const double amplitude = 100.0 / 127.0;
  EXPECT_NEAR(rms_db(held), 10.0 * std::log10(3.0 * amplitude * amplitude / 2.0), 0.1);
  const auto s = plenvor::test::spectrum(held, 32768, RATE);
  auto peaks = plenvor::test::peaks_hz(s, 100, 2000, 40.0);
  ASSERT_EQ(peaks.size(), 3u);
  std::sort(peaks.begin(), peaks.end());
  EXPECT_NEAR(peaks[0], C4, 0.2);
  EXPECT_NEAR(peaks[1], E4, 0.2);
  EXPECT_NEAR(peaks[2], G4, 0.2);
  // The notes end at 1 s and release over 250 ms: 60 dB down by 1.25 s, then silence.
  EXPECT_LT(rms_db(slice(a, 0, 1.2, 1.25)), rms_db(held) - 45.0);
  EXPECT_LT(rms_db(slice(a, 0, 2.0, 4.0)), -150.0);
}

TEST(InstrumentBundles, SynthPlaysANoteListTheSameAtAnyBlockSize) {
  const std::string chord =
      "# C major, then E alone\n0 0.5 60 90\n0 0.5 64 90\n0.25 0.5 67\n\n0.6 0.3 64 127 3\n";
  const Audio a = render("synth", "chord.txt", chord, "--block 64");
  const Audio b = render("synth", "chord.txt", chord, "--block 1000 --rate 48000");
  EXPECT_EQ(a.frames(), static_cast<size_t>(3.9 * RATE));
  ASSERT_EQ(a.channels, b.channels);
  // The default saw: the three fundamentals are the strongest peaks between 200 and 450 Hz.
  const auto s = plenvor::test::spectrum(slice(a, 0, 0.26, 0.5), 8192, RATE);
  auto peaks = plenvor::test::peaks_hz(s, 200, 450, 20.0);
  ASSERT_GE(peaks.size(), 3u);
  peaks.resize(3);
  std::sort(peaks.begin(), peaks.end());
  EXPECT_NEAR(peaks[0], C4, 2.0);
  EXPECT_NEAR(peaks[1], E4, 2.0);
  EXPECT_NEAR(peaks[2], G4, 2.0);
  EXPECT_GT(rms_db(slice(a, 0, 0.0, 0.5)), -30.0);
  EXPECT_LT(rms_db(slice(a, 0, 0.0, 0.5)), -6.0);
  // At 44.1 kHz the rendering's length follows the rate.
  EXPECT_EQ(render("synth", "chord.txt", chord, "--rate 44100").frames(), static_cast<size_t>(3.9 * 44100));
}

TEST(InstrumentBundles, DrumsPlayAPatternOnTheGeneralMidiNotes) {
  // Kick, closed hat (the pedal note) and snare each alone a second apart, then all three with a crash.
  const std::string pattern =
      "0 0.1 36 120\n1 0.1 44 120\n2 0.1 38 120\n3 0.1 36\n3 0.1 42\n3 0.1 38\n3 0.1 49\n";
  const Audio a = render("drums", "pattern.txt", pattern);
  EXPECT_EQ(a.frames(), static_cast<size_t>(std::llround(6.1 * RATE)));
  double peak = 0.0;
  for (const auto& ch : a.channels)
    for (float v : ch) peak = std::max(peak, static_cast<double>(std::fabs(v)));
  EXPECT_GT(peak, 0.1);
  EXPECT_LT(peak, 0.5 * 0.8 / std::tanh(0.8 * 1.75));  // the output stage's ceiling at -6 dB
  for (double hit : {0.0, 1.0, 2.0, 3.0}) EXPECT_GT(rms_db(slice(a, 0, hit, hit + 0.05)), -40.0) << hit;
  // The kick settles on its 48 Hz end: its strongest component lies low, and nearly all its energy.
  const auto kick = plenvor::test::spectrum(slice(a, 0, 0.0, 0.6), 32768, RATE);
  EXPECT_NEAR(kick.peak_hz(20, 2000), 55.0, 12.0);
  EXPECT_GT(kick.band_power(20, 200), 0.8 * kick.band_power(0, 24000));
  // The hat is metal and noise above a few kilohertz (the hit in the middle of the window).
  const auto hat = plenvor::test::spectrum(slice(a, 0, 1.0 - 2048 / RATE, 1.0 + 2048 / RATE), 4096, RATE);
  EXPECT_GT(hat.band_power(3000, 24000), 0.8 * hat.band_power(0, 24000));
  // The snare's tone sweeps down to 185 Hz.
  const auto snare = plenvor::test::spectrum(slice(a, 0, 2.0, 2.45), 32768, RATE);
  EXPECT_NEAR(snare.peak_hz(100, 1000), 190.0, 20.0);
  // The hat is panned right of the kick, which is centred.
  EXPECT_NEAR(rms_db(slice(a, 1, 0.0, 0.1)), rms_db(slice(a, 0, 0.0, 0.1)), 0.01);
  EXPECT_GT(rms_db(slice(a, 1, 1.0, 1.1)), rms_db(slice(a, 0, 1.0, 1.1)) + 1.0);
}

TEST(InstrumentBundles, HostRefusesBadNoteFiles) {
  struct Case {
    const char* what;
    std::string notes;
  };
  const Case cases[] = {
      {"too few fields", "0 1\n"},
      {"key 128", "0 1 128\n"},
      {"key not whole", "0 1 60.5\n"},
      {"velocity 0", "0 1 60 0\n"},
      {"channel 16", "0 1 60 100 16\n"},
      {"negative start", "-1 1 60\n"},
      {"zero length", "0 0 60\n"},
      {"too late", "4000 1 60\n"},
      {"extra field", "0 1 60 100 0 7\n"},
      {"words", "zero one sixty\n"},
      {"broken MIDI file", std::string("MThd\0\0\0\6\0\0\0\1", 12)},
  };
  for (const auto& c : cases) {
    const std::string in = temp("bad.txt");
    write_file(in, c.notes);
    const std::string command = std::string(PLENVOR_HOST_EXE) + " render " + bundle_path("synth") +
                                " --notes " + in + " --out " + temp("x.wav") + " 2>/dev/null";
    EXPECT_EQ(run(command).status, 1) << c.what;
  }
  const std::string host = std::string(PLENVOR_HOST_EXE) + " render " + bundle_path("synth");
  EXPECT_EQ(run(host + " --out " + temp("x.wav") + " 2>/dev/null").status, 2);
  EXPECT_EQ(run(host + " --notes /nonexistent.mid --out " + temp("x.wav") + " 2>/dev/null").status, 1);
}

}  // namespace
