// Loads a bundle, makes an instance that starts loading what it plays, and unloads the bundle again,
// many times in one process, the way a host that rescans or reopens projects does:
//
//   install  the drum-kit sampler asking for its starter pack from a packs server that never answers
//   kit      the drum-kit sampler loading a kit of many files
//   sampled  the multi-sampled player loading an instrument of many files
//   chop     the slicer loading a recording
//   plain    any bundle's instance, activated and run for a few blocks
//
// By default the bundle is unloaded as soon as the load is seen running; with --loaded the
// instance renders offline, so that activation waits until everything is loaded. After each cycle
// no thread of the bundle may be left and the bundle must really be gone. It prints how much the
// heap in use and the resident memory grew from the end of the second cycle to the last
// (--max-growth-kb fails the run beyond that). Built with LeakSanitizer in the plain builds.
//
// usage: bundle_cycles MODE BUNDLE CYCLES [--files N] [--loaded] [--max-growth-kb N]
#include <arpa/inet.h>
#include <dirent.h>
#include <dlfcn.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "clap_abi/clap_abi.h"

namespace {

namespace fs = std::filesystem;

struct Options {
  std::string mode, bundle;
  int cycles = 0;
  int files = 240;
  bool loaded = false;
  long max_growth_kb = -1;
};

// ---- what the instance loads ------------------------------------------------------------------

// A 16-bit mono WAV of a tone lasting `frames` at `rate`.
bool write_tone(const fs::path& path, size_t frames, uint32_t rate, double hz) {
  std::ofstream out(path, std::ios::binary);
  const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = static_cast<uint32_t>(frames * 2);
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  std::vector<int16_t> samples(frames);
  for (size_t i = 0; i < frames; ++i)
    samples[i] = static_cast<int16_t>(12000.0 * std::sin(2.0 * 3.14159265358979 * hz * double(i) / rate));
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(bytes));
  return static_cast<bool>(out);
}

// Files of 1 s at 96 kHz: the loaders resample them to 48 kHz, which keeps them busy a while.
bool write_tones(const fs::path& dir, int files) {
  for (int i = 0; i < files; ++i)
    if (!write_tone(dir / ("s" + std::to_string(i) + ".wav"), 96000, 96000, 110.0 + i)) return false;
  return true;
}

// Kits and instruments alike: a note per file from 30 on (96 at most), the files beyond becoming
// round robins of the notes; `entry` gives the pad or zone of a note around its velocity layer.
template <class Entry>
std::string by_note(int files, Entry&& entry) {
  std::string list;
  const int notes = std::min(files, 96);
  for (int n = 0; n < notes; ++n) {
    std::string rrs;
    for (int f = n; f < files; f += notes)
      rrs += std::string(rrs.empty() ? "" : ",") + R"({"files": {"main": "s)" + std::to_string(f) + R"(.wav"}})";
    list += std::string(n ? "," : "") + entry(std::to_string(30 + n), R"("layers": [{"vel": [1, 127], "rr": [)" + rrs + "]}]");
  }
  return list;
}

bool make_kit(const fs::path& root, int files) {
  const fs::path kit = root / "oak";
  fs::create_directories(kit);
  if (!write_tones(kit, files)) return false;
  const std::string pads = by_note(files, [](const std::string& note, const std::string& layers) {
    return R"({"note": )" + note + ", " + layers + "}";
  });
  std::ofstream(kit / "kit.json") << R"({"id": "oak", "name": "Oak", "category": "acoustic", "pads": [)" << pads
                                  << "]}";
  return true;
}

bool make_instrument(const fs::path& root, int files) {
  const fs::path inst = root / "Organ";
  fs::create_directories(inst);
  if (!write_tones(inst, files)) return false;
  const std::string zones = by_note(files, [](const std::string& key, const std::string& layers) {
    return R"({"root": )" + key + R"(, "keys": [)" + key + "," + key + "], " + layers + "}";
  });
  std::ofstream(inst / "instrument.json") << R"({"articulations": [{"id": "sus", "kind": "sustain", "zones": [)"
                                          << zones << "]}]}";
  return true;
}

// A packs server that never answers: a listening socket nobody accepts on. Connections complete
// in the system's backlog (then hang at connecting once it is full); no request is ever answered.
int stalled_server() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 4096) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return 0;
  return ntohs(a.sin_port);
}

// ---- the host side ----------------------------------------------------------------------------

const void* no_extension(const clap_host*, const char*) { return nullptr; }
void nothing(const clap_host*) {}
uint32_t no_events(const clap_input_events*) { return 0; }
const clap_event_header* no_event(const clap_input_events*, uint32_t) { return nullptr; }
bool dropped(const clap_output_events*, const clap_event_header*) { return true; }

