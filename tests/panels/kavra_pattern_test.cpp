// The analog synth's pattern card: the pitch grid's range, step recording's bookkeeping, the step
// parameters by index, and the sequencer view's recording, drags and switches.
#include <gtest/gtest.h>

#include "dsp/tap.h"
#include "harness/gui_session.h"
#include "kavra/pattern_model.h"
#include "kavra/sections.h"
#include "panels/fake_host.h"

namespace plenvor::panels::kavra {
namespace {

TEST(KavraPattern, GridRangeFollowsTheLowestStep) {
  std::array<Step, STEPS> steps{};
  steps[3].note = -12;
  const PitchScale normal = pitch_scale(steps, 100, 212);
  EXPECT_EQ(normal.range, 12);
  EXPECT_FLOAT_EQ(normal.y(-12), 100 + 212 - 6);  // the lowest pitch at the grid's foot
  EXPECT_FLOAT_EQ(normal.y(24), 106);
  steps[9].note = -13;
  const PitchScale deep = pitch_scale(steps, 100, 212);
  EXPECT_EQ(deep.range, 24);
  EXPECT_FLOAT_EQ(deep.y(-24), 306);
  EXPECT_FLOAT_EQ(deep.y(24), 106);
}

TEST(KavraPattern, StepRecordingWritesFromTheFirstKeyAndStopsAfterSixteen) {
  KavraUi state;
  std::optional<int32_t> root;
  toggle_recording(state);
  // Armed: the first look only synchronises with the count.
  EXPECT_FALSE(record_step(state, root, 5, 60, 4));
  EXPECT_FALSE(record_step(state, root, 5, 60, 4));
  const auto first = record_step(state, root, 6, 48, 4);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->step, 1u);
  EXPECT_EQ(first->note, 0);
  EXPECT_EQ(first->length, 4);
  const auto second = record_step(state, root, 7, 55, 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->step, 2u);
  EXPECT_EQ(second->note, 7);
  EXPECT_EQ(second->length, 2);  // raised to the step written
  const auto far = record_step(state, root, 8, 48 + 30, 16);
  ASSERT_TRUE(far);
  EXPECT_EQ(far->note, 24);  // limited to two octaves
  float count = 8;
  for (uint32_t n = 4; n <= 16; ++n) {
    ASSERT_TRUE(state.rec) << n;
    const auto w = record_step(state, root, ++count, 36, 16);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->step, n);
    EXPECT_EQ(w->note, -12);
  }
  EXPECT_FALSE(state.rec);
  EXPECT_FALSE(record_step(state, root, ++count, 50, 16));
  // Armed again: step 1 with a new root.
  toggle_recording(state);
  EXPECT_FALSE(record_step(state, root, count, 50, 16));
  const auto again = record_step(state, root, count + 1, 62, 16);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->step, 1u);
  EXPECT_EQ(again->note, 0);
  EXPECT_EQ(root, 62);
}

TEST(KavraPattern, StepParametersByIndex) {
  EXPECT_EQ(step_param(0, STEP_NOTE).name(), "seq_s1_note");
  EXPECT_EQ(step_param(6, STEP_ACCENT).name(), "seq_s7_accent");
  EXPECT_EQ(step_param(15, STEP_GLIDE).name(), "seq_s16_glide");
}


// The pattern card over (0, 0, width, 300), its sequencer view shown, with a tap of its own.
struct Card {
  test::FakeHost host{"kavra"};
  KavraUi state;
  model::Plugin snapshot;
  dsp::FxTap tap{0, 0};
  float width = 600;
  void operator()(ui::Ui& ui) { sf_pattern(host, ui, ImRect(0, 0, width, 300), snapshot, state, &tap); }
};

TEST(KavraSequencer, RecLampArmsAndPlayedKeysWriteStepsEvenWhenNarrow) {
  Card card;
  card.state.seq_tab = true;
  harness::Session session({640, 320});
  card.tap.set_meter(6, 10);  // ten notes played before
  session.frame(std::ref(card));
  session.click(ImVec2(600 - 182, 14));  // REC: armed, the present count only noted
  session.settle(std::ref(card));
  ASSERT_TRUE(card.state.rec);
  EXPECT_TRUE(card.host.sends.empty());
  card.tap.set_meter(6, 11), card.tap.set_meter(7, 50);
  session.frame(std::ref(card));
  card.width = 500;  // no REC lamp now, yet recording goes on
  card.tap.set_meter(6, 12), card.tap.set_meter(7, 57);
  session.frame(std::ref(card));
  EXPECT_EQ(card.host.values["seq_s1_note"], 0);
  EXPECT_EQ(card.host.values["seq_s2_note"], 7);
  EXPECT_EQ(card.host.values["seq_s2_on"], 1);
  EXPECT_EQ(card.state.rec_step, 2u);
  ASSERT_EQ(card.host.sends.size(), 2u);
  EXPECT_EQ(card.host.sends[1].size(), 3u);  // note, on and length in one change
}

TEST(KavraSequencer, StepDragStopsAtTheRangeAndSwitchCellsToggle) {
  Card card;
  card.state.seq_tab = true;
  harness::Session session({640, 320});
  session.frame(std::ref(card));
  // Content (10, 28, 590, 292): the grid from y 58 to 225, steps 36.25 wide.
  session.drag(ImVec2(28, 150), ImVec2(28, 310), 8, std::ref(card));
  EXPECT_EQ(card.host.values["seq_s1_note"], -12);
  card.host.values["seq_s2_note"] = -13;  // below -12: the grid shows down to -24, and drags reach it
  session.frame(std::ref(card));
  session.drag(ImVec2(64, 150), ImVec2(64, 310), 8, std::ref(card));
  EXPECT_EQ(card.host.values["seq_s2_note"], -24);
  session.drag(ImVec2(28, 150), ImVec2(28, 310), 8, std::ref(card));
  EXPECT_EQ(card.host.values["seq_s1_note"], -24);
  // The ACCENT row's cell of step 3 (centre y 225 + 4 + 15 + 7.5).
  session.click(ImVec2(10 + 36.25f * 2.5f, 251.5f));
  session.settle(std::ref(card));
  EXPECT_EQ(card.host.values["seq_s3_accent"], 1);
  session.click(ImVec2(10 + 36.25f * 2.5f, 251.5f));
  session.settle(std::ref(card));
  EXPECT_EQ(card.host.values["seq_s3_accent"], 0);
}

}  // namespace
}  // namespace plenvor::panels::kavra
