#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dsp/tap.h"
#include "fx/fx_panel.h"
#include "fx/space/cache.h"
#include "fx/space/delay_panel.h"
#include "fx/space/echo_picture.h"
#include "fx/space/mod_kit.h"
#include "fx/space/reverb_panel.h"
#include "fx/space/time_kit.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "panels/fake_host.h"

namespace plenvor::panels::fx::space {
namespace {

using test::FakeHost;
using theme::rgb;

const ImRect PANEL(0, 0, 1040, 618);

// One effect panel drawn through the dispatcher, as the editor does, with a recording host.
struct Panel {
  FakeHost host;
  model::Plugin snapshot;
  FxView view;
  FxUi state;
  ImRect rect = PANEL;
  bool live = true;
  std::shared_ptr<model::Project> project = std::make_shared<model::Project>("p", 48000);

  explicit Panel(const std::string& kind) : host(kind) {
    snapshot.id = "plugin";
    snapshot.kind = kind;
  }
  void operator()(ui::Ui& ui) {
    ASSERT_TRUE(fx_panel(host, ui.cx, rect, "plugin", snapshot, view, state, 0, live, project, 0));
  }
};

// The last send's value of a parameter; NaN when the last send did not carry it.
double last_sent(const FakeHost& host, const std::string& name) {
  if (host.sends.empty()) return std::nan("");
  for (const auto& [n, v] : host.sends.back())
    if (n == name) return v;
  return std::nan("");
}

// Clicks a point and lets the panel settle.
void click(harness::Session& s, Panel& panel, ImVec2 at) {
  const auto draw = [&](ui::Ui& ui) { panel(ui); };
  s.frame(draw);
  s.click(at);
  s.settle(draw);
}

TEST(SpacePanels, OfferEditors) {
  for (const char* id : {"delay", "reverb", "phaser", "flanger", "tremolo"}) EXPECT_TRUE(has_panel(id)) << id;
}

TEST(SpacePanels, ChoicesSendTheirValues) {
  // The default editor: picture (12, 12)-(1028, 429), selector row at y 38..58; knob row from 443,
  // small row from 537.
  harness::Session s(PANEL.GetSize());
  {
    Panel delay("delay");
    delay.host.values["style"] = 0, delay.host.values["ping_pong"] = 1;
    click(s, delay, ImVec2(20 + 1000.0f / 5 * 0.5f, 48));  // "Digital", while ping-pong shows lit
    ASSERT_FALSE(delay.host.sends.empty());
    EXPECT_EQ(delay.host.sends.back().size(), 2u);
    EXPECT_EQ(last_sent(delay.host, "style"), 0);
    EXPECT_EQ(last_sent(delay.host, "ping_pong"), 0);
  }
  {
    Panel reverb("reverb");
    reverb.host.values["algo"] = 0;
    click(s, reverb, ImVec2(20 + 1000.0f / 6 * 0.5f, 48));  // "Plate"
    EXPECT_EQ(last_sent(reverb.host, "algo"), 1);
    click(s, reverb, ImVec2(20 + 1000.0f / 6 * 5.5f, 48));  // "Classic"
    EXPECT_EQ(last_sent(reverb.host, "algo"), 0);
  }
  {
    // Free rectangle of the tremolo: (22, 543)-(595.28, 598), rows 20 high.
    Panel trem("tremolo");
    const float w = (595.28f - 22) / 4;
    click(s, trem, ImVec2(22 + w * 2.5f, 553));  // "Square"
    EXPECT_EQ(last_sent(trem.host, "shape"), 2);
    click(s, trem, ImVec2(22 + (595.28f - 22) * 0.75f, 578));  // "Auto-pan (side to side)"
    EXPECT_EQ(last_sent(trem.host, "phase"), 180);
  }
  {
    // The flanger's switch, centred in (22, 543)-(412.4, 598) at y 560.
    Panel flanger("flanger");
    const double before = flanger.host.values["through_zero"];
    click(s, flanger, ImVec2(217.2f, 560));
    EXPECT_EQ(last_sent(flanger.host, "through_zero"), before > 0.5 ? 0 : 1);
    click(s, flanger, ImVec2(217.2f, 560));
    EXPECT_EQ(last_sent(flanger.host, "through_zero"), before > 0.5 ? 1 : 0);
  }
}

TEST(SpacePanels, SyncPickerWritesNotesFormsAndTheFreeRate) {
  // The phaser's picker: note row (22, 459)-(352, 479) of six, form row (22, 484)-(352, 504) of three.
  const auto note = [](int i) { return ImVec2(22 + 55 * (i + 0.5f), 469); };
  const auto form = [](int i) { return ImVec2(22 + 110 * (i + 0.5f), 494); };
  harness::Session s(PANEL.GetSize());
  Panel phaser("phaser");
  phaser.project->tempo = 120;
  phaser.host.values["sync"] = 1.5;  // dotted quarter
  click(s, phaser, form(2));         // "Triplet"
  EXPECT_NEAR(last_sent(phaser.host, "sync"), 2.0 / 3, 1e-4);
  phaser.host.values["sync"] = 1.5;
  click(s, phaser, note(5));  // "4 bars" dotted would be 24 beats: the straight 16 instead
  EXPECT_EQ(last_sent(phaser.host, "sync"), 16);
  phaser.host.values["sync"] = 2.0 / 3;  // the triplet quarter is still recognised
  click(s, phaser, note(2));             // "1/2" keeps the triplet form
  EXPECT_NEAR(last_sent(phaser.host, "sync"), 4.0 / 3, 1e-9);
  phaser.host.values["sync"] = 1;
  click(s, phaser, note(0));  // Free keeps the rate heard: 2 beats a second over one beat
  EXPECT_EQ(last_sent(phaser.host, "sync"), 0);
  EXPECT_EQ(last_sent(phaser.host, "rate_hz"), 2);
  const size_t sends = phaser.host.sends.size();
  phaser.host.values["sync"] = 0;
  click(s, phaser, form(1));  // the form row ignores clicks while free
  EXPECT_EQ(phaser.host.sends.size(), sends);
}

TEST(SpacePanels, KnobsReachTheirMaximumOverTheirTravel) {
  harness::Session s(PANEL.GetSize());
  const struct {
    const char* kind;
    const char* name;
    ImVec2 centre;
    float travel;
  } cases[] = {
      {"phaser", "depth", ImVec2(695, 476), BIG_TRAVEL},    // first row, after the rate knob
      {"phaser", "spread", ImVec2(676, 560), SMALL_TRAVEL},  // second row, fourth knob
      {"tremolo", "depth", ImVec2(695, 476), BIG_TRAVEL},
  };
  for (const auto& c : cases) {
    Panel panel(c.kind);
    panel.host.values[c.name] = panel.host.spec(c.name)->min;
    const auto draw = [&](ui::Ui& ui) { panel(ui); };
    s.move(ImVec2(1035, 610));
    s.frame(draw);
    s.drag(c.centre, ImVec2(c.centre.x, c.centre.y - c.travel - 1), 12, draw);
    for (int i = 0; i < 5; ++i) s.frame(draw);
    EXPECT_EQ(panel.host.log.front(), std::string("begin ") + c.name);
    EXPECT_EQ(panel.host.log.back(), std::string("end ") + c.name);
    EXPECT_DOUBLE_EQ(panel.host.values[c.name], panel.host.spec(c.name)->max) << c.kind << " " << c.name;
  }
  // Short of the travel it stays short of the maximum.
  Panel panel("phaser");
  panel.host.values["depth"] = 0;
  const auto draw = [&](ui::Ui& ui) { panel(ui); };
  s.drag(ImVec2(695, 476), ImVec2(695, 476 - 115), 8, draw);
  for (int i = 0; i < 5; ++i) s.frame(draw);
  EXPECT_NEAR(panel.host.values["depth"], 0.5, 0.011);
}

TEST(SpacePanels, PicturesBuildOnceUntilAnInputChanges) {
  harness::Session s(PANEL.GetSize());
  Panel delay("delay");
  const auto draw = [&](ui::Ui& ui) { delay(ui); };
  // Until the fonts the panel asks for are baked, each new atlas makes the picture again.
  for (int i = 0; i < 3; ++i) s.frame(draw);
  clear_pictures();
  const auto built = [&](int frames) {
    const uint64_t before = builds();
    for (int i = 0; i < frames; ++i) s.frame(draw);
    return builds() - before;
  };
  EXPECT_EQ(built(3), 1u);
  EXPECT_EQ(built(3), 0u);
  delay.host.values["feedback"] = 0.5;
  EXPECT_EQ(built(3), 1u);
  delay.rect.Max.x -= 0.25f;
  EXPECT_EQ(built(3), 1u);
  delay.snapshot.dim = true;
  EXPECT_EQ(built(3), 1u);
  s.set_scale(2);
  EXPECT_EQ(built(3), 1u);
  delay.project->tempo = 90;  // a synced picture follows the tempo
  delay.host.values["sync"] = 1;
  EXPECT_EQ(built(3), 1u);

  // Every modulation panel keeps one picture too.
  for (const char* kind : {"reverb", "phaser", "flanger", "tremolo"}) {
    Panel panel(kind);
    const auto d = [&](ui::Ui& ui) { panel(ui); };
    const uint64_t before = builds();
    for (int i = 0; i < 3; ++i) s.frame(d);
    EXPECT_EQ(builds() - before, 1u) << kind;
  }
}

TEST(SpacePanels, TwoDelayEditorsKeepTheirOwnPictures) {
  harness::Session a(PANEL.GetSize()), b(PANEL.GetSize());
  Panel one("delay"), two("delay");
  one.host.values["time_ms"] = 200;
  two.host.values["time_ms"] = 500;
  const auto draw_one = [&](ui::Ui& ui) { one(ui); };
  const auto draw_two = [&](ui::Ui& ui) { two(ui); };
  for (int i = 0; i < 3; ++i) a.frame(draw_one), b.frame(draw_two);  // the fonts baked
  clear_pictures();
  const uint64_t before = builds();
  for (int i = 0; i < 4; ++i) a.frame(draw_one), b.frame(draw_two);
  EXPECT_EQ(builds() - before, 2u);
  EXPECT_EQ(entries(), 2u);
  const Cached* first = find(key(editor_of(&a.cx()), "plugin", 0));
  const Cached* second = find(key(editor_of(&b.cx()), "plugin", 0));
  ASSERT_TRUE(first && second);
  ASSERT_GE(first->items.size(), 2u);
  ASSERT_GE(second->items.size(), 2u);
  // The second bar stands one delay time after the first: 200 ms against 500 ms.
  EXPECT_LT(first->items[1].x0 - first->items[0].x0, second->items[1].x0 - second->items[0].x0);
}

TEST(SpacePanels, CacheEmptiesWhenFull) {
  harness::Session s(PANEL.GetSize());
  clear_pictures();
  Panel delay("delay");
  const auto draw = [&](ui::Ui& ui) { delay(ui); };
  for (int i = 0; i < static_cast<int>(MAX_PICTURES); ++i) {
    delay.snapshot.id = "slot" + std::to_string(i);
    s.frame(draw);
  }
  EXPECT_EQ(entries(), MAX_PICTURES);
  delay.snapshot.id = "one more";
  s.frame(draw);
  EXPECT_EQ(entries(), 1u);
}

}  // namespace
}  // namespace plenvor::panels::fx::space