struct Reader {
  std::string text;
  size_t at = 0;
};

int64_t read_some(const clap_istream* s, void* buffer, uint64_t size) {
  auto* r = static_cast<Reader*>(s->ctx);
  const size_t n = std::min<size_t>(size, r->text.size() - r->at);
  std::memcpy(buffer, r->text.data() + r->at, n);
  r->at += n;
  return static_cast<int64_t>(n);
}

// Threads of this process, and those whose name begins with `prefix`.
size_t threads(const std::string& prefix = "") {
  size_t n = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind(prefix.substr(0, 15), 0) == 0) ++n;
  }
  return n;
}

// The thread a mode's load runs on, looked for until it shows (bounded).
bool saw_thread(const std::string& name) {
  for (int i = 0; i < 20000; ++i) {
    if (threads(name) > 0) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  }
  return false;
}

struct Mode {
  std::string plugin;      // the CLAP id
  std::string state;       // the saved state to load, or empty for the default one
  std::string load_thread; // the thread that shows the load in flight; empty: nothing loads
};

bool cycle(const Options& o, const Mode& m, size_t base_threads) {
  void* lib = dlopen(o.bundle.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "cannot load %s: %s\n", o.bundle.c_str(), dlerror());
    return false;
  }
  const auto* entry = static_cast<const clap_plugin_entry*>(dlsym(lib, "clap_entry"));
  if (!entry || !entry->init(o.bundle.c_str())) return false;
  const auto* factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
  clap_host host{{1, 2, 10}, nullptr, "bundle_cycles", nullptr, nullptr, "1", no_extension, nothing, nothing, nothing};
  const clap_plugin* plugin = factory ? factory->create_plugin(factory, &host, m.plugin.c_str()) : nullptr;
  bool ok = plugin && plugin->init(plugin);
  if (ok && !m.state.empty()) {
    const auto* state = static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    Reader r{m.state};
    clap_istream in{&r, read_some};
    ok = state && state->load(plugin, &in);
  }
  if (ok && o.loaded) {
    const auto* render = static_cast<const clap_plugin_render*>(plugin->get_extension(plugin, CLAP_EXT_RENDER));
    ok = render && render->set(plugin, CLAP_RENDER_OFFLINE);
  }
  ok = ok && plugin->activate(plugin, 48000.0, 1, 256);
  if (ok && !o.loaded && !m.load_thread.empty() && !saw_thread(m.load_thread)) {
    std::fprintf(stderr, "no %s thread was seen\n", m.load_thread.c_str());
    ok = false;
  }
  if (ok && m.load_thread.empty() && plugin->start_processing(plugin)) {
    std::vector<float> l(256), r(256);
    float* chans[2] = {l.data(), r.data()};
    clap_audio_buffer in{chans, nullptr, 2, 0, 0}, out{chans, nullptr, 2, 0, 0};
    clap_process p{};
    p.frames_count = 256;
    p.audio_inputs = &in;
    p.audio_outputs = &out;
    p.audio_inputs_count = p.audio_outputs_count = 1;
    p.steady_time = -1;
    const clap_input_events events_in{nullptr, no_events, no_event};
    const clap_output_events events_out{nullptr, dropped};
    p.in_events = &events_in;
    p.out_events = &events_out;
    for (int b = 0; b < 40; ++b) plugin->process(plugin, &p);
    plugin->stop_processing(plugin);
  }
  if (plugin) {
    if (ok) plugin->deactivate(plugin);
    plugin->destroy(plugin);
  }
  entry->deinit();
  // A thread joined a moment ago may still be listed while the system reaps it.
  for (int i = 0; i < 500 && threads() != base_threads; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (threads() != base_threads) {
    std::fprintf(stderr, "%zu threads left after deinit (%zu before)\n", threads(), base_threads);
    ok = false;
  }
  if (dlclose(lib) != 0 || dlopen(o.bundle.c_str(), RTLD_NOW | RTLD_NOLOAD) != nullptr) {
    std::fprintf(stderr, "the bundle stayed loaded\n");
    ok = false;
  }
  return ok;
}

struct Memory {
  long heap_kb = 0, resident_kb = 0;
};

}  // namespace

// The sanitizers' allocator, when this program runs under one: the C library's counts are then empty.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

// Heap in use (what nobody has freed) and resident memory, after handing freed pages back.
Memory memory() {
  malloc_trim(0);
  Memory m;
  const size_t heap = __sanitizer_get_current_allocated_bytes ? __sanitizer_get_current_allocated_bytes()
                                                              : mallinfo2().uordblks;
  m.heap_kb = static_cast<long>(heap / 1024);
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  m.resident_kb = resident * (sysconf(_SC_PAGESIZE) / 1024);
  return m;
}

