// Frame times of the colour panels beside the gate's: headless (EGL), 1040 x 618 points, a live
// tap fed by the running processor, 600 frames each. "hit" frames redraw unchanged pictures from
// the cache; "changing" frames move a pictured parameter every frame (the saturator's drive
// rebuilds its curves and the harmonics transform). Reported as the median and 95th percentile of
// the frame's GUI pass plus its rendering and read-back, and of the GUI pass alone, in
// milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "../tests/panels/fake_host.h"
#include "dsp/factory.h"
#include "dsp/filter_display.h"
#include "dsp/tap.h"
#include "fx/fx_panel.h"
#include "gl_target.h"
#include "session.h"

namespace {

namespace panels = plenvor::panels;
namespace dsp = plenvor::dsp;

struct Moving {
  const char* kind;
  const char* param;  // moved every frame in the "changing" run
  double lo, hi;
};
constexpr Moving kPanels[] = {
    {"gate", "threshold_db", -60, -20},  {"saturator", "drive_db", 0, 30}, {"retro", "noise", 0.1, 0.9},
    {"tubeeq", "low_boost_db", 0, 4},    {"bassenh", "harmonics", 0.1, 0.9},
};

void BM_PanelFrame(benchmark::State& state) {
  const Moving& m = kPanels[state.range(0)];
  const bool changing = state.range(1) != 0;
  state.SetLabel(std::string(m.kind) + (changing ? " changing" : " hit"));
  panels::harness::Session s(ImVec2(1040, 618));  // outlives the target, whose renderer it holds
  auto opened = panels::harness::GlTarget::open(1040, 618);
  if (!opened) {
    state.SkipWithError("no headless OpenGL");
    return;
  }
  panels::harness::GlTarget& gl = **opened;
  gl.attach(s.cx());

  dsp::ProcessorBox proc = dsp::create(m.kind);
  proc->prepare(48000, 800);
  std::vector<float> left(800), right(800);
  double phase = 0;
  const auto run_block = [&] {
    for (size_t i = 0; i < left.size(); ++i, phase += 2 * M_PI * 80 / 48000)
      left[i] = right[i] = 0.4f * static_cast<float>(std::sin(phase));
    proc->process(left, right, {});
  };
  for (int i = 0; i < 30; ++i) run_block();

  panels::test::FakeHost host(m.kind);
  plenvor::model::Plugin snapshot;
  snapshot.id = "plugin";
  snapshot.kind = m.kind;
  for (const auto& [name, v] : host.values) snapshot.params[name] = v;
  panels::fx::FxView view;
  view.tap = proc->tap();
  panels::fx::FxUi ui_state;
  const ImRect rect(0, 0, 1040, 618);
  const auto draw = [&](panels::ui::Ui& ui) {
    panels::fx::fx_panel(host, ui.cx, rect, "plugin", snapshot, view, ui_state, 0, true, nullptr, 0);
  };

  std::vector<double> ms, gui_ms;
  for (auto _ : state) {
    ms.clear();
    gui_ms.clear();
    for (int f = 0; f < 600; ++f) {
      run_block();  // about one 60 Hz frame of audio, outside the timing
      if (changing) host.values[m.param] = m.lo + (m.hi - m.lo) * ((f % 60) / 60.0);
      const auto t0 = std::chrono::steady_clock::now();
      ImDrawData* data = s.frame(draw);
      const auto t1 = std::chrono::steady_clock::now();
      gl.render(data, plenvor::panels::theme::rgb(0x19, 0x1B, 0x1E));
      const auto t2 = std::chrono::steady_clock::now();
      ms.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
      gui_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
  }
  const auto report = [&](std::vector<double>& v, const std::string& prefix) {
    std::sort(v.begin(), v.end());
    state.counters[prefix + "median_ms"] = v[v.size() / 2];
    state.counters[prefix + "p95_ms"] = v[v.size() * 95 / 100];
  };
  report(ms, "");
  report(gui_ms, "gui_");
}
BENCHMARK(BM_PanelFrame)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The engine's display response: the tube EQ's four sections at 520 frequencies.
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
