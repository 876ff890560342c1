#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "kit/buttons.h"
#include "kit/choice.h"
#include "kit/dropdown.h"
#include "kit/field.h"
#include "kit/knob.h"
#include "theme/palette.h"
#include "widgets/text_paint.h"

namespace plenvor::panels {
namespace {

using theme::rgb;
using theme::Rgba;
using namespace theme::palette;

// Draws one of each widget family at fixed places.
void gallery(ui::Ui& ui, std::string& search) {
  static const std::vector<std::string_view> MODES{"Soft", "Hard", "Tape"};
  static const std::vector<std::string_view> SCALES{"Major", "Minor", "Dorian", "Phrygian"};
  const Rgba accent = rgb(0xE3, 0xA5, 0x45);
  kit::knob_draw(ui.painter, accent, false, ImVec2(40, 40), 40, 0.7f, 0);
  kit::knob_draw(ui.painter, rgb(0x4F, 0xA3, 0xFF), true, ImVec2(100, 40), 40, 0.5f, 0.5f);
  widgets::caps(ui.cx, ui.painter, ImVec2(40, 66), {widgets::Align::Centre, widgets::Align::Start}, "DRIVE",
                TEXT_DIM);
  kit::toggle(ui, ImRect(140, 20, 200, 40), ui.make_id("tog", "plugin", "solo"), "Solo", true, accent);
  kit::toggle(ui, ImRect(210, 20, 270, 40), ui.make_id("tog", "plugin", "mute"), "Mute", false, accent);
  kit::segmented(ui, ImRect(140, 50, 290, 70), ui.make_id("seg", "plugin", "mode"), MODES, 1, accent);
  kit::field(ui, ImRect(300, 20, 380, 40), ui.make_id("fld", "plugin", "freq"), kit::Fmt::Hz, true, 2500, 20,
             20000);
  kit::button_at(ui, ImRect(20, 90, 120, 120), "save", "Save", kit::NO_ICON, 0, true);
  kit::button_at(ui, ImRect(130, 90, 230, 120), "load", "Load", kit::NO_ICON, 1, true);
  kit::button_at(ui, ImRect(240, 90, 340, 120), "off", "Disabled", kit::NO_ICON, 1, false);
  const ui::Response tab = ui::interact(ui, ImRect(350, 90, 410, 110), ui.make_id("tab"), ui::CLICK);
  kit::tbtn_at(ui, ImRect(350, 90, 410, 110), tab, "Tab", true, accent);
  widgets::num(ui.cx, ui.painter, ImVec2(20, 140), {}, uint64_t{12345}, 11, TEXT);
  widgets::text(ui.cx, ui.painter, ImVec2(120, 140), {}, "Proportional text", 12, TEXT);
  widgets::text_clipped(ui.cx, ui.painter, ImRect(260, 135, 330, 155), "A label far too long for its box",
                        TEXT, 11);
  kit::paragraph(ui.cx, ui.painter, "A paragraph that wraps over several rows of the panel.", TEXT_DIM, 20,
                 165, 160, 11);
  kit::search_field(ui, ImRect(200, 165, 400, 189), "search", search, "Search presets");
  kit::dropdown(ui, ImRect(20, 230, 140, 250), ui.make_id("scale"), SCALES, 1);
}

TEST(Render, ThemedGalleryDrawsToPngAndReadsBackItsColours) {
  harness::Session s(ImVec2(420, 340));
  auto opened = harness::GlTarget::open(420, 340);
  if (!opened) GTEST_SKIP() << "no headless OpenGL here: " << opened.error().message;
  harness::GlTarget& gl = **opened;
  gl.attach(s.cx());
  std::string search = "kick";
  const auto draw = [&](ui::Ui& ui) { gallery(ui, search); };
  s.frame(draw);             // fonts asked for in the first frame are baked before the second
  s.click(ImVec2(80, 240));  // open the dropdown
  s.settle(draw);
  s.move(ImVec2(5, 330));
  s.frame(draw);
  ImDrawData* data = s.frame(draw);
  gl.render(data, rgb(255, 0, 0));

  const std::filesystem::path dir = PLENVOR_ARTIFACTS;
  std::filesystem::create_directories(dir);
  const auto saved = gl.save_png((dir / "toolkit_gallery.png").string());
  EXPECT_TRUE(saved.ok()) << (saved ? "" : saved.error().message);
  EXPECT_GT(std::filesystem::file_size(dir / "toolkit_gallery.png"), 1000u);

  // The window fill of the theme in an empty corner.
  EXPECT_EQ(gl.pixel(410, 330), WINDOW);
  // An "on" toggle's accent fill, between its edge and its label.
  EXPECT_EQ(gl.pixel(143, 30), rgb(0x62, 0x52, 0x38));
  // The accent button's fill at rest.
  EXPECT_EQ(gl.pixel(25, 95), ACCENT);
  // The disabled button's fill.
  EXPECT_EQ(gl.pixel(245, 95), WINDOW);
  // The selected segment's accent fill (segments 50 points wide from x = 140).
  EXPECT_EQ(gl.pixel(193, 53), rgb(0x62, 0x52, 0x38));
  // The search box's deep fill, right of the text.
  EXPECT_EQ(gl.pixel(370, 170), DEEP);
  // The open pop-up below the dropdown, in the window fill, and its selected row.
  EXPECT_EQ(gl.pixel(22, 253), WINDOW);
}

}  // namespace
}  // namespace plenvor::panels
