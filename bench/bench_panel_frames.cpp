// Editor frame times of every panel, headless: the effect panels' table and the editors the shell
// draws itself, each in a 1040 x 640 editor (the panel above the footer) drawn through the
// dispatcher and rendered on EGL (Mesa's software renderer here), with the processor running a
// frame's worth of audio (800 samples at 48 kHz) between frames so that its tap is live, and an
// instrument playing notes. Each run
// times 600 frames: the GUI pass and the finished rendering, without reading pixels back. Reported
// as counters: median_ms and p95_ms, the GUI pass's alone, the share of the panel's pixels drawn
// again per frame, and the allocations per frame on the drawing thread (operator new and Dear
// ImGui's allocator; the OpenGL driver's own are not seen), the triangles handed to the renderer, and
// the parameters looked up by name per frame (none: panels bind by reference). Each row's label is
// what it shows, for the table `make bench-panels` prints.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "commands/chop.h"
#include "dsp/chop/source.h"
#include "dsp/chop/state.h"
#include "dsp/tovrin/voicing.h"
#include "tovrin/rig_record.h"
#include "dsp/factory.h"
#include "dsp/registry.h"
#include "dsp/filter_display.h"
#include "dsp/tap.h"
#include "fx/fx_panel.h"
#include "fx/panel_table.h"
#include "gui/editor/editor.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "dsp/lindell/mod.h"
#include "keela/keela_panel.h"
#include "assets/wav_writer.h"
#include "tonnell/panel.h"
#include "lindell/lindell_panel.h"
#include "panels/fake_host.h"
#include "support/alloc_guard.h"

