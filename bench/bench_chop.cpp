// The slicer: ns per stereo frame at 48 kHz, block 256, with 16 voices looping slices of a stereo
// recording (every effect off, and every effect on), and with 16 keys each playing one cut at its
// own pitch (every voice resampling at a different increment); the waveform overview of a 120 s recording;
// and the "chop" command cutting 120 s of audio by notes, end to end. Files go to a temporary
// folder that is removed afterwards.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/wav_writer.h"
#include "bench/block_run.h"
#include "commands/chop.h"
#include "dsp/chop/chop.h"
#include "dsp/chop/state.h"

namespace {

namespace fs = std::filesystem;
using namespace plenvor::dsp;

constexpr size_t BLOCK = 256;
constexpr double RATE = 48000.0;

// A folder of its own for the run, removed when the program ends.
struct Folder {
  fs::path path = fs::temp_directory_path() / ("plenvor-bench-chop-" + std::to_string(::getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};
Folder& folder() {
  static Folder f;
  return f;
}

// `seconds` of a sung-like line: a tone that steps through a scale every half second, with a
// little noise, in stereo.
std::string recording(double seconds) {
  const std::string path = (folder().path / ("line" + std::to_string(int(seconds)) + ".wav")).string();
  if (fs::exists(path)) return path;
  const auto n = static_cast<size_t>(seconds * RATE);
  std::vector<std::vector<float>> ch(2, std::vector<float>(n));
  double phase = 0.0;
  uint32_t seed = 1;
  for (size_t i = 0; i < n; ++i) {
    const int step = static_cast<int>(i / 24000) % 8;
    const double hz = 220.0 * std::exp2((step * 2 - (step > 2)) / 12.0);
    const double envelope = std::min(1.0, double(i % 24000) / 480.0) * (i % 24000 < 20000 ? 1.0 : 0.05);
    phase += hz / RATE;
    seed = seed * 1664525u + 1013904223u;
    const float noise = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.02f;
    ch[0][i] = static_cast<float>(0.5 * envelope * std::sin(2.0 * M_PI * phase)) + noise;
    ch[1][i] = ch[0][i] * 0.9f - noise;
  }
  (void)plenvor::assets::write_wav(path, ch, 32, RATE);
  return path;
}

// 16 held keys: the pads from C2 (each its own slice, as recorded), or with `keymap` 2 the keys
// from E3 up, each playing the selected cut at its own pitch.
void voices(benchmark::State& state, const ParamMap& params) {
  const std::string path = recording(20);
  (void)chop::load_source(path);
  chop::State st;
  st.source = path;
  for (int i = 0; i < 16; ++i) st.slices.push_back(chop::Slice::of(1.0 * i, 1.0 * i + 0.9, 57.0f + float(i % 5)));
  chop::Chop c;
  c.prepare(48000.0f, BLOCK);
  c.set_state(*chop::State::encode(st));
  c.set_params(params);
  const bool keys = params.count("keymap") && params.at("keymap") == 2.0;
  std::vector<MidiEvent> notes;
  for (uint8_t k = 0; k < 16; ++k) notes.push_back({0, {0x90, static_cast<uint8_t>((keys ? 52 : 36) + k), 100}, 3});
  std::vector<float> l(BLOCK), r(BLOCK);
  ProcessCtx held;
  held.midi = notes;
  c.process(l, r, held);  // the pads stay held, looping, through every timed block
  const std::vector<float> silence(BLOCK, 0.0f);
  plenvor::bench::run_blocks(state, c, silence, silence, BLOCK);
  state.counters["ns_per_frame_per_voice"] = benchmark::Counter(static_cast<double>(state.iterations() * BLOCK * 16),
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const ParamMap OFF = {{"keymap", 1}, {"play", 2}, {"comp", 0.0}};
void BM_Chop16VoicesEffectsOff(benchmark::State& s) { voices(s, OFF); }
// Raw pitch (no pitch_lock): key 60 plays the cut as recorded, every other key resamples it.
void BM_Chop16KeysEffectsOff(benchmark::State& s) { voices(s, {{"keymap", 2}, {"play", 2}, {"pitch_lock", 0}}); }
void BM_Chop16VoicesEffectsAtFloor(benchmark::State& s) {
  voices(s, {{"keymap", 1}, {"play", 2}, {"comp", 0.001}, {"squash", 0.001}, {"delay", 0.001}, {"reverb", 0.001},
             {"drive", 0.001}, {"crush", 0.001}});
}
void BM_Chop16VoicesEveryEffect(benchmark::State& s) {
  voices(s, {{"keymap", 1}, {"play", 2}, {"filter", 1}, {"wobble", 0.5}, {"drive", 0.5}, {"crush", 0.3},
             {"squash", 0.5}, {"comp", 0.5}, {"delay", 0.5}, {"reverb", 0.5}});
}

void BM_ChopOverview120s(benchmark::State& state) {
  const std::string path = recording(120);
  (void)chop::load_source(path);
  for (auto _ : state) benchmark::DoNotOptimize(chop::overview(path, 1200));
}

void BM_ChopCommand120s(benchmark::State& state) {
  const std::string path = recording(120);
  setenv("PLENVOR_CHOPS_DIR", (folder().path / "chops").c_str(), 1);
  plenvor::model::Plugin snapshot;
  snapshot.kind = "chop";
  plenvor::json::Value args = {{"source", path}, {"how", "notes"}, {"slices", 48}};
  for (auto _ : state) {
    auto answer = plenvor::commands::chop::plugin_command("chop", args, snapshot);
    if (!std::holds_alternative<plenvor::json::Value>(answer)) state.SkipWithError("chop failed");
  }
}

}  // namespace

BENCHMARK(BM_Chop16VoicesEffectsOff);
BENCHMARK(BM_Chop16KeysEffectsOff);
BENCHMARK(BM_Chop16VoicesEffectsAtFloor);
BENCHMARK(BM_Chop16VoicesEveryEffect);
BENCHMARK(BM_ChopOverview120s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChopCommand120s)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK_MAIN();