bool parse(int argc, char** argv, Options& o) {
  if (argc < 4) return false;
  o.mode = argv[1];
  o.bundle = argv[2];
  o.cycles = std::atoi(argv[3]);
  for (int i = 4; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--loaded") o.loaded = true;
    else if (a == "--files" && i + 1 < argc) o.files = std::atoi(argv[++i]);
    else if (a == "--max-growth-kb" && i + 1 < argc) o.max_growth_kb = std::atol(argv[++i]);
    else return false;
  }
  return o.cycles > 0 && o.files > 0;
}

std::string saved(const std::string& plugin, const std::string& state) {
  std::string quoted;
  for (char c : state) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
  return R"({"format":"plenvor-plugin","version":1,"plugin":")" + plugin + R"(","engine":"1.0.0","params":{},"state":")" +
         quoted + "\"}";
}

// Prepares the folders and environment a mode needs; none on an unknown mode.
bool prepare(const Options& o, const fs::path& dir, Mode& m) {
  const fs::path kits = dir / "kits", instruments = dir / "instruments", chops = dir / "chops";
  for (const fs::path& p : {kits, instruments, chops}) fs::create_directories(p);
  ::setenv("PLENVOR_KITS_DIR", kits.c_str(), 1);
  ::setenv("PLENVOR_INSTRUMENTS_DIR", instruments.c_str(), 1);
  ::setenv("PLENVOR_CHOPS_DIR", chops.c_str(), 1);
  ::setenv("PLENVOR_SETTINGS_DIR", (dir / "settings").c_str(), 1);
  ::unsetenv("PLENVOR_PACKS_URL");
  if (o.mode == "install") {
    const int port = stalled_server();
    if (port == 0) return false;
    ::setenv("PLENVOR_PACKS_URL", ("http://127.0.0.1:" + std::to_string(port) + "/").c_str(), 1);
    m = {"com.plenvor.tonnell", "", "tonnell-pack-install"};
    return true;
  }
  if (o.mode == "kit") {
    m = {"com.plenvor.tonnell", "", "tonnell-kit-load"};
    return make_kit(kits, o.files);
  }
  if (o.mode == "sampled") {
    m = {"com.plenvor.sampled", "", "sampled-load"};
    return make_instrument(instruments, o.files);
  }
  if (o.mode == "chop") {
    // One recording as long as the files of the other modes together.
    const fs::path wav = chops / "take.wav";
    m = {"com.plenvor.chop", saved("com.plenvor.chop", R"({"source":")" + wav.string() + R"("})"), "chop-load"};
    return write_tone(wav, static_cast<size_t>(o.files) * 48000, 96000, 220.0);
  }
  if (o.mode == "plain") {
    const std::string name = fs::path(o.bundle).stem().string();
    m = {"com.plenvor." + name.substr(name.find('-') + 1), "", ""};
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr, "usage: bundle_cycles install|kit|sampled|chop|plain BUNDLE CYCLES [--files N] [--loaded] "
                         "[--max-growth-kb N]\n");
    return 2;
  }
  char pattern[] = "/tmp/plenvor-cycles-XXXXXX";
  if (!::mkdtemp(pattern)) return 2;
  const fs::path dir = pattern;
  Mode m;
  int status = 0;
  if (!prepare(o, dir, m)) {
    std::fprintf(stderr, "cannot prepare mode %s\n", o.mode.c_str());
    status = 2;
  }
  const size_t base_threads = threads();
  Memory start;
  const auto began = std::chrono::steady_clock::now();
  for (int i = 0; status == 0 && i < o.cycles; ++i) {
    if (!cycle(o, m, base_threads)) {
      std::fprintf(stderr, "cycle %d failed\n", i + 1);
      status = 1;
    }
    if (i == 1 || o.cycles == 1) start = memory();
  }
  if (status == 0) {
    const Memory end = memory();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const long heap = end.heap_kb - start.heap_kb, resident = end.resident_kb - start.resident_kb;
    std::printf("%s %s: %d cycles in %.1f s, %zu threads left; from cycle 2 to %d: heap in use %+ld kB, resident %+ld kB\n",
                o.mode.c_str(), fs::path(o.bundle).filename().c_str(), o.cycles, seconds, threads() - base_threads,
                o.cycles, heap, resident);
    if (o.max_growth_kb >= 0 && heap > o.max_growth_kb) {
      std::fprintf(stderr, "the heap in use grew by %ld kB, more than %ld kB\n", heap, o.max_growth_kb);
      status = 1;
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return status;
}
