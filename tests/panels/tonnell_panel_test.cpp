// The drum-kit panel through a recording host on generated kits: pictures at the effect size and
// the compact size with the pads and their names, a pad click auditioning by the click's height,
// a dropped file assigned off the frame, the kit browser's lists, empty texts, loading, and a
// failed download offering a retry.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dsp/tap.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "panels/fake_host.h"
#include "panels/tonnell_kits.h"
#include "tonnell/browser.h"
#include "tonnell/pads.h"
#include "tonnell/panel.h"
#include "tonnell/row.h"

namespace plenvor::panels::tonnell {
namespace {

using test::FakeHost;
using theme::rgb;

namespace st = dsp::tonnell::state;

// Builds the text a test puts in plugin.state before it calls settle. The folder and the id are
// separate fields of the state, and both are set here; the browser tests skip this helper and
// leave the plugin without a state.
std::string state_of(const std::filesystem::path& dir, const std::string& id) {
  st::State s;
  s.kit = dir.string();
  s.kit_id = id;
  return s.encode().value();
}

// The panel together with all it needs between frames: the host that records its requests and
// commands, its view state, the plugin and a clock. Calling the object draws one frame, so tests
// wrap it in a lambda and hand that to the session. The tap stays null throughout. The lambdas
// capture the fixture by reference, so it must outlive each use of them.
struct TonnellPanel {
  FakeHost host{"tonnell"};
  TonnellState st;
  model::Plugin plugin;
  std::shared_ptr<dsp::FxTap> tap;
  ImRect rect;
  double now = 100;

