// The amp rig effect playing captures and learned networks, stereo blocks of 256 frames with
// identical sides: generated captures of three sizes at 48 kHz (their own rate) and at 44.1 kHz
// (behind the bridges), a learned tcn, the bridge alone, and the main-thread costs of a new
// capture: the load command (read, parse, build, calibrate) and the calibration performance.
// ns/frame is shown as "s/frame".
#include <cstring>
#include <fstream>
#include <sstream>

#include "base64/base64.h"
#include "bench/processor_bench.h"
#include "commands/dispatch.h"
#include "dsp/params.h"
#include "dsp/tovrin/excite/excite.h"
#include "dsp/tovrin/rig/tovrin.h"
#include "dsp/tovrin/voicing.h"
#include "tovrin/nam/capture.h"
#include "tovrin/neural/infer/bridge.h"

namespace {

using namespace plenvor::bench;
using namespace plenvor::tovrin;

const char* const SIZES[] = {"nano", "feather", "standard"};

std::string capture_path(int64_t size) { return std::string(PLENVOR_TEST_DATA) + "/nam/" + SIZES[size] + ".nam"; }

// The capture in the "linear" rig, as a load builds it (without the calibration's level).
Rig capture_rig(int64_t size) {
  std::ifstream in(capture_path(size));
  std::stringstream text;
  text << in.rdbuf();
  Rig r = starter(Instrument::guitar, "clean");
  r.voicing = "linear";
  r.tight_hz = 15.0;
  r.nam = nam::Capture::parse(text.str(), capture_path(size)).value();
  return r;
}

void play(benchmark::State& state, const Rig& r, float rate, std::string label) {
  state.SetLabel(label);
  rig::Tovrin p;
  p.set_state(rig_text(r));
  p.prepare(rate, 1024);
  p.set_params({});
  const auto in = noise(1, rate);
  run_blocks(state, p, in, in, BLOCK);
}

void capture_48k(benchmark::State& s) { play(s, capture_rig(s.range(0)), 48000.0f, SIZES[s.range(0)]); }
void capture_44k1_bridged(benchmark::State& s) { play(s, capture_rig(s.range(0)), 44100.0f, SIZES[s.range(0)]); }

// A learned tcn of width 16, kernel 3, dilations 1 .. 512, solo.
void learned_tcn_48k(benchmark::State& s) {
  Rig r = starter(Instrument::guitar, "crunch");
  neural::Learned l;
  l.arch = {neural::net::Kind::tcn, 1, 16, 3, {1, 2, 4, 8, 16, 32, 64, 128, 256, 512}};
  l.in_gain = {1.0f};
  l.cab_taps = 1024;
  std::vector<uint8_t> bytes(4 * (l.arch.network_count() + l.cab_taps));
  std::vector<float> w(bytes.size() / 4);
  for (size_t i = 0; i < w.size(); ++i) w[i] = 0.02f * static_cast<float>(static_cast<int>(i % 11) - 5);
  std::memcpy(bytes.data(), w.data(), bytes.size());
  l.weights = plenvor::base64::encode_unpadded(bytes);
  l.solo = true;
  r.learned = l;
  play(s, r, 48000.0f, "tcn 16 x 10");
}

// One bridge, host 44.1 kHz to 48 kHz and back, an identity network.
void bridge_44k1(benchmark::State& state) {
  neural::infer::Bridge b(44100.0, 48000.0);
  const auto in = noise(1, 44100.0f);
  size_t i = 0;
  float sink = 0.0f;
  for (auto _ : state) {
    for (size_t k = 0; k < BLOCK; ++k) sink += b.process(in[i * BLOCK + k], [](float v) { return v; });
    i = (i + 1) % BLOCKS;
  }
  benchmark::DoNotOptimize(sink);
  const double frames = double(state.iterations()) * double(BLOCK);
  state.counters["s/frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// "tovrin_load" of a capture file, on the calling (main) thread.
void tovrin_load(benchmark::State& state) {
  state.SetLabel(SIZES[state.range(0)]);
  const plenvor::json::Value args{{"file", capture_path(state.range(0))}};
  for (auto _ : state) {
    plenvor::model::Plugin p;
    p.kind = "tovrin";
    p.params = plenvor::dsp::default_params("tovrin");
    benchmark::DoNotOptimize(plenvor::commands::plugin_command("tovrin_load", args, p));
  }
}

void calibration_performance(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(excite::built_in(Instrument::guitar, std::nullopt, 48000.0f));
}

BENCHMARK(capture_48k)->DenseRange(0, 2);
BENCHMARK(capture_44k1_bridged)->DenseRange(0, 2);
BENCHMARK(learned_tcn_48k);
BENCHMARK(bridge_44k1);
BENCHMARK(tovrin_load)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(calibration_performance)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
