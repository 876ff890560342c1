// Editor panels: the time of one frame (building the panel's drawing and rendering it headless
// with EGL on Mesa's software renderer) at 1040 x 618 points with a live tap, over 600 frames;
// median and 95th percentile in ms as counters, the gate's panel beside the classic ones.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dsp/tap.h"
#include "fake_host.h"
#include "fx/fx_panel.h"
#include "gl_target.h"
#include "session.h"

namespace {

using namespace plenvor::panels;

constexpr int kFrames = 600;

void frame_times(benchmark::State& state, const char* kind, size_t rings, std::vector<float> meters) {
  harness::Session s(ImVec2(1040, 618));
  auto opened = harness::GlTarget::open(1040, 618);
  if (!opened) {
    state.SkipWithError("no headless OpenGL");
    return;
  }
  harness::GlTarget& gl = **opened;
  gl.attach(s.cx());
  test::FakeHost host(kind);
  plenvor::model::Plugin snapshot;
  snapshot.id = "plugin";
  snapshot.kind = kind;
  fx::FxView view;
  fx::FxUi ui_state;
  auto tap = std::make_shared<plenvor::dsp::FxTap>(rings, 1024);
  view.tap = tap;
  const auto draw = [&](ui::Ui& ui) {
    fx::fx_panel(host, ui.cx, ImRect(0, 0, 1040, 618), "plugin", snapshot, view, ui_state, 0, true, nullptr, 0);
  };
  std::vector<double> ms, drawing;
  ms.reserve(kFrames);
  drawing.reserve(kFrames);
  int n = 0;
  for (auto _ : state) {
    // What the audio thread adds between two frames: a few history values and fresh meters.
    for (int k = 0; k < 4; ++k, ++n) {
      const float level = 0.2f + 0.15f * std::sin(0.05f * static_cast<float>(n));
      for (size_t r = 0; r < rings; ++r) tap->ring(r).write(r == 2 ? 6 * level : level);
    }
    for (size_t m = 0; m < meters.size(); ++m) tap->set_meter(m, meters[m] * (1 + 0.1f * std::sin(0.1f * n)));
    const auto start = std::chrono::steady_clock::now();
    ImDrawData* data = s.frame(draw);
    const auto drawn = std::chrono::steady_clock::now();
    gl.render(data, plenvor::panels::theme::rgb(0, 0, 0));
    const auto end = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    drawing.push_back(std::chrono::duration<double, std::milli>(drawn - start).count());
  }
  // The whole frame, and the panel's own drawing (before the renderer) alone.
  for (auto* v : {&ms, &drawing}) std::sort(v->begin(), v->end());
  const auto p95 = [](const std::vector<double>& v) { return v[std::min(v.size() - 1, v.size() * 95 / 100)]; };
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p95_ms"] = p95(ms);
  state.counters["draw_median_ms"] = drawing[drawing.size() / 2];
  state.counters["draw_p95_ms"] = p95(drawing);
}

void BM_GatePanel(benchmark::State& state) { frame_times(state, "gate", 3, {6, 1}); }
void BM_FetPanel(benchmark::State& state) { frame_times(state, "fet", 3, {6, 0.5f}); }
void BM_OptoPanel(benchmark::State& state) { frame_times(state, "opto", 3, {6, 0.5f, 3, 2.5f}); }
void BM_BuscompPanel(benchmark::State& state) { frame_times(state, "buscomp", 4, {6}); }
void BM_ClipperPanel(benchmark::State& state) { frame_times(state, "clipper", 3, {6, 0.9f}); }

BENCHMARK(BM_GatePanel)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetPanel)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptoPanel)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuscompPanel)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipperPanel)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
