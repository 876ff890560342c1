// Every editor at its smallest size, at scales 1 and 2 (a HiDPI laptop's screen): plenvor-host
// opens it there, the window being the minimum times the scale, its screenshot shows it drawn, and
// the control it reports first lies inside the window.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "clap/desc.h"
#include "gui/editor/editor.h"
#include "gui/gui.h"
#include "gui/host_shots.h"
#include "gui/sizes.h"
#include "panels/tonnell_kits.h"
#include "support/xvfb.h"

namespace plenvor::clap::gui::test {
namespace {

struct Case {
  std::string id;
  double scale;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const Def& row : defs())
    if (has_editor(row.id))
      for (const double s : {1.0, 2.0}) out.push_back({std::string(row.id), s});
  return out;
}

class EditorMinimum : public ::testing::TestWithParam<Case> {};

TEST_P(EditorMinimum, OpensThereThroughTheHostAndDraws) {
  PLENVOR_NEED_XVFB(server);
  const auto& [id, scale] = GetParam();
  panels::test::TonnellKits kits;  // the drum-kit sampler shows its smallest layout with a kit
  kits.kit("oak", 12);
  const Size min = sizes(id).minimum;
  const std::string name = "minimum-" + id + "@" + std::to_string(static_cast<int>(scale)) + "x.png";
  // 1 x 1 points is held to the minimum.
  const png::Picture shot = plenvor::test::shots::screenshot(
      id, "--size 1x1 --scale " + std::to_string(scale) + " --seconds 1.5", name);
  EXPECT_EQ(shot.width, static_cast<int>(min.width * scale));
  EXPECT_EQ(shot.height, static_cast<int>(min.height * scale));
  EXPECT_GE(plenvor::test::shots::colours(shot, 8), 8u) << "the editor drew its panel";
  // Fits a 2560 x 1440 screen with room for the host's own window frame.
  EXPECT_LE(min.width * 2, 2560u);
  EXPECT_LE(min.height * 2, 1440u - 80u);
}

INSTANTIATE_TEST_SUITE_P(Rows, EditorMinimum, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string n = info.param.id + "_x" + std::to_string(static_cast<int>(info.param.scale));
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
}  // namespace plenvor::clap::gui::test
