// The multi-sampled player: 64 sustained voices of a looped instrument with 1 layer x 1 output
// and with 2 crossfaded layers x 2 outputs ("s/voice-frame": the time per frame of one voice),
// the idle player holding an instrument, and loading an instrument folder of 24-bit stereo WAV
// files from a warm page cache (seconds per GB of WAV).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/wav_writer.h"
#include "dsp/sampled/cache.h"
#include "dsp/sampled/player.h"

namespace {

namespace fs = std::filesystem;
namespace sampled = plenvor::dsp::sampled;

// Frames in one process call. player() passes it to prepare and run() sizes its buffers with it,
// so a change here keeps the two in step, and the per-frame counters follow.
constexpr size_t BLOCK = 256;
constexpr size_t FRAMES = 96000;  // 2 s at 48 kHz
constexpr size_t LOAD_FILES = 48;

// The process id in the name keeps two runs at the same time out of each other's folders. The path
// is built on the first call and stays the same for the rest of the run.
const fs::path& root() {
  static const fs::path dir = fs::temp_directory_path() / ("plenvor_bench_sampled_" + std::to_string(getpid()));
  return dir;
}

// Puts the same sine, peak 0.3, in each channel as 24-bit samples at 48 kHz.
void write_tone(const fs::path& file, double hz, size_t channels) {
  std::vector<std::vector<float>> ch(channels, std::vector<float>(FRAMES));
  for (size_t c = 0; c < channels; ++c)
    for (size_t f = 0; f < FRAMES; ++f) ch[c][f] = 0.3f * static_cast<float>(std::sin(2.0 * M_PI * hz * double(f) / 48000.0));
  (void)plenvor::assets::write_wav(file.string(), ch, 24, 48000.0);
}

// An instrument of one zone over every key; `layers` velocity layers, `outputs` outputs, looped
// stereo samples. Made once per shape and run.
fs::path instrument(size_t layers, size_t outputs) {
  const fs::path dir = root() / ("i" + std::to_string(layers) + "x" + std::to_string(outputs));
  // The manifest is written after the samples, so finding it means this shape was already built
  // earlier in the run and can be reused.
  if (fs::exists(dir / "instrument.json")) return dir;
  fs::create_directories(dir);
  std::string outs, layer_list;
  for (size_t o = 0; o < outputs; ++o) outs += std::string(o ? "," : "") + "\"o" + std::to_string(o) + "\"";
  for (size_t l = 0; l < layers; ++l) {
    std::string files;
    for (size_t o = 0; o < outputs; ++o) {
      const std::string name = "l" + std::to_string(l) + "o" + std::to_string(o) + ".wav";
      // Each layer and output gets its own pitch: with 2 x 2, layer 1 output 1 is 220 * 2 + 10 =
      // 450 Hz.
      write_tone(dir / name, 220.0 * double(l + 1) + 10.0 * double(o), 2);
      files += std::string(o ? "," : "") + "\"o" + std::to_string(o) + "\": \"" + name + "\"";
    }
    // One layer takes velocities 1 to 127; two split them into 1 to 64 and 65 to 127. The split is
    // written for at most two layers: a third would repeat the range of the second.
    const int lo = layers == 1 ? 1 : (l == 0 ? 1 : 65), hi = layers == 1 ? 127 : (l == 0 ? 64 : 127);
    // The loop runs from 0.1 s to 1.9 s of the 2 s sample, so a held note keeps sounding however
    // long the benchmark runs.
    layer_list += std::string(l ? "," : "") + "{\"vel\": [" + std::to_string(lo) + ", " + std::to_string(hi) +
                  "], \"rr\": [{\"files\": {" + files + "}, \"loop_frames\": [4800, 91200]}]}";
  }
  // The stream is a temporary, closed at the end of this statement, so the manifest is complete on
  // disk before the path is returned.
  std::ofstream(dir / "instrument.json") << "{\"outputs\": [" + outs +
                                                "], \"articulations\": [{\"id\": \"s\", \"kind\": \"sustain\", \"zones\": "
                                                "[{\"root\": 60, \"keys\": [0, 127], \"layers\": [" +
                                                layer_list + "]}]}]}";
  return dir;
}

// Returns a player that has been prepared, set up and given its instrument folder through an
// encoded state. The wait, up to 60 s, keeps loading out of the timed loop and ahead of the first
// notes.
std::unique_ptr<sampled::player::Sampler> player(const fs::path& dir, double blend) {
  auto p = std::make_unique<sampled::player::Sampler>();
  p->prepare(48000.0f, BLOCK);
  p->set_params({{"blend", blend}});
  p->set_state(sampled::State::encode(sampled::State{dir.string(), std::nullopt, std::nullopt}));
  p->wait_loaded(std::chrono::seconds(60));
  return p;
}

// Starts the voices in one untimed block, lets them settle, then times blocks in which they are
// only sustained. Notes go up from key 30, so 64 voices use keys 30 to 93; more than 98 would
// leave the MIDI range.
void run(benchmark::State& state, sampled::player::Sampler& p, size_t voices, uint8_t velocity) {
  std::vector<float> l(BLOCK), r(BLOCK);
  std::vector<plenvor::dsp::MidiEvent> notes;
  for (size_t v = 0; v < voices; ++v)
    notes.push_back(plenvor::dsp::MidiEvent{0, {0x90, static_cast<uint8_t>(30 + v), velocity}, 3});
  plenvor::dsp::ProcessCtx ctx;
  ctx.midi = notes;
  p.process(l, r, ctx);
  // Without this the same note-ons would be sent again in every block. No note-off follows, so the
  // notes stay held.
  ctx.midi = {};
  // Voices beyond the 60th fade one earlier voice each as they start (a few are kept free).
  for (int i = 0; i < 8; ++i) p.process(l, r, ctx);
  // Read after the settling blocks, because the player may hold fewer voices than were asked for,
  // and the cost is divided by those that sound.
  const auto active = static_cast<size_t>(p.tap()->meter(sampled::player::TAP_VOICES));
  for (auto _ : state) {
    p.process(l, r, ctx);
    benchmark::DoNotOptimize(l.data());
  }
  // Voice-frames per iteration. With 60 voices this is 256 * 60 = 15360, so a block that takes
  // 153.6 us shows as 10 ns. The idle player has no voices and counts as one, which gives plain
  // time per frame.
  const double per = double(BLOCK) * double(std::max<size_t>(active, 1));
  state.counters[voices ? "s/voice-frame" : "s/frame"] =
      benchmark::Counter(per, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["voices"] = double(active);
}

void sampled_64_voices_1_layer_1_output(benchmark::State& state) {
  auto p = player(instrument(1, 1), 0.0);
  run(state, *p, 64, 100);
}

void sampled_64_voices_2_layers_2_outputs(benchmark::State& state) {
  // Velocity 64 on layers 1..64 and 65..127 crossfades both; blend 0.5 plays both outputs.
  auto p = player(instrument(2, 2), 0.5);
  run(state, *p, 64, 64);
}

// With no notes sent, the velocity has no effect; what is timed is a loaded player with nothing to
// play.
void sampled_idle(benchmark::State& state) {
  auto p = player(instrument(1, 1), 0.0);
  run(state, *p, 0, 100);
}

// All files are alternatives ("rr") of a single velocity layer in one zone, so the manifest stays
// small and sample reading dominates.
void sampled_load_per_gb(benchmark::State& state) {
  const fs::path dir = root() / "load";
  uint64_t wav_bytes = 0;
  if (!fs::exists(dir / "instrument.json")) {
    fs::create_directories(dir);
    std::string rrs;
    for (size_t i = 0; i < LOAD_FILES; ++i) {
      const std::string name = "s" + std::to_string(i) + ".wav";
      write_tone(dir / name, 100.0 + double(i), 2);
      rrs += std::string(i ? "," : "") + "{\"files\": {\"main\": \"" + name + "\"}}";
    }
    std::ofstream(dir / "instrument.json") << "{\"articulations\": [{\"id\": \"s\", \"kind\": \"sustain\", \"zones\": "
                                              "[{\"root\": 60, \"layers\": [{\"vel\": [1, 127], \"rr\": [" + rrs + "]}]}]}]}";
  }
  // Counted from the folder, not while writing, so the total is also right when the benchmark is
  // entered again and the files already exist.
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".wav") wav_bytes += fs::file_size(e.path());
  const auto manifest = sampled::Manifest::read(dir);
  for (auto _ : state) {
    // The instrument is destroyed at the end of each pass, so freeing its memory is part of the
    // measured time; reading the manifest is not.
    const sampled::Inst inst = sampled::load::load(1, dir, *manifest, nullptr, 48000.0);
    benchmark::DoNotOptimize(inst.arts.data());
  }
  // Scales the time of one load to a gigabyte: 0.1 s for about 0.0276 GB reads as roughly 3.6 s.
  state.counters["s/GB"] = benchmark::Counter(double(wav_bytes) / 1e9, benchmark::Counter::kIsIterationInvariantRate |
                                                                         benchmark::Counter::kInvert);
}

struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    fs::remove_all(root(), ec);
  }
} cleanup;

}  // namespace

BENCHMARK(sampled_64_voices_1_layer_1_output);
BENCHMARK(sampled_64_voices_2_layers_2_outputs);
BENCHMARK(sampled_idle);
// Wall-clock time is used because the CPU time of the calling thread would leave out waits for
// files or for other threads. Three passes are fixed, as each one loads the whole folder.
BENCHMARK(sampled_load_per_gb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
