// The synthesizer panel's views: the modulation matrix (scroll, ADD, depth, removal), the
// envelope handles, the cards' routing notes and LFO preview, the source chips and their drop on
// a knob, the SYNTH and compact grids, and the FX rack's captions, reordering and layout.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dsp/ulvo/vocabulary.h"
#include "harness/gui_session.h"
#include "panels/fake_host.h"
#include "ulvo/compact/compact.h"
#include "ulvo/fxview/rack_model.h"
#include "ulvo/modview/card_head.h"
#include "ulvo/modview/env_graph.h"
#include "ulvo/modview/lfo_preview.h"
#include "ulvo/modview/matrix.h"
#include "ulvo/modview/sources.h"
#include "ulvo/root.h"
#include "ulvo/synth/synth_layout.h"

namespace plenvor::panels::ulvo {
namespace {

using test::FakeHost;

struct Panel {
  FakeHost host{"ulvo"};
  UlvoState state;
  Peaks peaks;
  model::Plugin snapshot;
  ImRect rect{0, 0, 1280, 800};
  ImGuiID salt = 0;
  Panel() {
    snapshot.id = "plugin";
    snapshot.kind = "ulvo";
  }
  void set(const std::string& name, double v) {
    host.values[name] = v;
    snapshot.params[name] = v;
  }
  // A route in matrix slot k (from 0).
  void route(size_t k, uint32_t source, std::string_view dest, double amount) {
    const std::string n = "mod" + std::to_string(k + 1);
    set(n + "_src", source);
    set(n + "_dst", static_cast<double>(*dsp::ulvo::dest_id(*dsp::ulvo::index(dest))));
    set(n + "_amt", amount);
  }
  void operator()(ui::Ui& ui) {
    ui::Ui area{ui.cx, ui.painter, ui::combine(ui.id, salt)};
    ulvo_panel(host, area, rect, "plugin", snapshot, nullptr, 1.0, peaks, state);
  }
};

size_t count_sends_of(const FakeHost& h, const std::string& name) {
  size_t n = 0;
  for (const auto& s : h.sends)
    for (const auto& [k, v] : s) n += k == name;
  return n;
}

TEST(UlvoMatrix, ScrollRangeAndThumb) {
  const MatrixScroll full = matrix_scroll(32, 200, 1000);
  EXPECT_FLOAT_EQ(full.max, 696);
  EXPECT_FLOAT_EQ(full.offset, 696);
  EXPECT_NEAR(full.thumb, 200.0f * 200 / 896, 1e-3);
  EXPECT_FLOAT_EQ(full.thumb_top, 200 - full.thumb);
  // Eight rows of 28 points overflow a 200-point list by 24: by the formula, a short bar.
  const MatrixScroll eight = matrix_scroll(8, 200, 50);
  EXPECT_FLOAT_EQ(eight.max, 24);
  EXPECT_FLOAT_EQ(eight.offset, 24);
  EXPECT_FLOAT_EQ(eight.thumb, 200.0f * 200 / 224);
  const MatrixScroll seven = matrix_scroll(7, 200, 50);
  EXPECT_EQ(seven.max, 0);
  EXPECT_EQ(seven.offset, 0);
  EXPECT_EQ(seven.thumb, 0);  // no bar
  EXPECT_FLOAT_EQ(matrix_scroll(40, 200, -5).offset, 0);
  EXPECT_FLOAT_EQ(matrix_scroll(9, 200, 0).thumb, 200.0f * 200 / 252);
}

// At 1280 x 800 the MOD view's matrix card is (695, 58)-(1270, 686): rows from y 106, 28 apart;
// the depth bar 1056..1150; the remove button 1244..1260; the ADD destination 1000..1256 at y 664.
constexpr float ROW0 = 118, DEPTH_X = 1100, REMOVE_X = 1252, ADD_Y = 664;

TEST(UlvoMatrix, AddFillsTheLowestFreeSlotWithADepth) {
  for (const double amount : {0.0, -0.6}) {
    harness::Session s(ImVec2(1280, 1400));
    Panel p;
    p.state.view = MOD;
    p.route(0, 5, "filter1_cutoff", 0.5);
    p.route(1, 1, "osc1_pos", 0.3);
    p.route(3, 15, "osc2_pos", 0.2);
    p.set("mod3_amt", amount);
    s.frame(std::ref(p));
    s.click(ImVec2(1100, ADD_Y));  // opens the list
    s.settle(std::ref(p));
    s.click(ImVec2(1100, ADD_Y + 12 + 5 + 4));  // its first entry
    s.settle(std::ref(p));
    ASSERT_FALSE(p.host.sends.empty()) << amount;
    const auto& last = p.host.sends.back();
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0], (host::NamedValue{"mod3_amt", amount == 0 ? 0.25 : -0.6}));
    EXPECT_EQ(last[1], (host::NamedValue{"mod3_dst", 0.0}));
  }
}

