// Every drop-down list of every editor (and of each of the wavetable synth's views), at the
// editor's first and smallest size: opened with a click, scrolled to its end with the wheel where
// it scrolls, and its last entry picked with the mouse. The list stays inside the window. An open
// list asks for the keys and Escape shuts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/editor/plug_host.h"
#include "gui/editor_panel.h"
#include "gui/sizes.h"
#include "harness/gui_session.h"
#include "panels/tonnell_kits.h"
#include "ui/frame_notes.h"
#include "ulvo/state.h"

namespace plenvor::clap::gui {
namespace {

using panels::ui::ListControl;
using test::editor_rows;
using test::EditorPanel;

// The pop-up list open now, in points; none when no pop-up is open.
std::optional<ImRect> open_list() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  if (g.OpenPopupStack.empty() || !g.OpenPopupStack.back().Window) return std::nullopt;
  return g.OpenPopupStack.back().Window->Rect();
}

// How far the open list can still scroll down (a list that does not scroll: none).
float scroll_left() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  if (g.OpenPopupStack.empty() || !g.OpenPopupStack.back().Window) return 0;
  float left = 0;
  for (const ImGuiWindow* child : g.OpenPopupStack.back().Window->DC.ChildWindows)
    left = std::max(left, child->ScrollMax.y - child->Scroll.y);
  return left;
}

void frames(panels::harness::Session& s, EditorPanel& p, int n) {
  for (int i = 0; i < n; ++i) s.frame(std::ref(p));
}

bool inside(const ImRect& outer, const ImRect& r) {
  return r.Min.x >= outer.Min.x - 0.5f && r.Min.y >= outer.Min.y - 0.5f && r.Max.x <= outer.Max.x + 0.5f &&
         r.Max.y <= outer.Max.y + 0.5f;
}

// Opens every list the panel offers in turn and picks its last entry; answers the lengths of the
// lists it tried.
std::vector<size_t> pick_last_of_every_list(panels::harness::Session& s, EditorPanel& p) {
  frames(s, p, 4);
  const ImRect window(ImVec2(0, 0), s.size());
  std::vector<ImGuiID> ids;
  for (const ListControl& l : panels::ui::lists(s.cx())) ids.push_back(l.id);
  std::vector<size_t> tried;
  bool escape_checked = false;
  for (const ImGuiID id : ids) {
    // The control as the last frame placed it (an earlier pick may have moved it).
    std::optional<ListControl> control;
    for (const ListControl& l : panels::ui::lists(s.cx()))
      if (l.id == id) control = l;
    if (!control || control->entries == 0) continue;
    const ImVec2 at = control->rect.GetCenter();
    if (!window.Contains(at)) continue;  // a control out of sight (a scrolled area) cannot be clicked
    SCOPED_TRACE("list at (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ") of " +
                 std::to_string(control->entries));
    tried.push_back(control->entries);
    s.click(at);
    frames(s, p, 4);
    std::optional<ImRect> list = open_list();
    if (!list) {
      ADD_FAILURE() << "the click opened no list";
      continue;
    }
    EXPECT_TRUE(inside(window, *list))
        << "list (" << list->Min.x << ", " << list->Min.y << ")-(" << list->Max.x << ", " << list->Max.y
        << ") in a window of " << window.Max.x << " x " << window.Max.y;
    EXPECT_EQ(panels::ui::keys_wanted(s.cx()), panels::ui::KeyUse::Navigation)
        << "an open list asks for the keys";
    if (!escape_checked) {
      escape_checked = true;
      s.tap(panels::ui::Key::Escape);
      frames(s, p, 3);
      EXPECT_FALSE(open_list()) << "Escape shut the list";
      s.click(at);
      frames(s, p, 4);
      list = open_list();
      if (!list) {
        ADD_FAILURE() << "the list did not open again";
        continue;
      }
    }
    // To the end of the list (a list that does not scroll ignores the wheel), then its last row.
    s.move(list->GetCenter());
    for (int turn = 0; turn < 4 && scroll_left() > 0; ++turn) {
      s.wheel(-1000);
      frames(s, p, 3);
    }
    EXPECT_EQ(scroll_left(), 0) << "the wheel reached the list's end";
    // The list's rows end 5 points above its bottom and are taller than 8 points: 3 points above
    // their end is in the last one.
    const ImRect now = open_list().value_or(*list);
    s.click(ImVec2(now.GetCenter().x, now.Max.y - 5 - 3));
    frames(s, p, 4);
    const auto picked = panels::ui::list_pick(s.cx());
    EXPECT_TRUE(picked && picked->first == id && picked->second == control->entries - 1)
        << "picked " << (picked ? std::to_string(picked->second) : std::string("nothing")) << " of "
        << control->entries;
    if (open_list()) {
      s.tap(panels::ui::Key::Escape);
      frames(s, p, 3);
    }
  }
  return tried;
}

