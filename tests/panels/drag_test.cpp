#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "harness/gui_session.h"
#include "param/drag_maps.h"
#include "param/position.h"
#include "widgets/drag.h"

namespace plenvor::panels::widgets {
namespace {

using harness::Session;

const dsp::ParamSpec LINEAR{"mix", "", "", 0.0, 1.0, 0.5};

// One knob-like control at (100..140, 100..140) on a parameter the test plays host for: values
// sent are recorded, and the host's value follows them only when `host_follows` is set.
struct Knob {
  double host = 0;
  bool host_follows = true;
  Mapping map = param::knob_map(LINEAR);
  std::vector<Dragged> frames;
  std::vector<std::pair<double, std::string>> sent;
  ImGuiID id = 0;

  harness::Draw draw() {
    return [this](ui::Ui& ui) {
      id = ui.make_id("knob");
      const ui::Response r = ui::interact(ui, ImRect(100, 100, 140, 140), id, ui::CLICK_AND_DRAG);
      const Dragged d = drag_state(ui, r, host, map);
      frames.push_back(d);
      if (auto s = d.send()) {
        sent.push_back(*s);
        if (host_follows) host = s->first;
      }
    };
  }
};

TEST(Drag, PressAndReleaseWithoutMotionSendsNothingAndLeavesNoRecord) {
  Session s;
  Knob k;
  s.click(ImVec2(120, 120));
  s.settle(k.draw());
  EXPECT_TRUE(k.sent.empty());
  EXPECT_FALSE(s.cx().memory.get<DragSt>(ui::combine(k.id, "drag_state")).has_value());
  EXPECT_TRUE(std::none_of(k.frames.begin(), k.frames.end(),
                           [](const Dragged& d) { return d.final_value || d.live_value; }));
}

TEST(Drag, LiveValuesAreThrottledAndTheReleaseSendsTheFinalValueInTheSameGesture) {
  Session s;
  Knob k;
  // 95 points up over 30 frames of 1/60 s: the middle of a linear range.
  s.drag(ImVec2(120, 135), ImVec2(120, 40), 30, k.draw());
  ASSERT_FALSE(k.sent.empty());
  EXPECT_NEAR(k.sent.back().first, 0.5, 1e-9);
  // The first live value goes no earlier than 0.033 s after the start: not on frames 1 and 2.
  EXPECT_FALSE(k.frames[0].live_value || k.frames[1].live_value);
  size_t live = 0;
  for (const Dragged& d : k.frames) live += d.live_value.has_value();
  EXPECT_LE(live, 16u);  // at most every second frame at 60 frames a second
  EXPECT_GE(live, 10u);
  EXPECT_TRUE(k.frames.back().final_value.has_value());
  for (const auto& [v, tag] : k.sent) EXPECT_EQ(tag, k.sent.front().second);
  EXPECT_EQ(k.sent.front().second.rfind("ui-", 0), 0u);
}

TEST(Drag, ShortDragSendsExactlyTheFinalValue) {
  Session s;
  Knob k;
  s.move(ImVec2(120, 120));
  s.press();
  s.frame(k.draw());
  s.move(ImVec2(120, 101));  // 19 points up: 0.1 of the range
  s.frame(k.draw(), 0.01f);
  s.release();
  s.frame(k.draw(), 0.01f);
  ASSERT_EQ(k.sent.size(), 1u);
  EXPECT_NEAR(k.sent[0].first, 0.1, 1e-12);
  EXPECT_TRUE(k.frames.back().final_value.has_value());
}

TEST(Drag, GestureNumbersGrow) {
  Session s;
  Knob k;
  s.drag(ImVec2(120, 120), ImVec2(120, 100), 3, k.draw());
  k.host_follows = true;
  s.settle(k.draw());
  const std::string first = k.sent.back().second;
  s.drag(ImVec2(120, 120), ImVec2(120, 110), 3, k.draw());
  const std::string second = k.sent.back().second;
  EXPECT_GT(std::stoull(second.substr(3)), std::stoull(first.substr(3)));
  EXPECT_EQ(gesture_name(7), "ui-7");
}

TEST(Drag, ShiftScalesTheWholeOffsetAtOnce) {
  Session s;
  Knob k;
  s.move(ImVec2(120, 135));
  s.press();
  s.frame(k.draw());
  s.move(ImVec2(120, 40));
  s.frame(k.draw());
  EXPECT_NEAR(k.frames.back().shown, 0.5, 1e-9);
  s.modifiers({.shift = true});
  s.frame(k.draw());
  EXPECT_NEAR(k.frames.back().shown, 0.095, 1e-9);
  s.release();
  s.frame(k.draw());
  EXPECT_NEAR(k.sent.back().first, 0.095, 1e-9);
}

TEST(Drag, AfterReleaseTheReleasedValueShowsUntilTheHostCatchesUpOrHalfASecond) {
  Session s;
  Knob k;
  k.host_follows = false;
  s.drag(ImVec2(120, 120), ImVec2(120, 101), 4, k.draw());
  const double released = k.sent.back().first;
  EXPECT_NEAR(released, 0.1, 1e-9);
  s.frame(k.draw(), 0.2f);
  EXPECT_EQ(k.frames.back().shown, released);  // host still says 0
  s.frame(k.draw(), 0.2f);
  EXPECT_EQ(k.frames.back().shown, released);
  s.frame(k.draw(), 0.2f);  // 0.6 s after release
  EXPECT_EQ(k.frames.back().shown, 0.0);

  // Catching up ends settling on that frame.
  s.drag(ImVec2(120, 120), ImVec2(120, 101), 4, k.draw());
  s.frame(k.draw());
  EXPECT_EQ(k.frames.back().shown, k.sent.back().first);
  k.host = k.sent.back().first + 5e-10;
  s.frame(k.draw());
  EXPECT_EQ(k.frames.back().shown, k.host);
}

TEST(Drag, ReturningToTheStartAfterLiveValuesStillSendsAFinalValue) {
  Session s;
  Knob k;
  s.move(ImVec2(120, 120));
  s.press();
  s.frame(k.draw());
  s.move(ImVec2(120, 80));
  s.frame(k.draw());
  s.frame(k.draw());
  ASSERT_TRUE(k.frames.back().live_value.has_value());  // a live value went out on this frame
  s.move(ImVec2(120, 120));  // back to the start value within the throttle interval
  s.frame(k.draw());
  s.release();
  s.frame(k.draw());
  ASSERT_TRUE(k.frames.back().final_value.has_value());
  EXPECT_EQ(*k.frames.back().final_value, 0.0);
  EXPECT_EQ(k.host, 0.0);  // the parameter does not keep the stale live value
}

TEST(Drag, NonNumberMappingsAreNeverSent) {
  Session s;
  Knob k;
  k.map = [](double, ImVec2, ImVec2, bool) { return std::nan(""); };
  s.drag(ImVec2(120, 120), ImVec2(120, 60), 8, k.draw());
  EXPECT_TRUE(k.sent.empty());
}

TEST(Drag, ARecordOfAnotherTypeReadsAsNone) {
  Session s;
  Knob k;
  // Put a foreign value under the knob's drag key, then draw: idle, showing the host value.
  s.frame([&](ui::Ui& ui) {
    const ImGuiID id = ui.make_id("knob");
    ui.cx.memory.put(ui::combine(id, "drag_state"), 42);
  });
  k.host = 0.3;
  s.frame(k.draw());
  EXPECT_EQ(k.frames.back().shown, 0.3);
  EXPECT_FALSE(k.frames.back().dragging);
}

TEST(Memory, WrongTypeReadsAsAbsent) {
  ui::Memory m;
  m.put(1, 2.5);
  EXPECT_EQ(m.get<double>(1), 2.5);
  EXPECT_FALSE(m.get<float>(1).has_value());
  EXPECT_FALSE(m.get<double>(2).has_value());
  m.put(1, DragSt{});
  EXPECT_FALSE(m.get<double>(1).has_value());
  EXPECT_TRUE(m.get<DragSt>(1).has_value());
}

}  // namespace
}  // namespace plenvor::panels::widgets