TEST(UlvoMatrix, DepthDoubleClickAndRemoval) {
  harness::Session s(ImVec2(1280, 1400));
  Panel p;
  p.state.view = MOD;
  p.route(0, 6, "filter1_cutoff", -0.4);
  p.route(1, 2, "osc1_pos", 0.1);
  s.frame(std::ref(p));
  const ImVec2 depth(DEPTH_X, ROW0 + 28);
  s.click(depth);
  s.frame(std::ref(p));
  s.click(depth);
  s.settle(std::ref(p));
  EXPECT_EQ(p.host.values["mod2_amt"], 0.25);
  EXPECT_EQ(p.host.values["mod1_amt"], -0.4);
  s.click(ImVec2(REMOVE_X, ROW0));
  s.settle(std::ref(p));
  ASSERT_EQ(p.host.commands.size(), 1u);
  EXPECT_EQ(p.host.commands[0].name, "synth_patch");
  EXPECT_EQ(p.host.commands[0].args,
            (json::Value{{"track", "plugin"},
                         {"mods", json::Value::array({json::Value{{"from", "lfo2"}, {"to", "filter1_cutoff"}, {"amount", 0.0}}})}}));
}

TEST(UlvoMatrix, AllSlotsInUseLeaveNoAddRow) {
  harness::Session s(ImVec2(1280, 1400));
  Panel p;
  p.state.view = MOD;
  for (size_t k = 0; k < 32; ++k) p.route(k, 5, "osc1_pos", 0.1);
  s.frame(std::ref(p));
  s.click(ImVec2(1100, ADD_Y));
  s.settle(std::ref(p));
  s.click(ImVec2(1100, ADD_Y + 21));
  s.settle(std::ref(p));
  EXPECT_TRUE(p.host.sends.empty());
  // The list scrolls with the wheel, as far as its rows reach.
  s.move(ImVec2(900, 300));
  s.wheel(-100);
  s.settle(std::ref(p));
  EXPECT_FLOAT_EQ(p.state.matrix_scroll, 32 * 28 - (644 - 106));
}

TEST(UlvoMatrix, TwoEditorsKeepTheirOwnScrollAndView) {
  harness::Session s(ImVec2(1280, 1600));
  Panel a, b;
  b.rect = ImRect(0, 800, 1280, 1600);
  b.salt = 1;
  for (Panel* p : {&a, &b}) {
    p->state.view = MOD;
    for (size_t k = 0; k < 30; ++k) p->route(k, 1, "osc1_pos", 0.1);
  }
  const auto both = [&](ui::Ui& ui) {
    a(ui);
    b(ui);
  };
  s.frame(both);
  s.move(ImVec2(900, 300));
  s.wheel(-2);
  s.settle(both);
  EXPECT_GT(a.state.matrix_scroll, 0);
  EXPECT_EQ(b.state.matrix_scroll, 0);
  b.state.view = FX;
  s.frame(both);
  EXPECT_EQ(a.state.view, MOD);
}

