// Kit packs: installing a 300 MB pack from a local packs folder (MB/s, and how far the process's
// peak resident memory rises above the archive's own size), and listing an installed library of 50
// kits of 500 files each. The fixtures are made in a temporary folder at run time and removed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dsp/tonnell/library/install.h"
#include "dsp/tonnell/library/installed.h"

namespace {

namespace fs = std::filesystem;
namespace lib = plenvor::dsp::tonnell::library;

constexpr size_t SAMPLE_FILES = 60;
constexpr size_t SAMPLE_BYTES = size_t{5} << 20;  // 60 x 5 MiB: a 300 MiB pack

long status_kib(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(key)) return std::atol(line.c_str() + key.size());
  return 0;
}

// Noise-like bytes: deflate gains nothing on them, as on most recorded drums.
void write_noise(const fs::path& path, size_t bytes, uint64_t seed) {
  std::vector<uint64_t> words(bytes / 8);
  for (uint64_t& w : words) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    w = seed;
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(words.data()), std::streamsize(bytes));
}

// A folder of its own for each run: the packs index of a base is remembered for the process.
struct Scratch {
  static inline int runs = 0;
  fs::path dir = fs::temp_directory_path() /
                 ("plenvor_bench_packs_" + std::to_string(::getpid()) + "_" + std::to_string(runs++));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
};

void BM_InstallPack300MB(benchmark::State& state) {
  Scratch s;
  const fs::path kit = s.dir / "source" / "big";
  fs::create_directories(kit / "samples");
  std::ofstream(kit / "kit.json") << R"({"name": "Big"})";
  for (size_t i = 0; i < SAMPLE_FILES; ++i) write_noise(kit / "samples" / ("s" + std::to_string(i) + ".wav"), SAMPLE_BYTES, i + 1);
  const std::string make = "/usr/bin/python3 " PLENVOR_SCRIPTS "/make_pack.py '" + kit.string() + "' '" +
                           (s.dir / "packs").string() + "' > /dev/null";
  if (std::system(make.c_str()) != 0) {
    state.SkipWithError("make_pack.py failed");
    return;
  }
  fs::remove_all(s.dir / "source");
  const uint64_t archive = fs::file_size(s.dir / "packs" / "big.zip");
  const std::string base = "file://" + (s.dir / "packs").string() + "/";
  double peak_rise = 0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from the present size
    const long before = status_kib("VmRSS:");
    auto done = lib::install(s.dir / "kits", base, "big");
    if (!done) {
      state.SkipWithError(done.error().message.c_str());
      return;
    }
    peak_rise = std::max(peak_rise, double(status_kib("VmHWM:") - before) * 1024.0);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(archive));
  state.counters["archive_MiB"] = double(archive) / double(1 << 20);
  // The budget: the archive held whole plus at most 64 MiB.
  state.counters["peak_rise_MiB"] = peak_rise / double(1 << 20);
  state.counters["peak_over_archive_MiB"] = (peak_rise - double(archive)) / double(1 << 20);
}
BENCHMARK(BM_InstallPack300MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Installed50KitsOf500Files(benchmark::State& state) {
  Scratch s;
  for (int k = 0; k < 50; ++k) {
    const fs::path kit = s.dir / ("kit" + std::to_string(k));
    fs::create_directories(kit / "samples" / "close");
    std::ofstream(kit / "kit.json") << R"({"name": "Kit )" << k << R"(", "category": "Acoustic"})";
    for (int f = 0; f < 500; ++f) std::ofstream(kit / "samples" / "close" / ("s" + std::to_string(f) + ".wav")) << f;
  }
  size_t listed = 0;
  for (auto _ : state) listed = lib::installed(s.dir).size();
  if (listed != 50) state.SkipWithError("not every kit was listed");
}
BENCHMARK(BM_Installed50KitsOf500Files)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
