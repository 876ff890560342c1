// The drum-kit sampler at 48 kHz in blocks of 256: 64 voices (the most that sound unfaded at
// polyphony 64) on 64 pads of stereo samples on 8 mics, each pad starting at its own place in its
// files, with the figure per voice; one voice; and a loaded kit with nothing playing.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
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
constexpr size_t MICS = 8;
constexpr size_t FRAMES = 4 * 48000;
constexpr size_t BLOCK = 256;

// A kit of PADS pads with one stereo 4 s file per mic (made once per run, removed at exit).
const fs::path& kit_folder() {
  static const fs::path dir = fs::temp_directory_path() / ("plenvor_bench_tonnell_" + std::to_string(getpid()));
  static bool made = false;
  if (!made) {
    made = true;
    fs::create_directories(dir);
    std::string mics, pads;
    for (size_t m = 0; m < MICS; ++m) mics += std::string(m ? "," : "") + "\"m" + std::to_string(m) + "\"";
    for (size_t p = 0; p < FILE_SETS; ++p)
      for (size_t m = 0; m < MICS; ++m) {
        std::vector<std::vector<float>> ch(2, std::vector<float>(FRAMES));
        for (size_t c = 0; c < 2; ++c)
          for (size_t f = 0; f < FRAMES; ++f)
            ch[c][f] = 0.3f * std::sin(float(f) * 0.003f * float(p + m + c + 1)) * std::exp(-float(f) / 96000.0f);
        const std::string name = "p" + std::to_string(p) + "m" + std::to_string(m) + ".wav";
        (void)plenvor::assets::write_wav((dir / name).string(), ch, 24, 48000.0);
      }
    for (size_t p = 0; p < PADS; ++p) {
      std::string files;
      for (size_t m = 0; m < MICS; ++m)
        files += std::string(m ? "," : "") + "\"m" + std::to_string(m) + "\": \"p" + std::to_string(p % FILE_SETS) + "m" +
                 std::to_string(m) + ".wav\"";
      pads += std::string(p ? "," : "") + "{\"note\": " + std::to_string(36 + p) +
              ", \"layers\": [{\"vel\": [1, 127], \"rr\": [{\"files\": {" + files + "}}]}]}";
    }
    std::ofstream(dir / "kit.json") << "{\"mics\": [" + mics + "], \"pads\": [" + pads + "]}";
    std::atexit([] { fs::remove_all(kit_folder()); });
  }
  return dir;
}

std::unique_ptr<Tonnell> loaded() {
  auto p = std::make_unique<Tonnell>();
  p->prepare(48000.0f, BLOCK);
  auto params = plenvor::dsp::default_params("tonnell");
  params["polyphony"] = 64;
  p->set_params(params);
  // Each pad starts 7 ms further into its files, so voices sharing files read apart.
  std::string pads;
  for (size_t i = 0; i < PADS; ++i)
    pads += std::string(i ? "," : "") + "\"" + std::to_string(36 + i) + "\": {\"start_ms\": " + std::to_string(7 * i) + "}";
  p->set_state("{\"kit\": \"" + kit_folder().string() + "\", \"pads\": {" + pads + "}}");
  p->wait_loaded(std::chrono::seconds(120));
  return p;
}

// `voices` hits on as many pads at the start, struck again every 2.5 s so that every voice keeps
// sounding.
void sampler_voices(benchmark::State& state) {
  const auto voices = static_cast<size_t>(state.range(0));
  auto p = loaded();
  std::vector<MidiEvent> hits;
  for (size_t v = 0; v < voices; ++v) hits.push_back({0, {0x90, static_cast<uint8_t>(36 + v), 100}, 3});
  const std::vector<float> silence(BLOCK * 480, 0.0f);
  plenvor::bench::run_blocks(state, *p, silence, silence, BLOCK, [&](size_t at, plenvor::dsp::ProcessCtx& ctx) {
    ctx.midi = at == 0 ? std::span<const MidiEvent>(hits) : std::span<const MidiEvent>();
  });
  state.counters["voices"] = double(voices);
  state.counters["s/voice/frame"] = benchmark::Counter(double(state.iterations()) * double(BLOCK) * double(voices),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void sampler_idle(benchmark::State& state) {
  auto p = loaded();
  const std::vector<float> silence(BLOCK * 16, 0.0f);
  plenvor::bench::run_blocks(state, *p, silence, silence, BLOCK);
}

}  // namespace

BENCHMARK(sampler_voices)->Arg(1)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(sampler_idle)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