  explicit TonnellPanel(ImVec2 size) : rect(ImVec2(0, 0), size) { plugin.kind = "tonnell"; }
  void operator()(ui::Ui& ui) {
    // Panel time moves by a sixtieth of a second per drawn frame, whatever the real time. A test
    // can therefore pass a known span by counting frames: 40 frames are about 0.67 s.
    now += 1.0 / 60;
    const Frame f{host, ui, "plugin", now, 48000, tap.get()};
    panel(f, rect, plugin, st);
  }
  // Frames until the derived view of the present state has arrived.
  void settle(harness::Session& s) {
    const auto draw = [&](ui::Ui& ui) { (*this)(ui); };
    // The view is worked out on a worker thread, so the loop sleeps for real time between frames,
    // 2000 rounds at most. Panel time meanwhile runs far faster than the sleeps and can pass the 3
    // s after which derive_due wants a fresh view. That is why arrival alone does not end the
    // loop: a derivation still running must finish too.
    for (int i = 0; i < 2000 && (!st.derived.arrived || st.derived.running); ++i) {
      s.frame(draw);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A fatal assertion needs a function returning void, and it returns from settle only, not from
    // the test that called it.
    ASSERT_TRUE(st.derived.arrived);
    // One more frame, so that the caller starts from a picture drawn wholly with the arrived view.
    s.frame(draw);
  }
  // Names in the order they were sent, so that a test can compare the whole list at once and
  // thereby also rule out extra commands.
  std::vector<std::string> command_names() const {
    std::vector<std::string> names;
    for (const auto& c : host.commands) names.push_back(c.name);
    return names;
  }
};

// Whether the rectangle holds pixels of a light text colour (a name drawn on a pad).
bool has_light_text(const harness::GlTarget& gl, const ImRect& r) {
  // Scans whole pixels row by row, with the lower right edges left out, and stops at the first
  // hit. All three channels must exceed 0xA0: the amber outline F2 B5 44 fails on blue and the
  // idle fill 17 19 1D fails on each channel, so neither passes for text.
  for (int y = static_cast<int>(r.Min.y); y < static_cast<int>(r.Max.y); ++y)
    for (int x = static_cast<int>(r.Min.x); x < static_cast<int>(r.Max.x); ++x) {
      const theme::Rgba c = gl.pixel(x, y);
      if (c.r > 0xA0 && c.g > 0xA0 && c.b > 0xA0) return true;
    }
  return false;
}

// Draws the same 17-pad kit at both sizes, checks a few pixels and saves a picture of each. The
// test is skipped, not failed, where no GL target can be opened.
TEST(TonnellPanel, PicturesAtTheEffectAndCompactSizesShowThePadsWithTheirNames) {
  test::TonnellKits kits;
  const auto dir = kits.kit("oak", 17);
  // The widths lie on either side of 776 points, where layout_of changes to the compact form: 1040
  // gives the full layout, 720 the compact one.
  for (const ImVec2 size : {ImVec2(1040, 640), ImVec2(720, 480)}) {
    harness::Session s(size);
    auto opened = harness::GlTarget::open(static_cast<int>(size.x), static_cast<int>(size.y));
    if (!opened) GTEST_SKIP() << opened.error().message;
    harness::GlTarget& gl = **opened;
    gl.attach(s.cx());
    TonnellPanel p(size);
    p.plugin.state = state_of(dir, "oak");
    p.settle(s);
    const auto draw = [&](ui::Ui& ui) { p(ui); };
    // Magenta is passed because none of the pixel checks below expects it, so a spot the panel
    // failed to paint cannot pass for one of its own colours.
    gl.render(s.frame(draw), rgb(255, 0, 255));
    const Layout l = layout_of(p.rect, 1);
    EXPECT_EQ(l.compact, size.x < 776);
    EXPECT_EQ(gl.pixel(2, 2), rgb(0x0A, 0x0B, 0x0D));
    const ImRect c = pad_content(l.pads);
    // The first, a middle and the last slot of the bank, which between them would show a grid that
    // is shifted or cut off.
    for (const size_t slot : {size_t{0}, size_t{5}, size_t{15}}) {
      const ImRect pad = pad_slot(c, slot);
      // Pad 1 (note 36) is selected; the others show their idle fill inside the outline.
      if (slot != 0) {
        // The sample lies 20 points above the pad's lower edge, whereas the name is looked for in
        // a strip 4 to 21 points below its upper edge.
        EXPECT_EQ(gl.pixel(static_cast<int>(pad.GetCenter().x), static_cast<int>(pad.Max.y - 20)), rgb(0x17, 0x19, 0x1D))
            << slot;
      }
      EXPECT_TRUE(has_light_text(gl, ImRect(pad.Min.x + 8, pad.Min.y + 4, pad.Max.x - 6, pad.Min.y + 21))) << slot;
    }
    // Nothing has been clicked, so this is the selection the panel starts with: note 36, the pad
    // in slot 0 of the first bank.
    EXPECT_EQ(p.st.selected_pad, 36);
    std::filesystem::create_directories(PLENVOR_ARTIFACTS);
    const std::string name = "tonnell_" + std::to_string(static_cast<int>(size.x)) + "x" +
                             std::to_string(static_cast<int>(size.y)) + ".png";
    // Only the saving is checked. The files are named by size, tonnell_1040x640.png and
    // tonnell_720x480.png, so the second round does not overwrite the first.
    EXPECT_TRUE(gl.save_png(std::string(PLENVOR_ARTIFACTS) + "/" + name).ok());
  }
}

// Slot and bank together give the note: 36 + 16 * bank + slot. Slot 2 of the first bank is 38, and
// slot 0 of bank B is 52.
TEST(TonnellPanel, PadClicksAuditionByHeightAndBanksSwitch) {
  test::TonnellKits kits;
  const auto dir = kits.kit("oak", 17);
  const ImVec2 size(1040, 640);
  harness::Session s(size);
  TonnellPanel p(size);
  p.plugin.state = state_of(dir, "oak");
  p.settle(s);
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  const Layout l = layout_of(p.rect, 1);
  const ImRect c = pad_content(l.pads);
  const ImRect third = pad_slot(c, 2);  // note 38
  // Velocity falls from 127 at the pad's top to 40 at its bottom, a span of 87. One point inside
  // the edge costs 87 divided by the pad's height, which is why the limits are 125 here and 42
  // below rather than the exact ends.
  s.click(ImVec2(third.GetCenter().x, third.Min.y + 1));
  // The click is given no draw function; the frames drawn by this settle are the ones in which the
  // panel answers it.
  s.settle(draw);
  ASSERT_EQ(p.command_names(), std::vector<std::string>{"tonnell_audition"});
  EXPECT_EQ(p.host.commands[0].args["pad"], 38);
  EXPECT_GE(p.host.commands[0].args["velocity"].get<int>(), 125);
  EXPECT_EQ(p.st.selected_pad, 38);
  EXPECT_GT(p.st.flash[38], 0.5f);  // the click lights it at once
  s.click(ImVec2(third.GetCenter().x, third.Max.y - 1));
  s.settle(draw);
  ASSERT_EQ(p.host.commands.size(), 2u);
  EXPECT_LE(p.host.commands[1].args["velocity"].get<int>(), 42);

  // Bank B holds pad 17 alone, at the bottom left.
  const ImRect bank_b(l.pads.Max.x - 10 - 26, l.pads.Min.y + 4, l.pads.Max.x - 10, l.pads.Min.y + 22);
  // The button's rectangle is worked out by hand from the pad area: 26 points wide, 18 high, 10 in
  // from the right and 4 down from the top. It has to follow the panel's drawing if that moves.
  s.click(bank_b.GetCenter());
  s.settle(draw);
  EXPECT_EQ(p.st.bank, 1u);
  // The slot rectangles do not depend on the bank, so the same grid is clicked again and only the
  // note behind the slot has changed.
  s.click(pad_slot(c, 0).GetCenter());
  s.settle(draw);
  EXPECT_EQ(p.host.commands.back().args["pad"], 52);
  const size_t before = p.host.commands.size();
  // Slot 1 of bank B would be note 53, an eighteenth pad, which a kit of 17 does not have. The
  // click must send nothing.
  s.click(pad_slot(c, 1).GetCenter());  // an empty slot
  s.settle(draw);
  EXPECT_EQ(p.host.commands.size(), before);
}

TEST(TonnellPanel, AFileDroppedOnAPadIsAssignedByARequest) {
  test::TonnellKits kits;
  const auto dir = kits.kit("oak", 8);
  const ImVec2 size(1040, 640);
  harness::Session s(size);
  TonnellPanel p(size);
  p.plugin.state = state_of(dir, "oak");
  p.settle(s);
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  const ImRect c = pad_content(layout_of(p.rect, 1).pads);
  // A drop carries only file paths, so the panel finds its pad from the pointer. The pointer has
  // to rest there before the drop is set.
  s.move(pad_slot(c, 2).GetCenter());
  s.settle(draw);
  // The host keeps all requests in one list, so those under the drop key are picked out before
  // they are counted.
  const auto drops = [&] {
    std::vector<FakeHost::Request> found;
    for (const auto& r : p.host.requests)
      if (r.key == DROP_KEY) found.push_back(r);
    return found;
  };
  p.host.drop = std::vector<std::string>{"/tmp/some.wav"};
  s.frame(draw);
  ASSERT_EQ(drops().size(), 1u);
  EXPECT_EQ(drops()[0].name, "tonnell_sample_assign");
  EXPECT_EQ(drops()[0].args["pad"], 38);
  EXPECT_EQ(drops()[0].args["file"], "/tmp/some.wav");
  // Emptying the host's drop is how the panel marks it as taken; left in place, it would be met
  // again on the next frame.
  EXPECT_FALSE(p.host.drop);
  EXPECT_EQ(p.st.selected_pad, 38);
  // A refusal reaches the status line.
  p.host.replies.emplace(std::string(DROP_KEY), host::Reply{Error{"cannot use /x: audio file too long"}});
  s.frame(draw);
  ASSERT_FALSE(p.host.statuses.empty());
  // The host's message reaches the status line unchanged behind an "error: " prefix.
  EXPECT_EQ(p.host.statuses.back(), "error: cannot use /x: audio file too long");
  // Dropped in the gap between two pads: taken and discarded; outside the grid: left alone.
  const ImRect a = pad_slot(c, 0), b = pad_slot(c, 1);
  // Halfway between the right edge of slot 0 and the left edge of slot 1, so inside the grid but
  // on no pad.
  s.move(ImVec2((a.Max.x + b.Min.x) / 2, a.GetCenter().y));
  s.settle(draw);
  p.host.drop = std::vector<std::string>{"/tmp/gap.wav"};
  s.frame(draw);
  EXPECT_FALSE(p.host.drop);
  s.move(ImVec2(size.x - 20, size.y - 20));
  s.settle(draw);
  p.host.drop = std::vector<std::string>{"/tmp/outside.wav"};
  s.frame(draw);
  EXPECT_TRUE(p.host.drop);
  // The count is still the one from the first drop, which covers both the discarded file and the
  // one left alone.
  EXPECT_EQ(drops().size(), 1u);
}

// The compact layout's knob rows edit the selected pad: TUNE and DECAY, then LEVEL and DRIVE.
TEST(TonnellPanel, CompactRowsEditTheSelectedPad) {
  test::TonnellKits kits;
  const auto dir = kits.kit("oak", 8);
  // 760 points is below the 776 where the compact layout ends, so compact_rows has rows to give.
  const ImVec2 size(760, 520);
  harness::Session s(size);
  TonnellPanel p(size);
  p.plugin.state = state_of(dir, "oak");
  p.settle(s);
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  const Layout l = layout_of(p.rect, 1);
  ASSERT_TRUE(l.compact);
  const CompactRows rows = compact_rows(l);
  EXPECT_GE(rows.first.Min.x, l.pads.Max.x);
  EXPECT_LE(rows.second.Max.y + 20, l.body.Max.y) << "both rows above the caption at the bottom";
  const std::pair<ImRect, const char*> knobs[] = {{rows.first, "tune_st"},
                                                  {rows.first, "decay_ms"},
                                                  {rows.second, "level_db"},
                                                  {rows.second, "drive"}};
  for (size_t k = 0; k < 4; ++k) {
    // The table lists each row's knobs from left to right, so k % 2 is the knob's column among the
    // row's two.
    const ImVec2 c = row_centre(knobs[k].first, 2, k % 2, rows.size);
    const size_t before = p.host.commands.size();
    // For k == 1 the target is c.y + 40, a drag downward; the other three go 40 points up. A knob
    // already at its top has nothing to change when dragged up and would send no command.
    s.drag(c, ImVec2(c.x, c.y - (k == 1 ? -40 : 40)), 4, draw);  // decay starts at its top
    s.settle(draw);
    // A drag may send more than one command, so the test asks only for growth and then reads the
    // last one. Without this check back() could be the command of the previous knob.
    ASSERT_GT(p.host.commands.size(), before) << knobs[k].second;
    const auto& sent = p.host.commands.back();
    EXPECT_EQ(sent.name, "tonnell_pad_set");
    EXPECT_EQ(sent.args["pad"], 36);
    EXPECT_TRUE(sent.args["set"].contains(knobs[k].second)) << sent.args.dump();
  }
}

// Files dragged over the window from outside outline the pad under the pointer before the drop.
TEST(TonnellPanel, FilesHoveringOutlineThePadUnderThePointer) {
  test::TonnellKits kits;
  const auto dir = kits.kit("oak", 8);
  const ImVec2 size(1040, 640);
  harness::Session s(size);
  auto opened = harness::GlTarget::open(static_cast<int>(size.x), static_cast<int>(size.y));
  if (!opened) GTEST_SKIP() << opened.error().message;
  harness::GlTarget& gl = **opened;
  gl.attach(s.cx());
  TonnellPanel p(size);
  p.plugin.state = state_of(dir, "oak");
  p.settle(s);
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  const ImRect c = pad_content(layout_of(p.rect, 1).pads);
  const ImRect hovered = pad_slot(c, 2), other = pad_slot(c, 3);
  s.move(hovered.GetCenter());
  s.settle(draw);
  // Reads one point inside the pad's left edge at half its height, where the outline runs and no
  // name is drawn.
  const auto edge = [&](const ImRect& r) { return gl.pixel(static_cast<int>(r.Min.x) + 1, static_cast<int>(r.GetCenter().y)); };
  const theme::Rgba amber = rgb(0xF2, 0xB5, 0x44);
  gl.render(s.frame(draw), rgb(255, 0, 255));
  EXPECT_NE(edge(hovered), amber) << "nothing dragged: no outline";
  // The flag is set by hand on the session's context, with no drop given to the host, so the
  // outline must come from the hovering alone.
  s.cx().files_dragged = true;
  gl.render(s.frame(draw), rgb(255, 0, 255));
  EXPECT_EQ(edge(hovered), amber);
  // The neighbour stays plain, which shows that the outline follows the pointer and is not put on
  // the whole grid.
  EXPECT_NE(edge(other), amber);
}

// The browser shown over the whole body when no kit is loaded.
TEST(TonnellBrowser, ListsLoadsAndOffersARetryForAFailedDownload) {
  test::TonnellKits kits;
  const ImVec2 size(1040, 640);
  harness::Session s(size);
  TonnellPanel p(size);
  // No state was set on the plugin, so no kit is loaded and the browser fills the body.
  p.settle(s);
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  // Settling draws several frames, yet there is a single request: the list is not asked for again
  // while its answer is pending.
  ASSERT_EQ(p.host.requests.size(), 1u);  // the kit list, asked for at once
  EXPECT_EQ(p.host.requests[0].key, "tn_kits");
  EXPECT_EQ(p.host.requests[0].args, (json::Value{{"online", false}}));
  EXPECT_TRUE(p.st.kits_pending);
  p.host.replies.emplace("tn_kits", host::Reply{json::Value{
                                        {"installed", {{{"id", "oak"}, {"name", "Oak"}, {"path", "/kits/oak"}, {"pads", 1}}}},
                                        {"downloadable", {{{"id", "dune-hall"}, {"name", "Dune Hall"}, {"download_mb", 12}}}},
                                        {"installing", json::Value::array()}}});
  s.frame(draw);
  EXPECT_FALSE(p.st.kits_pending);
  const Layout l = layout_of(p.rect, 0);
  // The list's rectangle is rebuilt from the body with the browser's own insets. A point 22 below
  // its top falls in the first row.
  const ImRect list(l.body.Min.x + 158, l.body.Min.y + 54, l.body.Max.x - 8, l.body.Max.y - 80);
  const ImVec2 first_row(list.GetCenter().x, list.Min.y + 22);
  s.move(first_row);
  s.frame(draw);
  // Two presses and releases are queued with no frame between them, which makes a double click. It
  // loads the kit, and the command carries the kit's path, not its id.
  s.cx().input.push(ui::ButtonEvent{ui::Button::Primary, true});
  s.cx().input.push(ui::ButtonEvent{ui::Button::Primary, false});
  s.cx().input.push(ui::ButtonEvent{ui::Button::Primary, true});
  s.cx().input.push(ui::ButtonEvent{ui::Button::Primary, false});
  s.settle(draw);
  ASSERT_FALSE(p.host.commands.empty());
  EXPECT_EQ(p.host.commands.back().name, "tonnell_kit_load");
  EXPECT_EQ(p.host.commands.back().args["kit"], "/kits/oak");

  // The Download tab asks once for the online list.
  s.click(ImVec2(l.body.Min.x + 158 + 165, l.body.Min.y + 35));
  s.settle(draw);
  EXPECT_TRUE(p.st.tab);
  ASSERT_EQ(p.host.requests.size(), 2u);
  EXPECT_EQ(p.host.requests[1].args, (json::Value{{"online", true}}));
  // The installation failed: its row says so and the button offers to try again.
  p.host.replies.emplace("tn_kits", host::Reply{json::Value{
                                        {"installed", json::Value::array()},
                                        {"downloadable", {{{"id", "dune-hall"}, {"name", "Dune Hall"}}}},
                                        {"installing", {{{"id", "dune-hall"}, {"stage", "failed"}, {"error", "HTTP 404"},
                                                         {"bytes", 0}, {"total", 0}}}}}});
  s.frame(draw);
  // The Download tab lists the downloadable kits, so the first row is now dune-hall. A single
  // click only selects it.
  s.click(first_row);
  s.settle(draw);
  EXPECT_EQ(p.st.selected_kit, "dune-hall");
  const float top = list.Max.y + 8;
  // The button sits in the 80-point strip under the list. With top at 8 points into it, the click
  // lands 36 points below the list and 70 in from the right.
  s.click(ImVec2(l.body.Max.x - 70, top + 28));
  s.settle(draw);
  EXPECT_EQ(p.host.commands.back().name, "tonnell_pack_install");
  EXPECT_EQ(p.host.commands.back().args["id"], "dune-hall");
}

// The Download tab chosen while the first list is still out asks for the online list all the same.
TEST(TonnellBrowser, TheDownloadTabAsksOnlineWhileTheFirstListIsOut) {
  test::TonnellKits kits;
  const ImVec2 size(1040, 640);
  harness::Session s(size);
  TonnellPanel p(size);
  p.settle(s);
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  ASSERT_EQ(p.host.requests.size(), 1u);
  // The host has been given no reply, so the first request is still out when the tab is clicked.
  ASSERT_TRUE(p.st.kits_pending);
  const Layout l = layout_of(p.rect, 0);
  s.click(ImVec2(l.body.Min.x + 158 + 165, l.body.Min.y + 35));
  s.settle(draw);
  EXPECT_TRUE(p.st.tab);
  // The second request must go out although kits_pending is already set; otherwise the tab would
  // be left with the offline list.
  ASSERT_EQ(p.host.requests.size(), 2u);
  EXPECT_EQ(p.host.requests[1].args, (json::Value{{"online", true}}));
}

TEST(TonnellBrowser, EmptyTextsAndLoading) {
  test::TonnellKits kits;
  const ImVec2 size(1040, 640);
  harness::Session s(size);
  TonnellPanel p(size);
  p.settle(s);
  // No reply yet: the list is being looked for.
  EXPECT_TRUE(p.st.kits_pending);
  // 0.426 is 42.6 percent, shown rounded as 43. An absent kit reads as loading only when the
  // second argument is above zero, and a failed kit shows its own text even when that argument is
  // 1.
  EXPECT_EQ(facts_text(dsp::tonnell::kit::Status{dsp::tonnell::kit::Loading{0.426f}}, 0), "LOADING 43%");
  EXPECT_EQ(facts_text(dsp::tonnell::kit::Status{dsp::tonnell::kit::Absent{}}, 0.5f), "LOADING");
  EXPECT_EQ(facts_text(dsp::tonnell::kit::Status{dsp::tonnell::kit::Absent{}}, 0), "");
  EXPECT_EQ(facts_text(dsp::tonnell::kit::Status{dsp::tonnell::kit::Failed{"x"}}, 1), "KIT FAILED TO LOAD");
  const json::Value kits_reply{{"installing", {{{"id", "a"}, {"bytes", 5}, {"total", 10}}}}};
  EXPECT_NE(install_of(&kits_reply, "a"), nullptr);
  EXPECT_EQ(install_of(&kits_reply, "b"), nullptr);
  // The entry has no stage at all and still counts as running, while the one with stage "failed"
  // below does not.
  EXPECT_TRUE(installs_running(&kits_reply));
  const json::Value failed{{"installing", {{{"id", "a"}, {"stage", "failed"}, {"error", "HTTP 404"}}}}};
  EXPECT_FALSE(installs_running(&failed));
}

// A running download's row shows its progress bar and the list is asked again every half second.
TEST(TonnellBrowser, ProgressRowsAndPolling) {
  test::TonnellKits kits;
  const ImVec2 size(1040, 640);
  harness::Session s(size);
  auto opened = harness::GlTarget::open(static_cast<int>(size.x), static_cast<int>(size.y));
  if (!opened) GTEST_SKIP() << opened.error().message;
  harness::GlTarget& gl = **opened;
  gl.attach(s.cx());
  TonnellPanel p(size);
  p.settle(s);
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  p.host.replies.emplace("tn_kits", host::Reply{json::Value{
                                        {"installed", {{{"id", "pine"}, {"name", "Pine"}, {"path", "/kits/pine"}}}},
                                        {"installing", {{{"id", "pine"}, {"stage", "downloading"}, {"bytes", 50}, {"total", 100}}}}}});
  gl.render(s.frame(draw), rgb(255, 0, 255));
  const Layout l = layout_of(p.rect, 0);
  const ImRect list(l.body.Min.x + 158, l.body.Min.y + 54, l.body.Max.x - 8, l.body.Max.y - 80);
  // The bar is 110 points wide and starts 123 in from the list's right edge. At 50 of 100 bytes
  // the fill ends at 55, so the sample at 30 is amber and the one at 90 shows the empty track.
  const int bar_y = static_cast<int>(list.Min.y + 28);
  EXPECT_EQ(gl.pixel(static_cast<int>(list.Max.x - 123 + 30), bar_y), rgb(0xF2, 0xB5, 0x44));  // half of 110 filled
  EXPECT_EQ(gl.pixel(static_cast<int>(list.Max.x - 123 + 90), bar_y), rgb(0x17, 0x19, 0x1D));
  // The panel asks for another frame without any input, which keeps the polling going while the
  // user does nothing.
  EXPECT_TRUE(s.cx().repaint_requested());
  const size_t asked = p.host.requests.size();
  for (int i = 0; i < 40; ++i) s.frame(draw);  // two thirds of a second
  // 40 frames of a sixtieth each pass the half-second limit once. The Download tab was never
  // opened, so the repeated request stays offline.
  ASSERT_GT(p.host.requests.size(), asked);
  EXPECT_EQ(p.host.requests.back().args, (json::Value{{"online", false}}));
}

}  // namespace
}  // namespace plenvor::panels::tonnell