namespace {

using namespace plenvor;
using Settings = std::function<void(dsp::ParamMap&)>;

constexpr int FRAMES = 600;
constexpr int WARM_UP_FRAMES = 900;
constexpr uint32_t BLOCK = 256;
// The effect editors' window at its default size, and the panel's part of it above the footer.
constexpr float WIDTH = 1040, HEIGHT = 640;
const ImRect PANEL(0, 0, WIDTH, HEIGHT - clap::gui::FOOTER_HEIGHT);

void set_band(dsp::ParamMap& m, int n, int type, double freq, double gain, double q, double slope = 12,
              int place = 0, double dyn_range = 0) {
  const std::string p = "b" + std::to_string(n) + "_";
  m[p + "on"] = 1, m[p + "type"] = type, m[p + "freq"] = freq, m[p + "gain"] = gain, m[p + "q"] = q;
  m[p + "slope"] = slope, m[p + "place"] = place, m[p + "dyn_range"] = dyn_range, m[p + "dyn_thresh"] = -40;
}

// A parameter moved every frame, for the frames whose pictures must be built again.
struct Moving {
  const char* param = nullptr;
  double lo = 0, hi = 0;
};

// Dear ImGui's allocations through operator new, so that the allocation guard counts them.
void* gui_alloc(size_t n, void*) { return ::operator new(n); }
void gui_free(void* p, void*) { ::operator delete(p); }

// The drum-kit sampler's kit for its panel: 16 named pads of short decaying tones on two mics (made
// once per run).
std::string tonnell_state() {
  namespace fs = std::filesystem;
  static const fs::path dir = fs::temp_directory_path() / ("plenvor_bench_panel_kit_" + std::to_string(::getpid()));
  if (!fs::exists(dir / "kit.json")) {
    fs::create_directories(dir);
    std::vector<std::vector<float>> tone(1, std::vector<float>(24000));
    for (size_t f = 0; f < tone[0].size(); ++f)
      tone[0][f] = 0.5f * std::sin(0.05f * static_cast<float>(f)) * std::exp(-static_cast<float>(f) / 4000.0f);
    (void)assets::write_wav((dir / "hit.wav").string(), tone, 24, 48000.0);
    std::string pads;
    for (int p = 0; p < 16; ++p)
      pads += std::string(p ? "," : "") + "{\"note\": " + std::to_string(36 + p) + ", \"name\": \"Pad " +
              std::to_string(p + 1) + "\", \"layers\": [{\"vel\": [1, 127], \"rr\": [{\"files\": {\"main\": \"hit.wav\", \"room\": \"hit.wav\"}}]}]}";
    std::ofstream(dir / "kit.json") << "{\"id\": \"bench\", \"name\": \"Bench Kit\", \"mics\": [\"main\", \"room\"], \"pads\": [" + pads + "]}";
    std::atexit([] { std::error_code ec; fs::remove_all(dir, ec); });
  }
  return "{\"kit\": \"" + dir.string() + "\", \"kit_id\": \"bench\"}";
}

// A recording of eight tones for the slicer, its state in the snapshot and the processor, loaded;
// answers the overview its panel asks for.
// An amp rig whose state text is 20 MB (a long target section): the panel reads it once.
std::string tovrin_big_state() {
  plenvor::tovrin::Rig rig = plenvor::tovrin::starter(plenvor::tovrin::Instrument::guitar, "crunch");
  rig.target = std::string(20u << 20, 'a');
  return plenvor::tovrin::rig_text(rig);
}

Result<json::Value> chop_recording(model::Plugin& snapshot, dsp::Processor& processor) {
  if (!getenv("PLENVOR_CHOPS_DIR")) setenv("PLENVOR_CHOPS_DIR", "/tmp/plenvor-bench-chops", 1);
  std::vector<float> tones(4 * 48000);
  for (size_t i = 0; i < tones.size(); ++i) {
    const size_t cut = i / 24000;
    const bool on = i % 24000 < 18000;
    tones[i] = on ? static_cast<float>(0.4 * std::sin(2 * M_PI * (220 + 55 * cut) * i / 48000)) : 0.0f;
  }
  const std::vector<std::vector<float>> channels{tones};
  auto written = commands::chop::write_source("bench_tones", channels, 48000);
  if (!written) return written.error();
  dsp::chop::State st;
  st.source = *written;
  st.from = "bench_tones";
  st.how = "notes";
  for (int i = 0; i < 8; ++i) st.slices.push_back(dsp::chop::Slice::of(0.5 * i, 0.5 * i + 0.375, 57.0f + i));
  snapshot.state = *dsp::chop::State::encode(st);
  processor.set_state(snapshot.state);
  dsp::chop::wait_for_loaders(std::chrono::seconds(30));
  json::Value args = json::Value::object();
  args["source"] = *written;
  model::Plugin copy = snapshot;
  const auto answer = commands::chop::plugin_command("chop_overview", args, copy);
  if (const auto* v = std::get_if<json::Value>(&answer)) return *v;
  return Error{"no overview of the bench's recording"};
}

// The notes an instrument plays over frames [from, from + n): the synths (and any other instrument) a
// held chord, the drum kit a
// kick and snare pattern, the drum-kit sampler a pattern over eight pads, the chord instrument a new
// chord key every half second held a quarter of a second, the slicer a pad every quarter second held
// a fifth of a second, through all eight.
void bench_notes(std::string_view id, uint64_t from, int n, std::vector<dsp::MidiEvent>& midi) {
  midi.clear();
  const dsp::BuiltinInfo* info = dsp::builtin_info(id);
  const bool patterned = id == "drums" || id == "tonnell" || id == "lindell" || id == "chop";
  const bool chord = !patterned && info && info->instrument;
  for (int i = 0; i < n; ++i) {
    const uint64_t f = from + static_cast<uint64_t>(i);
    const auto on = [&](uint8_t key) { midi.push_back({static_cast<uint32_t>(i), {0x90, key, 110}, 3}); };
    const auto off = [&](uint8_t key) { midi.push_back({static_cast<uint32_t>(i), {0x80, key, 0}, 3}); };
    if (f == 0 && chord)
      for (const uint8_t key : {48, 55, 60}) on(key);
    if (id == "drums" && f % 12000 == 0) on(f % 24000 == 0 ? 36 : 38);
    if (id == "tonnell" && f % 6000 == 0) on(static_cast<uint8_t>(36 + (f / 6000) % 8));
    if (id == "lindell" && f % 12000 == 0) {
      const auto key = static_cast<uint8_t>(48 + (f / 24000) % 24);
      if (f % 24000 == 0)
        on(key);
      else
        off(key);
    }
    if (id == "chop" && f % 12000 == 0) on(static_cast<uint8_t>(36 + (f / 12000) % 8));
    if (id == "chop" && f % 12000 == 9600) off(static_cast<uint8_t>(36 + (f / 12000) % 8));
  }
}

void BM_PanelFrames(benchmark::State& state, const char* kind, const Settings& settings, Moving moving = {}) {
  ImGui::SetAllocatorFunctions(gui_alloc, gui_free);
  panels::harness::Session session(ImVec2(WIDTH, HEIGHT));
  auto opened = panels::harness::GlTarget::open(static_cast<int>(WIDTH), static_cast<int>(HEIGHT));
  if (!opened) {
    state.SkipWithError(("no headless OpenGL: " + opened.error().message).c_str());
    return;
  }
  panels::harness::GlTarget& gl = **opened;
  gl.attach(session.cx());

  panels::test::FakeHost host(kind);
  dsp::ParamMap params(host.values.begin(), host.values.end());
  settings(params);
  for (const auto& [name, v] : params) host.values[name] = v;
  dsp::ProcessorBox processor = dsp::create(kind);
  processor->prepare(48000, BLOCK);
  processor->set_params(params);
  const bool tonnell = std::string_view(kind) == "tonnell";
  if (tonnell) processor->set_state(tonnell_state());

  model::Plugin snapshot;
  snapshot.id = "plugin";
  snapshot.kind = kind;
  snapshot.params = params;
  // The chord instrument's panel draws from the snapshot's state too.
  const bool chords = std::string_view(kind) == "lindell";
  if (chords) {
    snapshot.state = plenvor::lindell::default_state();
    processor->set_state(*snapshot.state);
  }
  panels::lindell::LindellUi lindell;
  const std::string_view id(kind);
  std::optional<json::Value> overview;  // the slicer's, answered after the panel's first frame asked
  // The slicer plays eight cuts of a recording of eight tones, loaded before the frames start, and
  // its panel draws the recording's overview (asked for once, answered after its first frame).
  if (id == "chop") {
    auto made = chop_recording(snapshot, *processor);
    if (!made) {
      state.SkipWithError(made.error().message.c_str());
      return;
    }
    overview = std::move(*made);
  }
  if (id == "tovrin") snapshot.state = tovrin_big_state();
  panels::fx::FxView view;
  view.tap = processor->tap();
  panels::fx::FxUi ui;
  auto project = std::make_shared<model::Project>("bench", 48000);
  double now = 0;
  // The vocoder has a panel of its own, drawn without a snapshot.
  const bool vocoder = std::string_view(kind) == "vocoder";
  panels::keela::KeelaMemory keela;
  panels::tonnell::TonnellState tonnell_view;
  if (tonnell) snapshot.state = tonnell_state();
  // A row of the panel table draws through it; the shell's own editors as the shell draws them.
  const bool in_table = panels::fx::has_panel(id);
  // Made once: a lambda turned into the session's function type on each frame would allocate there.
  const panels::harness::Draw draw = [&](panels::ui::Ui& area) {
    if (in_table) {
      panels::fx::fx_panel(host, area.cx, PANEL, "plugin", snapshot, view, ui, 0, true, project, now);
    } else if (vocoder) {
      panels::keela::panel(host, area, PANEL, keela, view.tap.get());
    } else if (tonnell) {
      const panels::tonnell::Frame f{host, area, "plugin", now, 48000, view.tap.get()};
      panels::tonnell::panel(f, PANEL, snapshot, tonnell_view);
    } else if (chords) {
      panels::lindell::lindell_panel(host, area, PANEL, "plugin", snapshot, lindell, view.tap.get());
    }
  };

  // A tone with a slow swell, so that levels, spectra and dynamic bands keep moving; the instruments
  // play notes instead (`bench_notes`).
  std::vector<float> left(BLOCK), right(BLOCK);
  std::vector<dsp::MidiEvent> midi;
  midi.reserve(8);
  std::vector<dsp::MidiEvent> sent(1024);
  uint64_t at = 0;
  const auto notes = [&](uint64_t from, int n) { bench_notes(id, from, n, midi); };
  const auto audio = [&](int samples) {
    while (samples > 0) {
      const int n = std::min<int>(samples, BLOCK);
      notes(at, n);
      for (int i = 0; i < n; ++i, ++at) {
        const double t = static_cast<double>(at) / 48000;
        left[i] = right[i] = static_cast<float>(0.3 * (0.6 + 0.4 * std::sin(t)) * std::sin(2 * M_PI * 220 * t));
      }
      dsp::ProcessCtx ctx{};
      ctx.midi = midi;
      if (chords) {
        dsp::MidiOut out(sent);
        processor->process_midi(static_cast<uint32_t>(n), ctx, {}, 0, out);
      } else {
        processor->process(std::span(left).first(n), std::span(right).first(n), ctx);
      }
      samples -= n;
    }
  };
  session.move(ImVec2(1035, 10));
  // Warm up until the histories are full (15 s of audio): until then their pictures still grow, and
  // so do the buffers they are drawn from, so only the frames after are steady.
  for (int i = 0; i < WARM_UP_FRAMES; ++i) {
    if (i == 1 && overview) host.replies.insert_or_assign("chop_overview", panels::host::Reply{*overview});
    audio(800);
    now += 1.0 / 60;
    gl.draw(session.frame(draw), panels::theme::rgb(0x19, 0x1B, 0x1E));
  }

  for (auto _ : state) {
    // The whole frame, and the panel's own GUI pass (before the renderer) alone.
    std::vector<double> ms, gui;
    ms.reserve(FRAMES);
    gui.reserve(FRAMES);
    double painted = 0, triangles = 0;
    test::AllocCounts allocs;
    const uint64_t lookups = host.name_lookups();
    for (int i = 0; i < FRAMES; ++i) {
      audio(800);
      now += 1.0 / 60;
      if (moving.param) host.values[moving.param] = moving.lo + (moving.hi - moving.lo) * ((i % 60) / 60.0);
      test::NoAllocScope counted;
      const auto t0 = std::chrono::steady_clock::now();
      ImDrawData* data = session.frame(draw);
      const auto t1 = std::chrono::steady_clock::now();
      triangles += data->TotalIdxCount / 3.0;
      gl.draw(data, panels::theme::rgb(0x19, 0x1B, 0x1E));
      const auto t2 = std::chrono::steady_clock::now();
      allocs.allocs += counted.counts().allocs;
      painted += static_cast<double>(gl.renderer()->painted()) / (gl.width() * gl.height());
      ms.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
      gui.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocs.allocs) / FRAMES;
    state.counters["name_lookups_per_frame"] = static_cast<double>(host.name_lookups() - lookups) / FRAMES;
    state.counters["painted"] = painted / FRAMES;
    state.counters["triangles"] = triangles / FRAMES;
    std::sort(ms.begin(), ms.end());
    std::sort(gui.begin(), gui.end());
    state.counters["median_ms"] = ms[FRAMES / 2];
    state.counters["p95_ms"] = ms[FRAMES * 95 / 100];
    state.counters["gui_median_ms"] = gui[FRAMES / 2];
    state.counters["gui_p95_ms"] = gui[FRAMES * 95 / 100];
  }
}

// Six bands: a bell, two shelves, a 12 and a 96 dB/oct cut and a notch, the low shelf on the left.
const Settings EQ_SIX = [](dsp::ParamMap& m) {
  set_band(m, 1, 0, 1000, 6, 1.4);
  set_band(m, 2, 1, 120, -4, 0.7071, 12, 1);
  set_band(m, 3, 2, 8000, 3, 0.7071);
  set_band(m, 4, 3, 40, 0, 0.7071, 12);
  set_band(m, 5, 4, 15000, 0, 0.7071, 96);
  set_band(m, 6, 5, 3000, 0, 4);
};

// Every band on: cuts at 96 dB/oct, every placement, the bells and shelves dynamic.
const Settings EQ_FULL = [](dsp::ParamMap& m) {
  for (int n = 1; n <= 24; ++n) {
    const int type = n % 4 == 0 ? (n % 8 == 0 ? 4 : 3) : n % 3;  // cuts, bells and shelves
    set_band(m, n, type, 25 * std::pow(1.33, n), (n % 7) - 3.0, 1.2, 96, n % 5, n % 4 == 0 ? 0 : -6);
  }
};

// The other panels at their defaults.
const Settings DEFAULTS = [](dsp::ParamMap&) {};
// The vocal tune and voice shifter in mix mode.
const Settings MIX = [](dsp::ParamMap& m) { m["mode"] = 1; };

// The rows that are not one editor at its defaults: other settings, or what the label says plays.
struct Variant {
  const char* id;
  const char* name;  // the benchmark's, after "BM_PanelFrames/"
  const char* note;  // after the plug-in's name in the label
  const Settings* settings;
};
const Variant VARIANTS[] = {
    {"eq", "eq_6_bands", "six bands", &EQ_SIX},
    {"eq", "eq_24_bands", "24 bands (96 dB/oct cuts, dynamics, split placement)", &EQ_FULL},
    {"voice", "voice", "mix mode", &MIX},
    {"tune", "tune", "mix mode", &MIX},
    {"drums", "drums", "a kick and snare pattern", &DEFAULTS},
    {"tonnell", "tonnell", "a pattern over eight pads, kit card and two-mic mixer", &DEFAULTS},
    {"lindell", "lindell", "a new chord every half second", &DEFAULTS},
    {"chop", "chop", "eight cuts of a recording played in turn, a new one every quarter second", &DEFAULTS},
    {"tovrin", "tovrin", "a rig whose state text is 20 MB", &DEFAULTS},
};

// The editors the shell draws itself rather than through the panel table.
constexpr const char* SHELL_EDITORS[] = {"vocoder", "tonnell", "lindell"};

std::string label_of(std::string_view id, std::string_view note) {
  const dsp::BuiltinInfo* info = dsp::builtin_info(id);
  std::string label(info ? info->name : id);
  if (note.empty() && info && info->instrument) note = "holding a chord";
  return note.empty() ? label : label + ", " + std::string(note);
}

void add_row(const std::string& name, const char* kind, std::string label, const Settings& settings,
             Moving moving = {}) {
  benchmark::RegisterBenchmark(("BM_PanelFrames/" + name).c_str(),
                               [kind, label = std::move(label), &settings, moving](benchmark::State& state) {
                                 BM_PanelFrames(state, kind, settings, moving);
                                 state.SetLabel(label);
                               })
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

// Every editor: each row of the panel table, then the shell's own that are not (yet) rows of it.
void add_editor(const char* id) {
  bool varied = false;
  for (const Variant& v : VARIANTS)
    if (std::string_view(v.id) == id) {
      add_row(v.name, id, label_of(id, v.note), *v.settings);
      varied = true;
    }
  if (!varied) add_row(id, id, label_of(id, ""), DEFAULTS);
}
const bool EDITORS_REGISTERED = [] {
  static std::vector<std::string> ids;  // the names the rows keep pointers into
  for (const panels::fx::PanelRow& row : panels::fx::panel_rows())
    if (row.draw) ids.emplace_back(row.id);
  for (const char* id : SHELL_EDITORS)
    if (!panels::fx::has_panel(id)) ids.emplace_back(id);
  for (const std::string& id : ids) add_editor(id.c_str());
  return true;
}();

// Frames where automation changes a pictured value every frame (the echoes, the decay, the notches,
// the sweep and the dip redrawn; the saturator's curve and harmonics rebuilt), one row each.
struct MovingRow {
  const char* kind;
  Moving moving;
};
constexpr MovingRow MOVING_ROWS[] = {
    {"delay", {"feedback", 0.1, 0.9}},        {"reverb", {"decay_s", 0.5, 8}},
    {"phaser", {"center_hz", 300, 3000}},     {"flanger", {"depth", 0.1, 0.9}},
    {"tremolo", {"depth", 0.1, 0.9}},         {"saturator", {"drive_db", 0, 30}},
    {"retro", {"noise", 0.1, 0.9}},           {"tubeeq", {"low_boost_db", 0, 4}},
    {"bassenh", {"harmonics", 0.1, 0.9}},
};
const bool MOVING_REGISTERED = [] {
  for (const MovingRow& row : MOVING_ROWS)
    add_row(std::string(row.kind) + "_changing", row.kind,
            label_of(row.kind, std::string(row.moving.param) + " moving every frame"), DEFAULTS, row.moving);
  return true;
}();

// The engine's display response the colour panels draw: the tube EQ's four sections at 520 frequencies.
void BM_SectionsDb(benchmark::State& state) {
  const dsp::SectionSpec sections[] = {{dsp::FilterKind::LowShelf, 96, 1.1f, 3},
                                       {dsp::FilterKind::LowShelf, 240, 0.9f, -1.2f},
                                       {dsp::FilterKind::Peak, 10000, 0.8f, 2},
                                       {dsp::FilterKind::HighShelf, 20000, 0.55f, 0}};
  std::vector<double> freqs(520);
  for (size_t j = 0; j < freqs.size(); ++j) freqs[j] = 16 * std::pow(1500.0, j / 519.0);
  for (auto _ : state) benchmark::DoNotOptimize(dsp::sections_db(sections, 48000, freqs));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(freqs.size()));
}
BENCHMARK(BM_SectionsDb)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