using Prepare = std::function<void(EditorPanel&)>;

Prepare ulvo_view(uint8_t v) {
  return [v](EditorPanel& p) {
    if (p.view.ulvo) p.view.ulvo->state.view = v;
  };
}

// Values held while the lists are walked (a list shown only in some state).
Prepare values(std::vector<std::pair<std::string, double>> held, std::optional<size_t> selected_band = {}) {
  return [held, selected_band](EditorPanel& p) {
    PlugHost host(p.f.inst(), p.ed, p.now);
    for (const auto& [name, v] : held)
      if (p.f.inst().shared->value(*p.f.inst().table.index_by_name(name)) != v)
        host.send(name, v, std::nullopt);
    if (selected_band) p.state.selected = selected_band;
  };
}

struct Walk {
  std::string id;
  std::vector<Prepare> setups;  // besides the editor as it opens
  size_t must_meet;             // the length of a list the walk must pick from at the first size
};

const std::vector<Walk>& walks() {
  static const std::vector<Walk> table{
      {"ulvo",
       {ulvo_view(panels::ulvo::MOD), ulvo_view(panels::ulvo::FX), ulvo_view(panels::ulvo::PRESETS)},
       143},
      {"eq", {values({{"b1_on", 1}, {"b1_type", 3}}, 0)}, 8},  // a low cut: its TYPE and SLOPE
      {"voice", {values({{"robot", 1}})}, 12},                 // the ROBOT note
      {"tune", {}, 14},                                        // the scale
      {"kavra", {}, 14},                                       // LFO 2's sync
      {"chop", {}, 6},                                         // the WOBBLE rate
      {"tonnell", {}, 18},                                     // the CHOKE GROUP
  };
  return table;
}

class DropLists : public ::testing::TestWithParam<std::string> {};

TEST_P(DropLists, EveryListOpensInsideTheWindowAndItsLastEntryCanBePicked) {
  const std::string id = GetParam();
  panels::test::TonnellKits kits;  // the drum-kit sampler shows its pads once it has a kit
  kits.kit("lists", 4);
  const SizeRow row = sizes(id);
  std::vector<Prepare> setups{nullptr};
  std::optional<size_t> must_meet;
  for (const Walk& w : walks())
    if (w.id == id) {
      setups.insert(setups.end(), w.setups.begin(), w.setups.end());
      must_meet = w.must_meet;
    }
  for (const Size size : {row.initial, row.minimum}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    std::vector<size_t> tried;
    for (const auto& setup : setups) {
      const ImVec2 points(static_cast<float>(size.width), static_cast<float>(size.height));
      panels::harness::Session s(points);
      EditorPanel p(id, points);
      p.setup = setup;
      const std::vector<size_t> lengths = pick_last_of_every_list(s, p);
      tried.insert(tried.end(), lengths.begin(), lengths.end());
    }
    // The walk cannot pass by finding no list where there are some (the smallest layouts of some
    // editors keep only their main knobs, without the list).
    if (must_meet && size == row.initial) {
      EXPECT_NE(std::find(tried.begin(), tried.end(), *must_meet), tried.end())
          << "no list of " << *must_meet << " entries was met";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, DropLists, ::testing::ValuesIn(editor_rows()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace plenvor::clap::gui
