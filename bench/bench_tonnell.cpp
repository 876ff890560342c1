// The drum-kit sampler at 48 kHz in blocks of 256: 64 voices (the most that sound unfaded at
// polyphony 64) on 64 pads of stereo samples on 8 mics, each pad starting at its own place in its
// files, with the figure per voice; one voice; and a loaded kit with nothing playing. Then 64 voices
// on a kit of one mono mic in blocks of 16, where the work done once per voice and call weighs most.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "assets/wav_writer.h"
#include "bench/block_run.h"
#include "dsp/tonnell/sampler/sampler.h"

namespace {

namespace fs = std::filesystem;
using plenvor::dsp::MidiEvent;
using plenvor::dsp::tonnell::sampler::Tonnell;

constexpr size_t FILE_SETS = 8;  // pads share these sets of mic files in turn
constexpr size_t PADS = 64;
constexpr size_t FRAMES = 4 * 48000;

// A kit's shape: how many mics, and how many channels each file has.
struct Shape {
  size_t mics, channels;
};
constexpr Shape EIGHT_STEREO{8, 2}, ONE_MONO{1, 1};

// A kit of PADS pads with one 4 s file per mic (made once per run and shape, removed at exit).
const fs::path& kit_folder(Shape shape) {
  static const fs::path root = fs::temp_directory_path() / ("plenvor_bench_tonnell_" + std::to_string(getpid()));
  static std::map<size_t, fs::path> made;
  const size_t key = shape.mics * 16 + shape.channels;
  if (const auto it = made.find(key); it != made.end()) return it->second;
  if (made.empty()) std::atexit([] { fs::remove_all(root); });
  const fs::path dir = root / (std::to_string(shape.mics) + "x" + std::to_string(shape.channels));
  fs::create_directories(dir);
  std::string mics, pads;
  for (size_t m = 0; m < shape.mics; ++m) mics += std::string(m ? "," : "") + "\"m" + std::to_string(m) + "\"";
  for (size_t p = 0; p < FILE_SETS; ++p)
    for (size_t m = 0; m < shape.mics; ++m) {
      std::vector<std::vector<float>> ch(shape.channels, std::vector<float>(FRAMES));
      for (size_t c = 0; c < shape.channels; ++c)
        for (size_t f = 0; f < FRAMES; ++f)
          ch[c][f] = 0.3f * std::sin(float(f) * 0.003f * float(p + m + c + 1)) * std::exp(-float(f) / 96000.0f);
      const std::string name = "p" + std::to_string(p) + "m" + std::to_string(m) + ".wav";
      (void)plenvor::assets::write_wav((dir / name).string(), ch, 24, 48000.0);
    }
  for (size_t p = 0; p < PADS; ++p) {
    std::string files;
    for (size_t m = 0; m < shape.mics; ++m)
      files += std::string(m ? "," : "") + "\"m" + std::to_string(m) + "\": \"p" + std::to_string(p % FILE_SETS) + "m" +
               std::to_string(m) + ".wav\"";
    pads += std::string(p ? "," : "") + "{\"note\": " + std::to_string(36 + p) +
            ", \"layers\": [{\"vel\": [1, 127], \"rr\": [{\"files\": {" + files + "}}]}]}";
  }
  std::ofstream(dir / "kit.json") << "{\"mics\": [" + mics + "], \"pads\": [" + pads + "]}";
  return made.emplace(key, dir).first->second;
}

std::unique_ptr<Tonnell> loaded(Shape shape, size_t block) {
  auto p = std::make_unique<Tonnell>();
  p->prepare(48000.0f, block);
  auto params = plenvor::dsp::default_params("tonnell");
  params["polyphony"] = 64;
  p->set_params(params);
  // Each pad starts 7 ms further into its files, so voices sharing files read apart.
  std::string pads;
  for (size_t i = 0; i < PADS; ++i)
    pads += std::string(i ? "," : "") + "\"" + std::to_string(36 + i) + "\": {\"start_ms\": " + std::to_string(7 * i) + "}";
  p->set_state("{\"kit\": \"" + kit_folder(shape).string() + "\", \"pads\": {" + pads + "}}");
  p->wait_loaded(std::chrono::seconds(120));
  return p;
}

// `voices` hits on as many pads at the start, struck again every 2.56 s so that every voice keeps
// sounding.
void play_voices(benchmark::State& state, Shape shape, size_t voices, size_t block) {
  auto p = loaded(shape, block);
  std::vector<MidiEvent> hits;
  for (size_t v = 0; v < voices; ++v) hits.push_back({0, {0x90, static_cast<uint8_t>(36 + v), 100}, 3});
  const std::vector<float> silence(256 * 480, 0.0f);
  plenvor::bench::run_blocks(state, *p, silence, silence, block, [&](size_t at, plenvor::dsp::ProcessCtx& ctx) {
    ctx.midi = at == 0 ? std::span<const MidiEvent>(hits) : std::span<const MidiEvent>();
  });
  state.counters["voices"] = double(voices);
  state.counters["s/voice/frame"] = benchmark::Counter(double(state.iterations()) * double(block) * double(voices),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void sampler_voices(benchmark::State& state) {
  play_voices(state, EIGHT_STEREO, static_cast<size_t>(state.range(0)), 256);
}

void sampler_one_mic_block16(benchmark::State& state) { play_voices(state, ONE_MONO, PADS, 16); }

void sampler_idle(benchmark::State& state) {
  auto p = loaded(EIGHT_STEREO, 256);
  const std::vector<float> silence(256 * 16, 0.0f);
  plenvor::bench::run_blocks(state, *p, silence, silence, 256);
}

}  // namespace

BENCHMARK(sampler_voices)->Arg(1)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(sampler_idle)->Unit(benchmark::kMicrosecond);
BENCHMARK(sampler_one_mic_block16)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
