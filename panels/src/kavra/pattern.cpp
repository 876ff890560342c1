// The PATTERN card: a tab between the arpeggiator and the step sequencer, the running caption and
// the ON lamp of the view shown; the arpeggiator's view is drawn here.
#include <algorithm>
#include <cmath>

#include "dsp/tap.h"
#include "kavra/draw.h"
#include "kavra/keyboard.h"
#include "kavra/pattern_view.h"
#include "kavra/sections.h"
#include "kit/paint.h"

namespace plenvor::panels::kavra {

namespace {

// The order matters: sf_pattern treats entry 1 as the sequencer when it turns the picked tab into
// seq_tab.
constexpr std::string_view TABS[] = {"Arp", "Sequencer"};
// The literal is split after the middle dot's bytes because a hex escape takes in every hex digit
// that follows, and the D of Dn is one.
constexpr std::string_view MODES[] = {"Up", "Down", "Up\xC2\xB7" "Dn", "Order", "Rand"};
constexpr std::string_view OCTAVES[] = {"1", "2", "3", "4"};
constexpr Rgba ARP_FILL = theme::rgb(0x67, 0x51, 0x2E), ARP_EDGE = theme::rgb(0xBB, 0x90, 0x49),
               ARP_TEXT = theme::rgb(0xFA, 0xDB, 0xA4);
constexpr ParamRef ARP_ON = kp("arp_on");

// One chooser row of the arpeggiator; OCTAVES stores the index plus one.
void arp_row(host::PanelHost& host, ui::Ui& ui, const ImRect& c, float y, std::string_view caption,
             ParamRef param, std::span<const std::string_view> labels, int offset) {
  widgets::caps(ui.cx, ui.painter, ImVec2(c.Min.x, y + 11), AT_LEFT, caption, MUTED);
  kit::fill(ui.painter, ImRect(c.Min.x + 64, y, c.Max.x, y + 22), 4, WELL);
  const int n = static_cast<int>(labels.size());
  const float bw = (c.GetWidth() - 64) / static_cast<float>(n);
  // Turns the stored value into a label index: two octaves with offset 1 selects index 1, labelled
  // 2. A value outside the labels highlights nothing.
  const int selected = whole(host.model(param), 0, 1000) - offset;
  for (int j = 0; j < n; ++j) {
    const float x = c.Min.x + 64 + bw * static_cast<float>(j);
    const ImRect b(x + 1.5f, y + 1.5f, x + bw - 1.5f, y + 20.5f);
    // The parameter's name and the cell number both go into the id, so cells of the three rows
    // sharing a number stay distinct.
    const ui::Response r = ui::interact(ui, b, ui::combine(ui.make_id("sf_arp", param.name()), j), ui::CLICK);
    Rgba text = TEXT;
    if (j == selected) {
      kit::fill(ui.painter, b, 3, ARP_FILL);
      kit::stroke_inside(ui.painter, b, 3, 1, ARP_EDGE);
      text = ARP_TEXT;
    } else if (r.hovered) {
      kit::fill(ui.painter, b, 3, HOVER);
      text = BRIGHT;
    }
    widgets::text(ui.cx, ui.painter, b.GetCenter(), AT_CENTRE, labels[static_cast<size_t>(j)], 11, text);
    // Adds back the offset that was subtracted for the selection, and writes nothing when the
    // chosen cell is clicked again.
    if (r.clicked && j != selected) sset(host, param, j + offset);
  }
}

void arp_view(host::PanelHost& host, ui::Ui& ui, const ImRect& c, const model::Plugin& snapshot,
              const dsp::FxTap* tap) {
  arp_row(host, ui, c, c.Min.y + 2, "MODE", kp("arp_mode"), MODES, 0);
  arp_row(host, ui, c, c.Min.y + 32, "RATE", kp("arp_rate"), STEP_RATES, 0);
  arp_row(host, ui, c, c.Min.y + 62, "OCTAVES", kp("arp_octaves"), OCTAVES, 1);
  // Only the knobs' colour depends on this; gate and swing can still be set while the arpeggiator
  // is off.
  const bool on = host.model(ARP_ON) > 0.5;
  // 80 px at the right are kept for the LATCH lamp. In a 380 px card each column is 150 px, with
  // knobs centred at 75 and 225 and the lamp from 304.
  const float y = c.Min.y + 120, col = (c.GetWidth() - 80) / 2;
  skn(host, ui, snapshot, kp("arp_gate"), "GATE", on ? AMBER : MUTED, ImVec2(c.Min.x + col / 2, y), 40);
  skn(host, ui, snapshot, kp("arp_swing"), "SWING", on ? AMBER : MUTED, ImVec2(c.Min.x + 1.5f * col, y), 40);
  slamp(host, ui, ImRect(c.Max.x - 76, y - 10, c.Max.x, y + 10), snapshot, kp("arp_latch"), "LATCH", AMBER);
  // The step dots sit 46 px below the knobs' centre, or 12 px above the card's bottom where that
  // is higher.
  const float yd = std::min(y + 46, c.Max.y - 12);
  // The keyboard is drawn only where more than 24 px remain below the dots. With 200 px of content
  // the dots lie at 166 and just 18 px are left, so it is dropped; 210 px leave 28 and it appears.
  if (c.Max.y - (yd + 16) > 24) {
    // Without a tap the note is 0, which the test for note >= 1 rejects, so no key lights.
    const int note = tap ? static_cast<int>(std::round(tap->meter(9))) : 0;
    const bool lit = tap && note >= 1 && (tap->meter(8) > 0.5f || tap->meter(16) > 0.5f);
    keyboard(ui, ImRect(c.Min.x, yd + 16, c.Max.x, c.Max.y), 36, 96, lit, note, AMBER);
  }
  const int playing = tap ? static_cast<int>(tap->meter(5)) : 0;
  for (int j = 0; j < 16; ++j) {
    // Dots are centred in sixteenths of the width: at 320 px the first is at 10 and the rest
    // follow every 20.
    const ImVec2 dot(c.Min.x + c.GetWidth() / 16 * (static_cast<float>(j) + 0.5f), yd);
    if (on && j == playing) {
      // The translucent halo goes down first so that the solid dot stays on top.
      ui.painter->AddCircleFilled(dot, 7, im(AMBER, 63));
      ui.painter->AddCircleFilled(dot, 3, im(AMBER));
    } else {
      ui.painter->AddCircleFilled(dot, 3, im(STEP_OFF));
    }
  }
}

}  // namespace

void sf_pattern(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                KavraUi& state, const dsp::FxTap* tap) {
  const ImRect c = card(ui, rect, "PATTERN", AMBER);
  const float x0 = rect.Min.x, y0 = rect.Min.y, x1 = rect.Max.x;
  // The tab is handled before the lamp and the view, so a pick changes both in the same frame. The
  // lamp then switches whichever generator is on show.
  if (const auto picked = seg(ui, ImRect(x0 + 92, y0 + 4, x0 + 242, y0 + 24), "sf_ptab", TABS, state.seq_tab ? 1 : 0))
    state.seq_tab = *picked == 1;
  if (tap && tap->meter(16) > 0.5f)
    widgets::caps(ui.cx, ui.painter, ImVec2(x0 + 252, y0 + 14), AT_LEFT, "RUNNING", AMBER);
  slamp(host, ui, ImRect(x1 - 74, y0 + 4, x1 - 10, y0 + 24), snapshot, state.seq_tab ? kp("seq_on") : ARP_ON, "ON",
        AMBER);
  if (state.seq_tab)
    sf_seq(host, ui, rect, c, snapshot, state, tap);
  else
    arp_view(host, ui, c, snapshot, tap);
}

}  // namespace plenvor::panels::kavra
