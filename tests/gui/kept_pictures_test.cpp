// Every editor's pictures kept from frame to frame (meshes and layers that sample the font atlas's
// texture) against a rebuild of the atlas: a text size first asked for, as a view change brings,
// rebuilds it before the next frame, and that frame must look like the one before it. The
// wavetable synth is looked at in each of its views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/editor_panel.h"
#include "gui/sizes.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "panels/tonnell_kits.h"
#include "ulvo/state.h"

namespace plenvor::clap::gui {
namespace {

using test::EditorPanel;

std::vector<panels::theme::Rgba> pixels_of(const panels::harness::GlTarget& gl) {
  std::vector<panels::theme::Rgba> out;
  out.reserve(static_cast<size_t>(gl.width()) * static_cast<size_t>(gl.height()));
  for (int y = 0; y < gl.height(); ++y)
    for (int x = 0; x < gl.width(); ++x) out.push_back(gl.pixel(x, y));
  return out;
}

int differing(const std::vector<panels::theme::Rgba>& a, const std::vector<panels::theme::Rgba>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    n += std::abs(a[i].r - b[i].r) > 8 || std::abs(a[i].g - b[i].g) > 8 || std::abs(a[i].b - b[i].b) > 8;
  return n;
}

class KeptPictures : public ::testing::TestWithParam<std::string> {};

TEST_P(KeptPictures, AFontAtlasRebuildChangesNoPicture) {
  const std::string id = GetParam();
  panels::test::TonnellKits kits;
  kits.kit("pictures", 4);
  std::vector<std::function<void(EditorPanel&)>> views{nullptr};
  if (id == "ulvo")
    for (const uint8_t v : {panels::ulvo::MOD, panels::ulvo::FX, panels::ulvo::SYNTH})
      views.emplace_back([v](EditorPanel& p) {
        if (p.view.ulvo) p.view.ulvo->state.view = v;
      });
  const Size size = sizes(id).initial;
  const ImVec2 points(static_cast<float>(size.width), static_cast<float>(size.height));
  panels::harness::Session s(points);
  auto opened = panels::harness::GlTarget::open(static_cast<int>(size.width), static_cast<int>(size.height));
  if (!opened) GTEST_SKIP() << opened.error().message;
  (*opened)->attach(s.cx());
  panels::harness::GlTarget& gl = **opened;
  EditorPanel p(id, points);
  const panels::theme::Rgba clear = panels::theme::rgb(255, 0, 255);
  float size_asked = 31.25f;
  // The views in turn, each shown as it comes after the one before (the first on a fresh editor).
  for (const auto& view : views) {
    p.setup = view;
    // Every frame is rendered: layers the renderer keeps are drawn when their shapes change.
    for (int i = 0; i < 30; ++i) gl.draw(s.frame(std::ref(p)), clear);
    gl.render(s.frame(std::ref(p)), clear);
    const auto before = pixels_of(gl);
    gl.render(s.frame(std::ref(p)), clear);
    const auto again = pixels_of(gl);
    // What moves by itself between two frames (a caret, a meter) is allowed to move after the rebuild too.
    const int moving = differing(before, again);
    gl.draw(s.frame([&](panels::ui::Ui& ui) {
      p(ui);
      ui.cx.fonts.get(panels::theme::Family::Proportional, size_asked += 0.25f);  // not baked yet
    }),
            clear);
    gl.render(s.frame(std::ref(p)), clear);
    ASSERT_TRUE(s.cx().atlas_changed()) << "the frame after the new text size rebuilt the atlas";
    const auto rebuilt = pixels_of(gl);
    EXPECT_LE(differing(again, rebuilt), moving + 40) << "pixels changed by the atlas rebuild";
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, KeptPictures, ::testing::ValuesIn(test::editor_rows()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace plenvor::clap::gui
