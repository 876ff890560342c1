#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "harness/gui_session.h"
#include "kit/choice.h"
#include "kit/dropdown.h"
#include "kit/field.h"
#include "kit/paint.h"

namespace plenvor::panels::kit {
namespace {

using harness::Session;
using theme::rgb;

TEST(Input, PressAndReleaseInOneFrameStillClick) {
  Session s;
  int clicks = 0;
  const auto draw = [&](ui::Ui& ui) {
    clicks += toggle(ui, ImRect(10, 10, 70, 30), ui.make_id("tog"), "Solo", false, rgb(255, 128, 0)).clicked;
  };
  // Move, press and release all arrive before one frame: the queue spreads them over frames.
  s.click(ImVec2(30, 20));
  s.frame(draw);
  EXPECT_FALSE(s.cx().input.empty());
  s.settle(draw);
  EXPECT_EQ(clicks, 1);
  // Two whole clicks queued at once give two clicks.
  s.click(ImVec2(30, 20));
  s.click(ImVec2(30, 20));
  s.settle(draw);
  EXPECT_EQ(clicks, 3);
}

TEST(Input, KeysAlsoKeepOneTransitionPerFrame) {
  Session s;
  ui::InputQueue q;
  ImGuiIO io;
  q.push(ui::KeyEvent{ui::Key::Enter, true});
  q.push(ui::KeyEvent{ui::Key::Enter, false});
  q.push(ui::ButtonEvent{ui::Button::Secondary, true});
  q.feed(io);
  EXPECT_TRUE(io.KeysDown[static_cast<int>(ui::Key::Enter)]);
  EXPECT_EQ(q.pending(), 2u);  // the release and everything after it wait, in order
  q.feed(io);
  EXPECT_FALSE(io.KeysDown[static_cast<int>(ui::Key::Enter)]);
  EXPECT_TRUE(io.MouseDown[1]);
  EXPECT_TRUE(q.empty());
}

TEST(Input, APressIsSeenWhereItHappenedThoughMovesFollowItBeforeTheFrame) {
  Session s;
  ui::InputQueue q;
  ImGuiIO io;
  // A quick press and drag that all arrive before one frame, as on a busy machine.
  q.push(ui::PointerMoved{30, 20});
  q.push(ui::ButtonEvent{ui::Button::Primary, true});
  q.push(ui::PointerMoved{30, 50});
  q.push(ui::PointerMoved{30, 80});
  q.push(ui::PointerLeft{});
  q.feed(io);
  EXPECT_EQ(io.MousePos.x, 30);
  EXPECT_EQ(io.MousePos.y, 20) << "the press lands where it happened";
  EXPECT_TRUE(io.MouseDown[0]);
  q.feed(io);
  EXPECT_FALSE(ImGui::IsMousePosValid(&io.MousePos)) << "the moves follow in the next frame";
  EXPECT_TRUE(io.MouseDown[0]);
  EXPECT_TRUE(q.empty());
}

TEST(Choice, AccentColoursAndLabelSizes) {
  EXPECT_EQ(accent_fill(rgb(0xFF, 0x80, 0x00)), rgb(0x6A, 0x47, 0x24));
  EXPECT_EQ(accent_border(rgb(0xFF, 0x80, 0x00)), rgb(0xA9, 0x57, 0x04));
  EXPECT_EQ(accent_text(rgb(0xFF, 0x80, 0x00)), rgb(0xFF, 0xAC, 0x59));
  EXPECT_EQ(accent_fill(rgb(0x4F, 0xA3, 0xFF)), rgb(0x35, 0x51, 0x70));
  EXPECT_EQ(accent_border(rgb(0x4F, 0xA3, 0xFF)), rgb(0x37, 0x6E, 0xAA));
  EXPECT_EQ(accent_text(rgb(0x4F, 0xA3, 0xFF)), rgb(0x8D, 0xC3, 0xFF));
  EXPECT_FLOAT_EQ(label_size(20), 11);
  EXPECT_FLOAT_EQ(label_size(16), 9);
  EXPECT_FLOAT_EQ(label_size(18), 10.08f);
}

TEST(Choice, SegmentedReportsOnlyANewPickOnce) {
  Session s;
  const std::vector<std::string_view> labels{"Low", "Mid", "High"};
  std::vector<std::optional<size_t>> picks;
  const auto draw = [&](ui::Ui& ui) {
    picks.push_back(segmented(ui, ImRect(10, 10, 100, 30), ui.make_id("seg"), labels, 1, rgb(255, 128, 0)));
  };
  s.click(ImVec2(55, 20));  // the selected middle segment (30 points wide each)
  s.settle(draw);
  for (const auto& p : picks) EXPECT_FALSE(p.has_value());
  picks.clear();
  s.click(ImVec2(85, 20));
  s.settle(draw);
  size_t reported = 0;
  for (const auto& p : picks) {
    if (!p) continue;
    ++reported;
    EXPECT_EQ(*p, 2u);
  }
  EXPECT_EQ(reported, 1u);
  // No labels: nothing to pick.
  std::optional<size_t> none;
  s.frame([&](ui::Ui& ui) {
    none = segmented(ui, ImRect(10, 40, 100, 60), ui.make_id("empty"), {}, 0, rgb(1, 2, 3));
  });
  EXPECT_FALSE(none.has_value());
}

TEST(Field, SpeedFollowsTheValueWhenLogarithmic) {
  EXPECT_DOUBLE_EQ(field_speed(true, 1000, 0, 1), 8);
  EXPECT_DOUBLE_EQ(field_speed(true, 0, 0, 1), 0.001);
  EXPECT_DOUBLE_EQ(field_speed(false, 5, 0, 1), 0.0025);
}

struct FieldHost {
  double value = 1000;
  std::vector<std::pair<double, std::string>> sent;
  harness::Draw draw() {
    return [this](ui::Ui& ui) {
      if (auto r = field(ui, ImRect(20, 20, 100, 40), ui.make_id("fld", "plugin", "freq_hz"), Fmt::Hz, true,
                         value, 20, 20000))
        sent.push_back(*r);
    };
  }
};

TEST(Field, TypingAValueSendsItOnceWhenTypingEnds) {
  Session s;
  FieldHost h;
  s.click(ImVec2(60, 30));
  s.settle(h.draw());
  EXPECT_TRUE(h.sent.empty());  // a click opens typing and sends nothing
  s.key(ui::Key::A, true);      // select all, then type over it
  s.modifiers({.ctrl = true});
  s.frame(h.draw());
  s.modifiers({});
  s.key(ui::Key::A, false);
  s.key(ui::Key::Backspace, true);
  s.key(ui::Key::Backspace, false);
  s.type("2.5k");
  s.settle(h.draw());
  EXPECT_TRUE(h.sent.empty());  // typing sends nothing until it ends
  s.tap(ui::Key::Enter);
  s.settle(h.draw());
  ASSERT_EQ(h.sent.size(), 1u);
  EXPECT_EQ(h.sent[0].first, 2500);
  EXPECT_EQ(h.sent[0].second.rfind("ui-", 0), 0u);
}

TEST(Field, ClickingInAndLeavingWithoutAChangeSendsNothing) {
  Session s;
  FieldHost h;
  s.click(ImVec2(60, 30));
  s.settle(h.draw());
  s.tap(ui::Key::Enter);
  s.settle(h.draw());
  EXPECT_TRUE(h.sent.empty());
}

TEST(Field, DraggingSendsThrottledValuesUnderOneTagAndAFinalOne) {
  Session s;
  FieldHost h;
  s.drag(ImVec2(60, 30), ImVec2(100, 30), 20, h.draw());
  ASSERT_GE(h.sent.size(), 2u);
  for (const auto& [v, tag] : h.sent) EXPECT_EQ(tag, h.sent.front().second);
  EXPECT_LE(h.sent.size(), 12u);  // at most one every 0.033 s over 20 frames, plus the last
  EXPECT_GT(h.sent.back().first, 1000);
  EXPECT_EQ(h.sent.back().first, quant(Fmt::Hz, h.sent.back().first));
}

struct DropHost {
  std::vector<std::string_view> items{"Major", "Minor", "Dorian"};
  size_t selected = 1;
  std::vector<size_t> picks;
  harness::Draw draw() {
    return [this](ui::Ui& ui) {
      if (auto p = dropdown(ui, ImRect(20, 20, 120, 40), ui.make_id("scale"), items, selected))
        picks.push_back(*p);
    };
  }
};

TEST(Dropdown, OpensOnClickAndAnswersThePickedRowOnce) {
  Session s;
  DropHost d;
  s.click(ImVec2(60, 30));
  s.settle(d.draw());
  EXPECT_TRUE(d.picks.empty());
  // Rows start under the button: 5 points of margin, then rows of about 11.5 + 4 points.
  s.click(ImVec2(60, 40 + 5 + 15 * 2 + 6));
  s.settle(d.draw());
  ASSERT_EQ(d.picks.size(), 1u);
  EXPECT_EQ(d.picks[0], 2u);
  // Shut now: a click where the rows were reaches nothing.
  s.click(ImVec2(60, 40 + 5 + 15 * 2 + 6));
  s.settle(d.draw());
  EXPECT_EQ(d.picks.size(), 1u);
}

TEST(Dropdown, ClickingTheButtonAgainShutsThePopUp) {
  Session s;
  DropHost d;
  s.click(ImVec2(60, 30));
  s.settle(d.draw());
  s.click(ImVec2(60, 30));
  s.settle(d.draw());
  s.click(ImVec2(60, 40 + 5 + 6));
  s.settle(d.draw());
  EXPECT_TRUE(d.picks.empty());
}

// A list taller than the display scrolls; a row picked there, or Escape pressed once the rows have
// the focus (its scroll bar clicked), shuts it as a list that fits does.
TEST(Dropdown, AScrolledListShutsOnAPickAndOnEscape) {
  for (const bool by_escape : {false, true}) {
    SCOPED_TRACE(by_escape ? "Escape" : "pick");
    Session s(ImVec2(200, 120));
    DropHost d;
    d.items.assign(30, "Row");
    s.click(ImVec2(60, 30));
    s.settle(d.draw());
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    ASSERT_EQ(g.OpenPopupStack.Size, 1);
    const ImRect list = g.OpenPopupStack.back().Window->Rect();
    ASSERT_LT(list.Max.y, 120.5f);
    if (by_escape) {
      s.click(ImVec2(list.Max.x - 8, list.GetCenter().y));  // on the scroll bar
      s.settle(d.draw());
      ASSERT_EQ(g.OpenPopupStack.Size, 1);
      s.tap(ui::Key::Escape);
    } else {
      s.click(ImVec2(list.Min.x + 20, list.GetCenter().y));
    }
    s.settle(d.draw());
    EXPECT_EQ(d.picks.size(), by_escape ? 0u : 1u);
    EXPECT_EQ(g.OpenPopupStack.Size, 0) << "the list is still open";
  }
}

}  // namespace
}  // namespace plenvor::panels::kit
