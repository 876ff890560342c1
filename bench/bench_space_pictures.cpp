// The delay and reverb editors' pictures: one rebuild (the shapes of every grid line, bar and
// curve tessellated into a scratch draw list, as on a frame where automation moves a pictured
// value), and the cached frame's signature.
#include <benchmark/benchmark.h>

#include <array>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/registry.h"
#include "fx/space/cache.h"
#include "fx/space/delay_panel.h"
#include "fx/space/echo_picture.h"
#include "fx/space/reverb_picture.h"

namespace {

namespace space = plenvor::panels::fx::space;

// A Dear ImGui context with its font atlas, for the draw lists' shared data.
struct Gui {
  Gui() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no layout file left behind
    io.DisplaySize = ImVec2(1040, 618);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::NewFrame();
  }
  ~Gui() {
    ImGui::EndFrame();
    ImGui::DestroyContext();
  }
};

plenvor::dsp::ParamMap defaults(std::string_view id) {
  plenvor::dsp::ParamMap m;
  for (const auto& s : plenvor::dsp::builtin_info(id)->params) m.emplace(std::string(s.name), s.def);
  return m;
}

void BM_EchoPictureBuild(benchmark::State& state) {
  Gui gui;
  plenvor::dsp::ParamMap params = defaults("delay");
  params["feedback"] = 0.6;
  std::array<double, space::ECHO_VALUES> v{};
  for (size_t i = 0; i < space::ECHO_VALUES; ++i) v[i] = params[std::string(space::echo_params()[i].name())];
  const space::EchoFrame e = space::echo_frame(v, 120);
  const space::EchoGeometry g = space::echo_geometry(ImRect(12, 12, 1028, 429));
  for (auto _ : state) {
    ImDrawList d(ImGui::GetDrawListSharedData());
    d._ResetForNewFrame();
    d.PushClipRectFullScreen();
    d.PushTextureID(nullptr);
    std::vector<space::Item> items;
    space::build_echo(d, items, g, e, v, params, plenvor::panels::theme::rgb(0x4F, 0xB3, 0xC8));
    benchmark::DoNotOptimize(d.VtxBuffer.Data);
  }
}
BENCHMARK(BM_EchoPictureBuild)->Unit(benchmark::kMicrosecond);

void BM_ReverbPictureBuild(benchmark::State& state) {
  Gui gui;
  const plenvor::dsp::ParamMap params = defaults("reverb");
  const space::VerbGeometry g{ImRect(22, 68, 994, 413), ImRect(12, 12, 1028, 429), 2.5f};
  for (auto _ : state) {
    ImDrawList d(ImGui::GetDrawListSharedData());
    d._ResetForNewFrame();
    d.PushClipRectFullScreen();
    d.PushTextureID(nullptr);
    std::vector<ImVec2> points;
    space::build_verb(d, points, g, {1.8f, 1.4f, 0.02f}, params, plenvor::panels::theme::rgb(0x9A, 0x7B, 0xD8));
    benchmark::DoNotOptimize(d.VtxBuffer.Data);
  }
}
BENCHMARK(BM_ReverbPictureBuild)->Unit(benchmark::kMicrosecond);

void BM_PictureSignature(benchmark::State& state) {
  std::array<double, 15> v{};
  for (size_t i = 0; i < v.size(); ++i) v[i] = 0.1 * static_cast<double>(i);
  for (auto _ : state) benchmark::DoNotOptimize(space::sig(v, ImRect(12, 12, 1028, 429), 0, 1));
}
BENCHMARK(BM_PictureSignature)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