TEST(UlvoEnvelope, DecayHandleFollowsTheDragTable) {
  // Envelope 1's decay: 300 ms by default on a cube-root scale of 1..15000 ms, a quarter of the
  // plot's width (156.75 points) per whole range; Shift drags a fifth as far.
  const struct {
    float dx;
    bool shift;
    double value;
  } cases[] = {{39, false, 2109}, {78, false, 6815}, {-20, false, 45.4}, {300, false, 15000},
               {-400, false, 1}, {39, true, 497}};
  // The envelope card's plot at 1280 x 800: (34, 98)-(661, 271).
  const ImRect plot(34, 98, 661, 271);
  for (const auto& c : cases) {
    harness::Session s(ImVec2(1280, 1400));
    Panel p;
    p.state.view = MOD;
    s.frame(std::ref(p));
    EnvValues e{};
    for (size_t k = 0; k < 8; ++k) e[k] = static_cast<float>(p.host.values[std::string(dsp::ulvo::ULVO_PARAMS[102 + k].name)]);
    const EnvShape shape = env_shape(plot, 0, e);
    const ImVec2 from(std::round(shape.xd - 3), std::round(shape.sustain_y));
    if (c.shift) s.modifiers(ui::Modifiers{.shift = true});
    s.drag(from, ImVec2(from.x + c.dx, from.y), 8, std::ref(p));
    s.settle(std::ref(p));
    EXPECT_NEAR(p.host.values["env1_decay_ms"], c.value, 1e-9) << c.dx << (c.shift ? " shift" : "");
    EXPECT_EQ(p.host.log.front(), "begin env1_decay_ms");
    EXPECT_EQ(p.host.log.back(), "end env1_decay_ms");
  }
}

TEST(UlvoEnvelope, ShapeKeepsStagesApartAndDoubleClickResets) {
  const ImRect plot(0, 0, 400, 100);
  EnvValues e{0, 0, 1, 0.5f, 1, 0, 0, 0};
  const EnvShape shape = env_shape(plot, 0, e);
  EXPECT_EQ(shape.points.size(), 77u);
  EXPECT_FLOAT_EQ(shape.xh, shape.xa);  // no hold stage
  EXPECT_GT(shape.xd, shape.xh);
  EXPECT_FLOAT_EQ(shape.xs - shape.xd, 0.14f * 400);
  EXPECT_FLOAT_EQ(shape.sustain_y, 50);
  // Envelope 2's decay back to its default through a double click on its handle.
  harness::Session s(ImVec2(1280, 1400));
  Panel p;
  p.state.view = MOD;
  p.state.env_tab = 1;
  p.set("env2_decay_ms", 3000);
  s.frame(std::ref(p));
  EnvValues e2{};
  for (size_t k = 0; k < 8; ++k) e2[k] = static_cast<float>(p.host.values[std::string(dsp::ulvo::ULVO_PARAMS[110 + k].name)]);
  const EnvShape s2 = env_shape(ImRect(34, 98, 661, 271), 1, e2);
  s.click(ImVec2(s2.xd - 3, s2.sustain_y));
  s.frame(std::ref(p));
  s.click(ImVec2(s2.xd - 3, s2.sustain_y));
  s.settle(std::ref(p));
  EXPECT_EQ(p.host.values["env2_decay_ms"], 400);
}

