// plenvor-host gui with the wavetable synth: the pictures it keeps from frame to frame (wavetable
// wells, filter curve, amp envelope) are drawn on a freshly opened editor, and drawn the same after
// a visit to each other view (the PRESETS view's new text sizes rebuild the font atlas those
// pictures sample).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/host_shots.h"
#include "gui/ulvo_window.h"
#include "support/settings_folder.h"
#include "support/xvfb.h"
#include "ulvo/style/palette.h"
#include "ulvo/synth/synth_parts.h"

namespace plenvor::test {
namespace {

using panels::theme::Rgba;
using shots::at;
using shots::distance;
namespace style = panels::ulvo::style;

constexpr int W = 1280, H = 800;

png::Picture synth_view(const SettingsFolder& settings, const std::string& name, const std::string& script) {
  const std::string file = shots::temp(name + ".txt"), picture = shots::temp(name + ".png");
  // The pointer ends on the status line, where it hovers nothing.
  std::ofstream(file, std::ios::trunc) << script << "move 10 " << H - 8 << "\n";
  const Output o =
      run("PLENVOR_SETTINGS_DIR=" + settings.path().string() + " " + std::string(PLENVOR_HOST_EXE) + " gui " +
          bundle_path("ulvo") + " --size " + std::to_string(W) + "x" + std::to_string(H) + " --input " +
          file + " --screenshot " + picture + " 2>&1");
  EXPECT_EQ(o.status, 0) << o.out;
  auto p = png::read_rgba(picture);
  EXPECT_TRUE(p) << (p ? "" : p.error().message);
  if (!p) return {};
  std::filesystem::create_directories(PLENVOR_ARTIFACTS);
  std::filesystem::copy_file(picture, std::string(PLENVOR_ARTIFACTS) + "/" + name + ".png",
                             std::filesystem::copy_options::overwrite_existing);
  return *p;
}

// Pixels of the rectangle within `tolerance` per channel of the colour.
int near(const png::Picture& p, const ImRect& r, Rgba c, int tolerance) {
  int n = 0;
  for (int y = static_cast<int>(r.Min.y); y < static_cast<int>(r.Max.y); ++y)
    for (int x = static_cast<int>(r.Min.x); x < static_cast<int>(r.Max.x); ++x)
      n += distance(at(p, x, y), c) <= tolerance;
  return n;
}

int differing(const png::Picture& a, const png::Picture& b, const ImRect& r) {
  int n = 0;
  for (int y = static_cast<int>(r.Min.y); y < static_cast<int>(r.Max.y); ++y)
    for (int x = static_cast<int>(r.Min.x); x < static_cast<int>(r.Max.x); ++x)
      n += distance(at(a, x, y), at(b, x, y)) > 16;
  return n;
}

TEST(HostGuiUlvoPictures, KeptPicturesAreDrawnFreshAndAfterAVisitToEachView) {
  PLENVOR_NEED_XVFB(server);
  SettingsFolder settings;
  const panels::ulvo::SynthGrid g = ulvo_synth_grid(W, H);
  // Filter 1's lamp switches it on, so that its curve is drawn. The view tabs at this width, SYNTH
  // first: a visit clicks one and then SYNTH.
  const std::string filter_on = click_at(ImVec2(g.filter.Min.x + 36, g.filter.Min.y + 14));
  const float tab_y = 27, tab_x[] = {583, 657, 730, 804};
  const png::Picture fresh = synth_view(settings, "ulvo_pictures_fresh", filter_on);
  ASSERT_EQ(fresh.width, W);
  struct Visit {
    const char* view;
    png::Picture back;
  };
  std::vector<Visit> visits;
  for (int tab = 1; tab < 4; ++tab) {
    const std::string name = "ulvo_pictures_after_" + std::to_string(tab);
    const std::string visit = click_at(ImVec2(tab_x[tab], tab_y)) + click_at(ImVec2(tab_x[0], tab_y));
    visits.push_back({tab == 1   ? "MOD"
                      : tab == 2 ? "FX"
                                 : "PRESETS",
                      synth_view(settings, name, filter_on + visit)});
    ASSERT_EQ(visits.back().back.width, W);
  }
  struct Probe {
    const char* what;
    ImRect where;
    Rgba colour;
    int least;  // pixels near the picture's colour (its lines are drawn a little lighter)
  };
  const Probe probes[] = {
      {"oscillator 1's wavetable well", panels::ulvo::osc_picture(style::section_inner(g.osc[0])),
       panels::ulvo::OSC_COLOURS[0], 200},
      {"filter curve", panels::ulvo::filter_curve_area(style::section_inner(g.filter)), style::ACCENT, 300},
      {"amp envelope", panels::ulvo::amp_graph_area(style::section_inner(g.amp)), style::ENV, 200},
  };
  for (const Probe& p : probes) {
    EXPECT_GE(near(fresh, p.where, p.colour, 48), p.least) << p.what << " on the first frames";
    for (const Visit& v : visits) {
      EXPECT_GE(near(v.back, p.where, p.colour, 48), p.least) << p.what << " after the " << v.view << " view";
      EXPECT_LT(differing(fresh, v.back, p.where),
                static_cast<int>(p.where.GetWidth() * p.where.GetHeight()) / 100)
          << p.what << " changed on the way to the " << v.view << " view and back";
    }
  }
}

}  // namespace
}  // namespace plenvor::test
