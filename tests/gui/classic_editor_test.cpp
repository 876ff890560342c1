// The FET, opto, bus compressor and clipper editors on real instances: clicks on their stepped
// controls read back through the params extension, and the four bundles offering an editor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "fx/classic/panels.h"
#include "fx/dynamics/kit.h"
#include "fx/fx_panel.h"
#include "gui/editor/plug_host.h"
#include "gui/fake_instance.h"
#include "gui/panel_editor.h"
#include "gui/gui.h"
#include "harness/gui_session.h"

namespace plenvor::clap::gui {
namespace {

using test::FakeInstance;

const ImRect PANEL(0, 0, 1040, 618);  // the default editor less its footer

// A classic panel on a real instance, with the value the host reads back.
struct ClassicEditor : test::PanelEditor {
  explicit ClassicEditor(const char* kind) : PanelEditor(kind, PANEL) {}
  // The value the host reads through the plug-in's params extension, as the parameter's own value
  // (a few-value parameter's host value is its position among them).
  double read(std::string_view name) {
    const auto* params =
        static_cast<const clap_plugin_params*>(f.plugin()->get_extension(f.plugin(), CLAP_EXT_PARAMS));
    const uint32_t pos = *f.inst().table.index_by_name(name);
    double v = -1;
    EXPECT_TRUE(params->get_value(f.plugin(), f.inst().table.defs[pos].id, &v));
    return f.inst().table.clean(pos, f.inst().table.from_host(pos, v));
  }
};

ImVec2 segment(float x, float width, size_t i, size_t n) {
  const panels::fx::dynamics::FrameRects f = panels::fx::dynamics::frame_rects(PANEL, 1);
  return ImVec2(x + width * (static_cast<float>(i) + 0.5f) / static_cast<float>(n),
                f.knobs.Min.y + 10 + f.knob / 2);
}

TEST(ClassicEditor, TheFourBundlesOfferAnEditor) {
  install_editor(&EDITOR_HOOKS);
  for (const char* kind : {"fet", "opto", "buscomp", "clipper"}) {
    FakeInstance f(kind);
    EXPECT_TRUE(panels::fx::has_panel(kind)) << kind;
    EXPECT_EQ(f.plugin()->get_extension(f.plugin(), CLAP_EXT_GUI), &GUI_EXTENSION) << kind;
  }
}

TEST(ClassicEditor, SegmentClicksComeBackUnchangedThroughTheParamsExtension) {
  const panels::fx::classic::BusLayout bus = panels::fx::classic::bus_layout(PANEL);
  const float row_x = panels::fx::dynamics::frame_rects(PANEL, 1).knobs.Min.x + 10;
  using Values = std::vector<std::pair<std::string, double>>;
  const struct {
    const char* kind;
    Values before;
    float x, width;
    size_t n, index;
    Values after;
  } cases[] = {
      {"fet", {{"all", 1}, {"ratio", 20}}, row_x, 230, 5, 1, {{"all", 0}, {"ratio", 8}}},
      {"fet", {{"all", 0}}, row_x, 230, 5, 4, {{"all", 1}}},
      {"opto", {}, row_x, 190, 2, 1, {{"limit", 1}}},
      {"buscomp", {}, bus.attack.Min.x, bus.attack.GetWidth(), 6, 3, {{"attack_ms", 3}}},
      {"buscomp", {}, bus.attack.Min.x, bus.attack.GetWidth(), 6, 0, {{"attack_ms", 0.1}}},
      {"buscomp", {{"auto_release", 1}}, bus.release.Min.x, bus.release.GetWidth(), 5, 1,
       {{"auto_release", 0}, {"release_s", 0.3}}},
      {"buscomp", {{"auto_release", 0}}, bus.release.Min.x, bus.release.GetWidth(), 5, 4, {{"auto_release", 1}}},
      {"buscomp", {}, bus.ratio.Min.x, bus.ratio.GetWidth(), 3, 2, {{"ratio", 10}}},
  };
  for (const auto& c : cases) {
    panels::harness::Session s(PANEL.GetSize());
    ClassicEditor editor(c.kind);
    for (const auto& [name, v] : c.before) editor.set(name, v);
    const auto draw = [&](panels::ui::Ui& ui) { editor(ui); };
    s.frame(draw);
    editor.f.events();  // what the settings above put on the ring
    s.click(segment(c.x, c.width, c.index, c.n));
    s.settle(draw);
    for (const auto& [name, v] : c.after) EXPECT_EQ(editor.read(name), v) << c.kind << " " << name;
    // One untagged gesture: a begin and an end around all the values of the click.
    const std::vector<std::string> events = test::describe(editor.f.events());
    ASSERT_FALSE(events.empty()) << c.kind;
    size_t sets = 0;
    for (const std::string& e : events) sets += e.starts_with("S");
    EXPECT_EQ(sets, c.after.size()) << c.kind;
  }
}

TEST(ClassicEditor, AClickOnTheLitSegmentSendsNothing) {
  panels::harness::Session s(PANEL.GetSize());
  ClassicEditor editor("buscomp");  // auto release is on by default
  const panels::fx::classic::BusLayout bus = panels::fx::classic::bus_layout(PANEL);
  const auto draw = [&](panels::ui::Ui& ui) { editor(ui); };
  s.frame(draw);
  editor.f.events();
  s.click(segment(bus.release.Min.x, bus.release.GetWidth(), 4, 5));
  s.settle(draw);
  EXPECT_TRUE(editor.f.events().empty());
  EXPECT_EQ(editor.read("auto_release"), 1);
}

TEST(ClassicEditor, TwoClipperEditorsEachBuildTheirOwnCurveOnce) {
  panels::harness::Session s(PANEL.GetSize());
  ClassicEditor a("clipper"), b("clipper");
  a.set("ceiling_db", -3);
  b.set("ceiling_db", -12);
  b.snapshot.id = "second";
  for (int i = 0; i < 100; ++i) {
    s.frame([&](panels::ui::Ui& ui) { a(ui); });
    s.frame([&](panels::ui::Ui& ui) { b(ui); });
  }
  const ImRect plot = panels::fx::classic::clip_layout(PANEL).plot;
  const auto ceiling_y = [&](double db) {
    return plot.Max.y - static_cast<float>(std::pow(10.0, db / 20)) / 2 * plot.GetHeight();
  };
  for (const auto& [editor, db] : {std::pair{&a, -3.0}, std::pair{&b, -12.0}}) {
    ASSERT_TRUE(editor->view.clip_curve);
    EXPECT_EQ(editor->view.clip_curve->builds, 1u) << db;
    EXPECT_NEAR(editor->view.clip_curve->points.back().y, ceiling_y(db), 1e-3) << db;
  }
}

}  // namespace
}  // namespace plenvor::clap::gui