TEST(UlvoCards, RoutingNotesAndThePreview) {
  Live live;
  EXPECT_EQ(routing_note(live, 6), "NOT ROUTED YET");
  const size_t cutoff = *dsp::ulvo::index("filter1_cutoff"), pos = *dsp::ulvo::index("osc1_pos");
  live.rows = {{0, 6, static_cast<uint32_t>(cutoff), 0.2, 0}, {1, 5, static_cast<uint32_t>(pos), 0.2, 0},
               {2, 6, static_cast<uint32_t>(cutoff), 0.4, 0}, {3, 6, static_cast<uint32_t>(pos), 0.1, 0}};
  EXPECT_EQ(routing_note(live, 6), "\u2192 FILTER1_CUTOFF, FILTER1_CUTOFF, OSC1_POS");
  // Steps with four steps: the pattern twice, one level per step.
  LfoValues v;
  v.shape = 7;
  v.steps = 4;
  v.step_values = {1, -1, 0.5f, 0};
  const std::vector<ImVec2> pts = lfo_preview(ImRect(0, 0, 240, 100), v);
  ASSERT_EQ(pts.size(), 241u);
  for (size_t i = 0; i < 120; ++i) EXPECT_FLOAT_EQ(pts[i].y, pts[i + 120].y) << i;
  EXPECT_FLOAT_EQ(pts[10].y, 0);     // step 1 at the top
  EXPECT_FLOAT_EQ(pts[40].y, 100);   // step 2 at the bottom
  EXPECT_FLOAT_EQ(pts[70].y, 25);    // step 3 half way up
  // The random shapes repeat their fixed pattern every cycle.
  v.shape = 5;
  const std::vector<ImVec2> held = lfo_preview(ImRect(0, 0, 240, 100), v);
  EXPECT_FLOAT_EQ(held[20].y, 50 - pattern(1) * 50);
  EXPECT_FLOAT_EQ(held[20].y, held[140].y);
}

TEST(UlvoSources, ChipGrid) {
  const struct {
    float w;
    size_t n, cols, rows, used;
    float width;
  } cases[] = {{154, 22, 2, 11, 2, 74.5f}, {150, 22, 2, 11, 2, 72.5f}, {69, 22, 1, 22, 1, 69},
               {300, 22, 4, 6, 4, 71.25f}, {1240, 22, 16, 2, 11, (1240 - 50) / 11.0f}};
  for (const auto& c : cases) {
    const ChipGrid g = chip_grid(c.w, c.n);
    EXPECT_EQ(g.cols, c.cols) << c.w;
    EXPECT_EQ(g.rows, c.rows) << c.w;
    EXPECT_EQ(g.used, c.used) << c.w;
    EXPECT_FLOAT_EQ(g.width, c.width) << c.w;
  }
}

// The SYNTH view at 1280 x 800: the modulation card's chips from (x 539, y 692); lfo1 is the
// fourth, and the first filter's cutoff knob sits under the filter curve.
TEST(UlvoSources, ChipDroppedOnAKnobAddsARoute) {
  const struct {
    size_t chip;
    std::string from;
    double amount;
  } cases[] = {{3, "lfo1", 0.2}, {0, "env2", 0.3}};
  for (const auto& c : cases) {
    harness::Session s(ImVec2(1280, 800));
    Panel p;
    s.frame(std::ref(p));
    const SynthGrid g = synth_grid(ImRect(10, 58, 1270, 790));
    const ImRect strip(g.mod.Min.x + 10, g.mod.Min.y + 32, g.mod.Max.x - 10, g.mod.Max.y - 8);
    const ChipGrid cg = chip_grid(strip.GetWidth(), 16);
    const ImVec2 chip(strip.Min.x + (cg.width + 5) * static_cast<float>(c.chip % cg.used) + 20,
                      strip.Min.y + 29 * static_cast<float>(c.chip / cg.used) + 12);
    const ImRect fin(g.filter.Min.x + 10, g.filter.Min.y + 28, g.filter.Max.x - 10, g.filter.Max.y - 8);
    const float size = std::clamp(fin.GetHeight() * 0.24f, 40.0f, 56.0f);
    const ImVec2 cutoff(fin.Min.x + 0.75f * fin.GetWidth() / 7, fin.Max.y - (size + 36) + 7 + size / 2);
    s.drag(chip, cutoff, 12, std::ref(p));
    s.settle(std::ref(p));
    ASSERT_EQ(p.host.commands.size(), 1u) << c.from;
    const json::Value& mod = p.host.commands[0].args["mods"][0];
    EXPECT_EQ(mod["from"], c.from);
    EXPECT_EQ(mod["to"], "filter1_cutoff");
    EXPECT_EQ(mod["amount"], c.amount);
    EXPECT_FALSE(p.state.src_drag);
    // Released over empty space, a drag sends nothing.
    s.drag(chip, ImVec2(640, 20), 6, std::ref(p));
    s.settle(std::ref(p));
    EXPECT_EQ(p.host.commands.size(), 1u);
  }
}

