// Audio file services and offline analysis, per frame of audio: resampling stereo 44.1 -> 48 kHz
// and 48 -> 44.1 kHz, decoding a 24-bit stereo WAV (written once with the suite's writer) and a
// FLAC when the flac tool is there, writing WAV files, and the onset and pitch analyses of a mono
// recording. The "s/frame" counter is the time per input frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "analysis/onsets.h"
#include "analysis/pitch_track.h"
#include "assets/decode.h"
#include "assets/resample.h"
#include "assets/wav_writer.h"

namespace {

using plenvor::assets::Channels;

constexpr size_t SECONDS = 10;

// Steady 220 Hz sine under noise whose level switches between 0.05 and 0.3 every 4096 samples, so
// at 48 kHz a loud stretch starts about every 171 ms. The peak stays below 0.3 + 0.4 = 0.7, short
// of full scale. The same seed gives the same noise on every run, and different seeds keep the two
// channels of a stereo pair from being identical.
std::vector<float> programme(size_t frames, double rate, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> v(frames);
  for (size_t i = 0; i < frames; ++i) {
    const float burst = (i / 4096) % 2 ? 0.3f : 0.05f;
    v[i] = burst * u(rng) + 0.4f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * double(i) / rate));
  }
  return v;
}

// `frames` is the count for one iteration: the flag multiplies it by the iterations before
// dividing by the time, and kInvert turns frames per second into seconds per frame. For example,
// 480000 frames taking 48 ms per iteration give 0.1 microseconds.
void per_frame(benchmark::State& state, size_t frames) {
  state.counters["s/frame"] = benchmark::Counter(
      double(frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void resample_stereo(benchmark::State& state, double from, double to) {
  // Counts input frames, so 44.1 to 48 kHz is divided by 441000 although about 480000 come out.
  // The cast drops any fraction of a rate.
  const size_t frames = static_cast<size_t>(from) * SECONDS;
  const Channels in = {programme(frames, from, 1), programme(frames, from, 2)};
  for (auto _ : state) benchmark::DoNotOptimize(plenvor::assets::resample(in, from, to));
  per_frame(state, frames);
}
void resample_44k_to_48k(benchmark::State& s) { resample_stereo(s, 44100.0, 48000.0); }
void resample_48k_to_44k(benchmark::State& s) { resample_stereo(s, 48000.0, 44100.0); }

// The names are fixed, so a later run reuses the same paths; benchmarks needing separate files
// must pass different names.
std::string scratch(const char* name) {
  return (std::filesystem::temp_directory_path() / ("plenvor_bench_" + std::string(name))).string();
}

void decode_file(benchmark::State& state, const std::string& path, size_t frames) {
  // `frames` must match what the caller wrote to `path`, since the counter doesn't look at the
  // decoded length.
  for (auto _ : state) benchmark::DoNotOptimize(plenvor::assets::decode(path));
  per_frame(state, frames);
}

void decode_wav24(benchmark::State& state) {
  const size_t frames = 48000 * SECONDS;
  const std::string path = scratch("decode.wav");
  const Channels in = {programme(frames, 48000.0, 3), programme(frames, 48000.0, 4)};
  if (!plenvor::assets::write_wav(path, in, 24, 48000.0)) return state.SkipWithError("cannot write the WAV");
  decode_file(state, path, frames);
}

void decode_flac(benchmark::State& state) {
  const size_t frames = 48000 * SECONDS;
  const std::string wav = scratch("flac_source.wav"), flac = scratch("decode.flac");
  const Channels in = {programme(frames, 48000.0, 5), programme(frames, 48000.0, 6)};
  if (!plenvor::assets::write_wav(wav, in, 24, 48000.0)) return state.SkipWithError("cannot write the WAV");
  // -f lets flac replace the output of an earlier run; without it the tool refuses and the
  // benchmark would be skipped. The quotes keep a temporary path with spaces in one argument.
  const std::string command = "flac -s -f -o '" + flac + "' '" + wav + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return state.SkipWithError("the flac tool is missing");
  decode_file(state, flac, frames);
}

void write_wav(benchmark::State& state, uint16_t bits) {
  const size_t frames = 48000 * SECONDS;
  const std::string path = scratch("write.wav");
  const Channels in = {programme(frames, 48000.0, 7), programme(frames, 48000.0, 8)};
  for (auto _ : state) benchmark::DoNotOptimize(plenvor::assets::write_wav(path, in, bits, 48000.0));
  per_frame(state, frames);
}
void write_wav_16(benchmark::State& s) { write_wav(s, 16); }
void write_wav_24(benchmark::State& s) { write_wav(s, 24); }

void onsets_48k(benchmark::State& state) {
  const auto x = programme(48000 * SECONDS, 48000.0, 9);
  for (auto _ : state) benchmark::DoNotOptimize(plenvor::analysis::onsets(x, 48000.0f, 1.0f).ok());
  per_frame(state, x.size());
}

void pitch_track_48k(benchmark::State& state) {
  // Two seconds instead of SECONDS; dividing by x.size(), here 96000, keeps the counter comparable
  // with the longer runs.
  const auto x = programme(48000 * 2, 48000.0, 10);
  for (auto _ : state) benchmark::DoNotOptimize(plenvor::analysis::pitch_track(x, 48000.0f).ok());
  per_frame(state, x.size());
}

BENCHMARK(resample_44k_to_48k)->Unit(benchmark::kMillisecond);
BENCHMARK(resample_48k_to_44k)->Unit(benchmark::kMillisecond);
BENCHMARK(decode_wav24)->Unit(benchmark::kMillisecond);
BENCHMARK(decode_flac)->Unit(benchmark::kMillisecond);
BENCHMARK(write_wav_16)->Unit(benchmark::kMillisecond);
BENCHMARK(write_wav_24)->Unit(benchmark::kMillisecond);
BENCHMARK(onsets_48k)->Unit(benchmark::kMillisecond);
BENCHMARK(pitch_track_48k)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
