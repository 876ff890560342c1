// Hostile kits, pack indexes and kit folders: how long each takes to end in its message. Run one
// case at a time under `/usr/bin/time -v` for its peak memory, e.g.
//   bench_hostile_inputs --benchmark_filter=manifest_of_a_million_pads
// The new-instance rows give a new drum-kit instance's starting state with a kits folder that
// holds one good kit, and one good and one hostile kit: the hostile kit's share of every new
// instance after the first (whose cost is the "first_ms" counter).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dsp/tonnell/kit/cache.h"
#include "dsp/tonnell/kit/manifest.h"
#include "dsp/tonnell/library/flac.h"
#include "dsp/tonnell/library/index.h"
#include "dsp/tonnell/mod/resolve.h"

namespace {

namespace fs = std::filesystem;
namespace kit = plenvor::dsp::tonnell::kit;
namespace library = plenvor::dsp::tonnell::library;
using namespace std::chrono_literals;

// The run's scratch folder, removed at exit.
struct Scratch {
  fs::path base = fs::temp_directory_path() / ("plenvor_bench_hostile_" + std::to_string(getpid()));
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(base, ec);
  }
} SCRATCH;

fs::path scratch(const std::string& name) {
  const fs::path dir = SCRATCH.base / name;
  fs::create_directories(dir);
  return dir;
}

// A text of `head`, then `item` repeated up to `bytes`, then `tail`.
std::string repeated(std::string head, const std::string& item, size_t bytes, const std::string& tail) {
  head += item;
  while (head.size() + item.size() + tail.size() + 1 < bytes) head += "," + item;
  return head + tail;
}

// A kit.json of about a million pads in their shortest form, just under the manifest limit.
std::string million_pads() { return repeated(R"({"pads": [)", "[1]", kit::MAX_MANIFEST_BYTES, "]}"); }

void manifest_of_a_million_pads(benchmark::State& state) {
  const fs::path dir = scratch("pads");
  std::ofstream(dir / "kit.json") << million_pads();
  for (auto _ : state) benchmark::DoNotOptimize(kit::Manifest::read(dir));
}
BENCHMARK(manifest_of_a_million_pads)->Unit(benchmark::kMillisecond);

// Two million values under a key no kit defines.
void manifest_of_two_million_unknown_values(benchmark::State& state) {
  const fs::path dir = scratch("junk");
  std::ofstream(dir / "kit.json") << repeated(R"({"junk": [)", "0", kit::MAX_MANIFEST_BYTES, "]}");
  for (auto _ : state) benchmark::DoNotOptimize(kit::Manifest::read(dir));
}
BENCHMARK(manifest_of_two_million_unknown_values)->Unit(benchmark::kMillisecond);

// A 42 MB pack index (about 500,000 packs), as read from the cache file, and parsed whole.
void pack_index_of_42_mb(benchmark::State& state) {
  const fs::path root = scratch("index");
  const std::string packs = repeated(
      "[", R"({"id":"pack","name":"Pack","category":"acoustic","tags":["a"],"bytes":1000})", 42'000'000, "]");
  std::ofstream(root / ".packs-index.json") << "[\"file:///x/\"," << packs << "]";
  for (auto _ : state) {
    benchmark::DoNotOptimize(library::cached_index(root));
    benchmark::DoNotOptimize(library::parse_packs(packs));
  }
}
BENCHMARK(pack_index_of_42_mb)->Unit(benchmark::kMillisecond);

// A kit of one 10 kB FLAC file whose header declares 2^28 stereo frames (1 GB decoded).
void kit_declaring_a_gigabyte(benchmark::State& state) {
  const fs::path dir = scratch("liar");
  (void)library::write_flac24(dir / "big.flac",
                              {std::vector<float>(4800, 0.1f), std::vector<float>(4800, -0.1f)}, 48000);
  {
    std::fstream f(dir / "big.flac", std::ios::in | std::ios::out | std::ios::binary);
    char bytes[26];
    f.read(bytes, 26);
    const uint64_t total = uint64_t{1} << 28;
    bytes[21] = static_cast<char>((bytes[21] & 0xF0) | ((total >> 32) & 0x0F));
    for (int i = 0; i < 4; ++i) bytes[22 + i] = static_cast<char>((total >> (24 - 8 * i)) & 0xFF);
    f.seekp(0);
    f.write(bytes, 26);
  }
  std::ofstream(dir / "kit.json")
      << R"({"pads": [{"note": 36, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "big.flac"}}]}]}]})";
  double rate = 48000.0;
  for (auto _ : state) {
    const kit::LoadSpec spec{dir, {}, {}, rate++};  // another rate is another request
    kit::request(spec);
    const kit::Status s = kit::wait(spec.key(), 30s);
    if (!std::holds_alternative<kit::Failed>(s)) state.SkipWithError("the kit was not refused");
  }
}
BENCHMARK(kit_declaring_a_gigabyte)->Unit(benchmark::kMillisecond);

// A new instance's starting state with a good kit, and with a hostile one beside it.
void new_instance_state(benchmark::State& state) {
  const fs::path root = scratch(state.range(0) ? "root_hostile" : "root_plain");
  fs::create_directories(root / "good");
  std::ofstream(root / "good" / "kit.json") << R"({"name": "Good", "category": "acoustic"})";
  if (state.range(0)) {
    fs::create_directories(root / "hostile");
    std::ofstream(root / "hostile" / "kit.json") << million_pads();
  }
  ::setenv("PLENVOR_KITS_DIR", root.c_str(), 1);
  const auto t0 = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(plenvor::dsp::tonnell::default_state());
  state.counters["first_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  for (auto _ : state) benchmark::DoNotOptimize(plenvor::dsp::tonnell::default_state());
}
BENCHMARK(new_instance_state)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