TEST(UlvoSynth, GridRows) {
  const struct {
    float h, bottom, r1;
  } cases[] = {{700, 129.2f, 308}, {500, 112, 206}, {800, 140, 358}};
  for (const auto& c : cases) {
    const SynthGrid g = synth_grid(ImRect(0, 0, 1200, c.h));
    EXPECT_NEAR(g.bottom, c.bottom, 1e-3) << c.h;
    EXPECT_FLOAT_EQ(g.r1, c.r1) << c.h;
    EXPECT_FLOAT_EQ(g.macros.Min.y, c.h - c.bottom);
  }
}

TEST(UlvoCompact, StripAndCards) {
  const struct {
    float w, h, d;
    size_t shown;
  } strips[] = {{900, 230, 40, 8}, {300, 230, 24, 6}, {150, 230, 24, 4}};
  for (const auto& c : strips) {
    const StripLayout s = strip_layout(c.w, c.h);
    EXPECT_FLOAT_EQ(s.d, c.d) << c.w;
    EXPECT_EQ(s.shown, c.shown) << c.w;
  }
  const CompactLayout narrow = compact_layout(ImRect(0, 0, 699, 400));
  EXPECT_EQ(narrow.cards, 1u);
  EXPECT_EQ(narrow.amp.GetWidth(), 0);
  EXPECT_FLOAT_EQ(narrow.macros.GetWidth(), 699);
  const CompactLayout wide = compact_layout(ImRect(0, 0, 700, 400));
  EXPECT_EQ(wide.cards, 3u);
  EXPECT_FLOAT_EQ(wide.amp.GetWidth(), 294);
  EXPECT_FLOAT_EQ(wide.macros.Max.x, 700 - 294 - 6);
}

TEST(UlvoCompact, NarrowViewShowsTheLeadOscillator) {
  // 700 x 480 is narrow: a body 688 points wide shows one oscillator card from (6, 41).
  harness::Session s(ImVec2(700, 480));
  Panel p;
  p.rect = ImRect(0, 0, 700, 480);
  p.set("osc1_on", 0);
  p.set("osc3_on", 1);
  s.frame(std::ref(p));
  // Clicking the only card's label opens the picker for oscillator 3.
  s.click(ImVec2(60, 55));
  s.settle(std::ref(p));
  EXPECT_TRUE(p.state.picker_open);
  EXPECT_EQ(p.state.picker_osc, 2u);
}

TEST(UlvoRack, CaptionsFollowTheNames) {
  const struct {
    const char* param;
    const char* unit;
    const char* caption;
  } cases[] = {{"fx_eq_low_hz", "eq", "LOW"},          {"fx_eq_low_db", "eq", "LOW"},
               {"fx_eq_mid_q", "eq", "MID Q"},         {"fx_shifter_hz", "shifter", "HZ"},
               {"fx_tape_stop", "tape", "STOP"},       {"fx_delay_ping_pong", "delay", "PING PONG"},
               {"fx_shimmer_decay_s", "shimmer", "DECAY"}, {"fx_reverb_low_cut_hz", "reverb", "LOW CUT"}};
  for (const auto& c : cases) EXPECT_EQ(unit_caption(c.param, c.unit), c.caption) << c.param;
}

