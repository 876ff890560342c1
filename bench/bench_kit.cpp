// Drum kits on disk: loading a kit of 24-bit stereo WAV files from a warm page cache (seconds per
// GB of WAV, with the decoder threads the machine offers), loading a second kit that shares every
// file, and answering a request from the kit cache. The first load also reports the growth of the
// process's peak resident memory against the kit's own bytes.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/wav_writer.h"
#include "dsp/tonnell/kit/cache.h"
#include "dsp/tonnell/kit/loading.h"

namespace {

namespace fs = std::filesystem;
namespace kit = plenvor::dsp::tonnell::kit;

constexpr size_t FILES = 48;
constexpr size_t FRAMES = 96000;  // 2 s at 48 kHz

// A kit folder of FILES stereo 24-bit files (made once per run), and the bytes of its WAV files.
const fs::path& kit_folder(uint64_t* wav_bytes = nullptr) {
  static const fs::path dir = fs::temp_directory_path() / ("plenvor_bench_kit_" + std::to_string(getpid()));
  static uint64_t bytes = 0;
  if (bytes == 0) {
    fs::create_directories(dir);
    std::string pads;
    for (size_t i = 0; i < FILES; ++i) {
      std::vector<std::vector<float>> ch(2, std::vector<float>(FRAMES));
      for (size_t c = 0; c < 2; ++c)
        for (size_t f = 0; f < FRAMES; ++f)
          ch[c][f] = 0.5f * std::exp(-float(f) / 20000.0f) * std::sin(float(f) * 0.01f * float(i + c + 1));
      const std::string name = "s" + std::to_string(i) + ".wav";
      (void)plenvor::assets::write_wav((dir / name).string(), ch, 24, 48000.0);
      bytes += fs::file_size(dir / name);
      pads += std::string(i ? "," : "") + "{\"note\": " + std::to_string(i) +
              ", \"layers\": [{\"vel\": [1, 127], \"rr\": [{\"files\": {\"main\": \"" + name + "\"}}]}]}";
    }
    std::ofstream(dir / "kit.json") << "{\"pads\": [" + pads + "]}";
  }
  if (wav_bytes) *wav_bytes = bytes;
  return dir;
}

long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return 0;
}

void kit_load_per_gb(benchmark::State& state) {
  uint64_t wav_bytes = 0;
  const fs::path& dir = kit_folder(&wav_bytes);
  const auto manifest = kit::Manifest::read(dir);
  const long rss_before = status_kib("VmRSS:");
  uint64_t kit_bytes = 0;
  for (auto _ : state) {
    // Nothing is held between iterations, so every file is decoded again.
    const kit::Kit k = kit::load(1, dir, *manifest, {}, nullptr, 48000.0);
    kit_bytes = k.bytes;
    benchmark::DoNotOptimize(k.pads.data());
  }
  state.counters["s/GB"] = benchmark::Counter(double(wav_bytes) / 1e9, benchmark::Counter::kIsIterationInvariantRate |
                                                                         benchmark::Counter::kInvert);
  state.counters["cores"] = double(std::thread::hardware_concurrency());
  state.counters["kit_MB"] = double(kit_bytes) / 1e6;
  state.counters["peak_growth_MB"] = double(status_kib("VmHWM:") - rss_before) / 1e3;
}

void kit_load_fully_shared(benchmark::State& state) {
  const fs::path& dir = kit_folder();
  const auto manifest = kit::Manifest::read(dir);
  const kit::Kit held = kit::load(1, dir, *manifest, {}, nullptr, 48000.0);
  for (auto _ : state) benchmark::DoNotOptimize(kit::load(2, dir, *manifest, {}, nullptr, 48000.0).pads.data());
}

void kit_cache_hit(benchmark::State& state) {
  const kit::LoadSpec spec{kit_folder(), {}, {}, 48000.0};
  kit::request(spec);
  const auto ready = kit::wait(spec.key(), std::chrono::seconds(60));
  for (auto _ : state) benchmark::DoNotOptimize(kit::request(spec));
}

}  // namespace

BENCHMARK(kit_load_per_gb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(kit_load_fully_shared)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(kit_cache_hit)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
