// User kits and the kit library view: saving a kit of 300 sample files as 24-bit FLAC beside the
// flac tool encoding the same files (flac -5 --blocksize=4096), and `tonnell_kits` over 50
// installed kits (ms on the calling thread). Fixtures are made in a temporary folder and removed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/wav_writer.h"
#include "commands/tonnell.h"
#include "dsp/tonnell/library/user_kit.h"
#include "dsp/tonnell/state/state.h"

namespace {

namespace fs = std::filesystem;
namespace lib = plenvor::dsp::tonnell::library;

// Must stay a multiple of three, since make_kit divides it into pads of three files. The pad index
// is also the MIDI note, so 300 gives notes 0 to 99, and more than 384 files would pass note 127.
constexpr size_t KIT_FILES = 300;
constexpr size_t FILE_FRAMES = 24000;  // half a second, stereo, at 48 kHz
constexpr size_t LIBRARY_KITS = 50;

// A temporary folder that lives as long as the object. The destructor removes it on early returns
// too, so declare it before anything that uses its files.
struct Scratch {
  // Together with the process id, this gives each object in a run its own folder, even when a
  // benchmark function is entered more than once.
  static inline int runs = 0;
  fs::path dir = fs::temp_directory_path() /
                 ("plenvor_bench_user_kits_" + std::to_string(::getpid()) + "_" + std::to_string(runs++));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
};

// A drum-like hit: a decaying tone with decaying noise, a little different per file.
std::vector<std::vector<float>> hit(size_t seed) {
  std::vector<std::vector<float>> ch(2, std::vector<float>(FILE_FRAMES));
  // The xorshift below would stay at zero forever from a zero state. Seeds 0 to 299 keep this sum
  // nonzero and below 2^32.
  uint32_t r = 2463534242u + uint32_t(seed) * 7919u;
  for (size_t i = 0; i < FILE_FRAMES; ++i) {
    r ^= r << 13;
    r ^= r >> 17;
    r ^= r << 5;
    const float noise = float(int32_t(r)) / 2147483648.0f;
    // The decay constant runs from 2000 frames (about 42 ms) to 3960 (about 82 ms), repeating
    // every 50 seeds.
    const float env = std::exp(-float(i) / (2000.0f + 40.0f * float(seed % 50)));
    const float tone = std::sin(0.02f * float(i) * (1.0f + 0.01f * float(seed % 30)));
    // The weights 0.6 and 0.4 sum to 1, so the peak stays within 0.7 and the 24-bit files never
    // clip.
    ch[0][i] = 0.7f * env * (0.6f * tone + 0.4f * noise);
    ch[1][i] = 0.9f * ch[0][i];
  }
  return ch;
}

// A kit of KIT_FILES files: 100 pads of three round robins.
fs::path make_kit(const fs::path& root) {
  const fs::path dir = root / "big";
  fs::create_directories(dir);
  std::string pads;
  for (size_t p = 0; p < KIT_FILES / 3; ++p) {
    std::string rrs;
    for (size_t r = 0; r < 3; ++r) {
      // Pad 2, round robin 1 gives s7.wav, and the same number seeds its sound.
      const std::string name = "s" + std::to_string(p * 3 + r) + ".wav";
      (void)plenvor::assets::write_wav((dir / name).string(), hit(p * 3 + r), 24, 48000.0);
      rrs += std::string(r ? "," : "") + R"({"files": {"main": ")" + name + R"("}})";
    }
    pads += std::string(p ? "," : "") + R"({"note": )" + std::to_string(p) + R"(, "layers": [{"vel": [1, 127], "rr": [)" + rrs + "]}]}";
  }
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // folder is returned.
  std::ofstream(dir / "kit.json") << R"({"id": "big", "name": "Big", "pads": [)" << pads << "]}";
  return dir;
}

void BM_SaveUserKit300Files(benchmark::State& state) {
  Scratch s;
  const fs::path dir = make_kit(s.dir);
  plenvor::dsp::tonnell::state::State st;
  st.kit = dir.string();
  for (auto _ : state) {
    auto saved = lib::save_user_kit(s.dir, st, "Copy", std::nullopt);
    if (!saved) {
      state.SkipWithError(saved.error().message.c_str());
      return;
    }
  }
  state.counters["files"] = double(KIT_FILES);
}
BENCHMARK(BM_SaveUserKit300Files)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FlacTool300Files(benchmark::State& state) {
  Scratch s;
  const fs::path dir = make_kit(s.dir);
  const fs::path out = s.dir / "out";
  fs::create_directories(out);
  const std::string cmd = "flac -s -f -5 --blocksize=4096 --output-prefix='" + out.string() + "/' '" + dir.string() + "'/*.wav 2>/dev/null";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("flac failed");
      return;
    }
  state.counters["files"] = double(KIT_FILES);
}
// Wall-clock time is needed here because the encoding runs in a child process, whose CPU time the
// benchmark's own thread does not show.
BENCHMARK(BM_FlacTool300Files)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TonnellKits50Installed(benchmark::State& state) {
  Scratch s;
  for (size_t k = 0; k < LIBRARY_KITS; ++k) {
    // Kits 0 to 24 go directly in the root and 25 to 49 under "user"; joining an empty part adds
    // no folder level.
    const fs::path dir = s.dir / (k < LIBRARY_KITS / 2 ? "" : "user") / ("kit" + std::to_string(k));
    fs::create_directories(dir / "samples");
    std::string pads;
    for (size_t p = 0; p < 16; ++p)
      pads += std::string(p ? "," : "") + R"({"note": )" + std::to_string(36 + p) + R"(, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "samples/s.wav"}}]}]})";
    std::ofstream(dir / "kit.json") << R"({"id": "kit)" << k << R"(", "name": "Kit )" << k << R"(", "tags": ["a", "b"], "pads": [)" << pads << "]}";
    for (size_t f = 0; f < 40; ++f) std::ofstream(dir / "samples" / ("s" + std::to_string(f) + ".wav")) << std::string(1000, 'x');
  }
  ::setenv("PLENVOR_KITS_DIR", s.dir.c_str(), 1);
  ::unsetenv("PLENVOR_PACKS_URL");
  for (auto _ : state) benchmark::DoNotOptimize(plenvor::commands::tonnell::kits(plenvor::json::Value::object()));
  ::unsetenv("PLENVOR_KITS_DIR");
}
BENCHMARK(BM_TonnellKits50Installed)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