TEST(UlvoRack, DropAndMoveOrders) {
  Order order = dsp::ulvo::fx::IDENTITY_ORDER;
  const Order later = drop_on(order, 2, 6);  // position 3 onto position 7: right after it
  EXPECT_EQ(later, (Order{0, 1, 3, 4, 5, 6, 2, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  const Order earlier = drop_on(order, 6, 2);  // position 7 onto position 3: right before it
  EXPECT_EQ(earlier, (Order{0, 1, 6, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(drop_on(order, 16, 0)[0], 16u);
  EXPECT_FALSE(move_unit(order, 0, -1));
  EXPECT_FALSE(move_unit(order, 16, 1));
  EXPECT_EQ((*move_unit(order, 4, 1))[5], 4u);
}

TEST(UlvoRack, LayoutRowsAndOverview) {
  const RackLayout one = rack_layout(ImRect(0, 0, 1258, 700), 2);
  EXPECT_EQ(one.per_row, 17u);
  EXPECT_FLOAT_EQ(one.rack.GetHeight(), 80);
  const RackLayout two = rack_layout(ImRect(0, 0, 1257, 700), 2);
  EXPECT_EQ(two.per_row, 9u);
  EXPECT_FLOAT_EQ(two.rack.GetHeight(), 130);
  EXPECT_GT(one.overview.GetHeight(), 0);
  EXPECT_EQ(rack_layout(ImRect(0, 0, 1258, 700), 0).overview.GetWidth(), 0);  // nothing else on
  EXPECT_EQ(rack_layout(ImRect(0, 0, 1258, 420), 2).overview.GetWidth(), 0);  // too little room
  const ImRect t = tile_rect(ImRect(0, 0, 1000, 100), 9, 10);
  EXPECT_FLOAT_EQ(t.Min.y, 50);
  EXPECT_FLOAT_EQ(t.GetWidth(), (1000 - 80) / 9.0f);
}

// At 1280 x 800 the rack's tiles lie in one row from x 20, 64.94 points wide and 10 apart, from y 86.
ImVec2 tile_centre(size_t k) { return ImVec2(20 + (1240 - 160) / 17.0f * (static_cast<float>(k) + 0.5f) + 10 * static_cast<float>(k), 107); }

TEST(UlvoRack, TileDragSendsTheNewOrderAndClicksOpenAndSwitch) {
  harness::Session s(ImVec2(1280, 800));
  Panel p;
  p.state.view = FX;
  s.frame(std::ref(p));
  s.drag(tile_centre(2), tile_centre(6), 10, std::ref(p));
  s.settle(std::ref(p));
  ASSERT_EQ(p.host.commands.size(), 1u);
  json::Value expected = json::Value::array();
  for (const char* n : {"dist", "filter", "phaser", "flanger", "eq", "comp", "chorus", "delay", "reverb", "shimmer",
                        "dimension", "shifter", "resonator", "gate", "tape", "wah", "pump"})
    expected.push_back(n);
  EXPECT_EQ(p.host.commands[0].args, (json::Value{{"fx_order", expected}, {"track", "plugin"}}));
  EXPECT_FALSE(p.state.fx_drag);
  // A click on the name opens the unit; on the lamp it switches it too.
  const ImVec2 c = tile_centre(4);
  s.click(ImVec2(c.x, c.y + 10));
  s.settle(std::ref(p));
  EXPECT_EQ(p.state.fx_open, 4u);
  EXPECT_EQ(count_sends_of(p.host, "fx_flanger_on"), 0u);
  const float left = 20 + ((1240 - 160) / 17.0f + 10) * 4;
  s.click(ImVec2(left + 12, 86 + 13));
  s.settle(std::ref(p));
  EXPECT_EQ(p.host.values["fx_flanger_on"], 1);
}

}  // namespace
}  // namespace plenvor::panels::ulvo
