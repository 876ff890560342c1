// The three control cards: VOICING (how each chord is voiced), PLAYING (how chords are struck)
// and ARPEGGIATOR. Every control is bound to a parameter and reads it again each frame.
#include <cmath>

#include "dsp/lindell/mod.h"
#include "kit/choice.h"
#include "kit/dropdown.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "dsp/lindell/mod.h"
#include "lindell/library.h"
#include "lindell/routines.h"
#include "lindell/views.h"
#include "param/controls.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::lindell {
namespace {

using widgets::Align;
using namespace colours;

// The position in the list is the parameter's value, so the order matters, and the limit of 7
// passed to index_of in voicing() must follow the last entry.
constexpr std::string_view STYLES[] = {"Producer", "Close", "Open", "Spread", "Drop 2", "Drop 3", "Shell", "Quartal"};
constexpr auto& BASS = plenvor::lindell::LINDELL_BASS_NAMES;
constexpr std::string_view COMPLEXITY[] = {"Triad", "7th", "Set", "+1", "+2"};
// The tones on top the editor offers, by their names among the parameter's.
constexpr double TOP_VALUES[] = {0, 1, 3, 5, 7, 9};
constexpr auto& TOP_NAMES = plenvor::lindell::LINDELL_TOP_NAMES;
// Same order as TOP_VALUES: the dropdown returns a position here, and voicing() sends the value at
// that position there.
constexpr std::string_view TOPS[] = {TOP_NAMES[0], TOP_NAMES[1], TOP_NAMES[3],
                                     TOP_NAMES[5], TOP_NAMES[7], TOP_NAMES[9]};
constexpr std::string_view STRUM[] = {"Up", "Down", "Alt"};
constexpr auto& ARP = plenvor::lindell::LINDELL_ARP_NAMES;
constexpr std::string_view RATES[] = {"1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32"};
// Parallel to RATES, with a quarter note as 1: an eighth is 0.5 and an eighth triplet 1/3.
constexpr double RATE_VALUES[] = {1, 0.5, 1.0 / 3, 0.25, 1.0 / 6, 0.125};
constexpr theme::Rgba ARP_ACCENT = PINK;

// NaN and infinities give 0, because converting them to int is undefined.
int nearest(double v) { return std::isfinite(v) ? static_cast<int>(kit::round_half_away(v)) : 0; }
// Limits a parameter value to a valid position 0..hi, so a stray value selects the first or last
// entry.
size_t index_of(double v, int hi) { return static_cast<size_t>(std::clamp(nearest(v), 0, hi)); }
std::string whole(double x) { return std::to_string(nearest(x)); }

void caption(ui::Ui& ui, float x, float y, std::string_view text) {
  widgets::caps(ui.cx, ui.painter, ImVec2(x, y), {Align::Start, Align::Centre}, text, DIM);
}

void send_one(host::PanelHost& host, dsp::ParamRef ref, double v) { param::send_values(host, {{ref, v}}, std::nullopt); }

// For parameters whose value is the position of the label, counted from 0. A negative value
// selects the first label; there is no upper limit here. The id is built from the parameter's
// name, which keeps several such controls apart.
void seg_param(host::PanelHost& host, ui::Ui& ui, const ImRect& r, dsp::ParamRef ref,
               std::span<const std::string_view> labels, theme::Rgba accent) {
  const size_t selected = static_cast<size_t>(std::max(nearest(host.model(ref)), 0));
  if (auto pick = kit::segmented(ui, r, ui.make_id("seg", "plugin", ref.name()), labels, selected, accent))
    host.send(ref, static_cast<double>(*pick), std::nullopt);
}

void voicing(host::PanelHost& host, ui::Ui& ui, const ImRect& rect) {
  const ImRect c = card(ui.cx, ui.painter, rect, "VOICING", TEAL);
  // Two equal columns with a gap of 12: for w = 212, h is 100 and the right column starts 112 from
  // the left.
  const float x0 = c.Min.x, y0 = c.Min.y, w = c.GetWidth(), h = (w - 12) / 2, xr = x0 + h + 12;
  caption(ui, x0, y0 + 4, "STYLE");
  if (auto pick = kit::dropdown(ui, ImRect(x0, y0 + 12, x0 + h, y0 + 32), ui.make_id("lnd_style"), STYLES,
                                index_of(host.model(lnd("voicing")), 7)))
    send_one(host, lnd("voicing"), static_cast<double>(*pick));
  caption(ui, xr, y0 + 4, "BASS");
  const int bass = nearest(host.model(lnd("bass")));
  // The bass parameter starts at -1, one below the first segment's position, so 1 is added for
  // showing and taken off for sending: a value of 0 lights segment 1, and a pick of segment 2
  // sends 1.
  if (auto pick = kit::segmented(ui, ImRect(xr, y0 + 12, xr + h, y0 + 32), ui.make_id("lnd_bass"), BASS,
                                 bass < 0 ? 0 : static_cast<size_t>(bass + 1), TEAL))
    send_one(host, lnd("bass"), static_cast<double>(*pick) - 1);
  caption(ui, x0, y0 + 42, "COMPLEXITY");
  seg_param(host, ui, ImRect(x0, y0 + 50, x0 + h, y0 + 70), lnd("complexity"), COMPLEXITY, TEAL);
  caption(ui, xr, y0 + 42, "ON TOP");
  const ImRect top_box(xr, y0 + 50, xr + 0.55f * h, y0 + 70);
  if (auto pick = kit::dropdown(ui, top_box, ui.make_id("lnd_top"), TOPS, top_item(host.model(lnd("top")))))
    send_one(host, lnd("top"), TOP_VALUES[*pick]);
  // The dropdown takes 0.55 of the column; the button takes the rest less a gap of 6, so it ends
  // on the column's right edge.
  param::toggle_param(host, ui, ImRect(top_box.Max.x + 6, y0 + 50, top_box.Max.x + 6 + 0.45f * h - 6, y0 + 70), lnd("lead"),
                      "Lead", TEAL);
  param::knob_fmt(host, ui, lnd("voices"), "VOICES", TEAL, voices_text, x0 + 0.25f * w, y0 + 86, 22);
  param::knob_fmt(host, ui, lnd("register"), "REGISTER", TEAL, register_text, x0 + 0.75f * w, y0 + 86, 22);
}

void playing(host::PanelHost& host, ui::Ui& ui, const ImRect& rect) {
  const ImRect c = card(ui.cx, ui.painter, rect, "PLAYING", GOLD);
  const float x0 = c.Min.x, y0 = c.Min.y, w = c.GetWidth(), h = w / 2;
  caption(ui, x0, y0 + 4, "STRUM");
  seg_param(host, ui, ImRect(x0, y0 + 12, x0 + h, y0 + 32), lnd("strum_dir"), STRUM, GOLD);
  param::toggle_param(host, ui, ImRect(x0 + h + 8, y0 + 12, x0 + w, y0 + 32), lnd("latch"), "Hold / latch", GOLD);
  constexpr dsp::ParamRef params[] = {lnd("strum_ms"), lnd("velocity"), lnd("accent"), lnd("humanize_ms"),
                                      lnd("humanize_vel")};
  const std::string_view labels[] = {"STRUM", "VELOCITY", "ACCENT", "HUMAN T", "HUMAN V"};
  for (size_t k = 0; k < 5; ++k) {
    // Each knob is centred in a fifth of the width: for w = 300 the centres lie at 30, 90, 150,
    // 210 and 270.
    const float x = x0 + (static_cast<float>(k) + 0.5f) * w / 5;
    // Velocity has its own text, as its lowest value reads "played" and not a number.
    if (k == 1)
      param::knob_fmt(host, ui, params[k], labels[k], GOLD, velocity_text, x, y0 + 62, 24);
    else
      param::knob(host, ui, params[k], labels[k], GOLD, x, y0 + 62, 24);
  }
}

void arpeggiator(host::PanelHost& host, ui::Ui& ui, const ImRect& rect) {
  const ImRect c = card(ui.cx, ui.painter, rect, "ARPEGGIATOR", ARP_ACCENT);
  const float x0 = c.Min.x, y0 = c.Min.y, w = c.GetWidth();
  seg_param(host, ui, ImRect(x0, y0 + 4, x0 + w, y0 + 24), lnd("arp"), ARP, ARP_ACCENT);
  // The rate takes 0.6 of half the width less 8, and the pattern the rest after a gap of 6: for w
  // = 208 the rate is 60 wide and the pattern runs from 66 to 208.
  const float r = 0.6f * (w - 8) / 2;
  if (auto pick = kit::dropdown(ui, ImRect(x0, y0 + 30, x0 + r, y0 + 50), ui.make_id("lnd_rate"), RATES,
                                rate_item(host.model(lnd("arp_rate")))))
    send_one(host, lnd("arp_rate"), RATE_VALUES[*pick]);
  constexpr auto& patterns = plenvor::lindell::library::RHYTHM_LABELS;
  if (auto pick = kit::dropdown(ui, ImRect(x0 + r + 6, y0 + 30, x0 + w, y0 + 50), ui.make_id("lnd_pat"), patterns,
                                index_of(host.model(lnd("arp_pattern")), 19))) {
    // Picking a pattern also moves the arp parameter to 6 in the same call, so a pick takes the
    // arpeggiator out of its off state as well.
    param::send_values(host, {{lnd("arp_pattern"), static_cast<double>(*pick)}, {lnd("arp"), 6.0}}, std::nullopt);
  }
  param::knob_fmt(host, ui, lnd("arp_octaves"), "OCTAVES", ARP_ACCENT, octaves_text, x0 + 0.3f * w, y0 + 72, 22);
  param::knob_fmt(host, ui, lnd("arp_gate"), "GATE", ARP_ACCENT, gate_text, x0 + 0.7f * w, y0 + 72, 22);
  // Painted last, to dim the controls already drawn while arp is off. It starts below the mode
  // row, which stays bright for switching on. It is paint only: the dimmed controls were handled
  // above and still respond.
  if (host.model(lnd("arp")) < 0.5)
    kit::fill(ui.painter, ImRect(x0, y0 + 27, x0 + w, c.Max.y), 3, theme::alpha(rgb(18, 19, 21), 140 / 255.0f));
}

}  // namespace

// No number asked for reads "set"; voices_asked decides which values those are.
std::string voices_text(double x) {
  const auto n = plenvor::lindell::voices_asked(x);
  return n ? std::to_string(*n) : "set";
}

std::string register_text(double x) {
  const auto r = plenvor::lindell::register_asked(x);
  return r ? note_label(*r) : "set";
}

std::string velocity_text(double x) { return x < 0.5 ? "played" : whole(x); }
std::string octaves_text(double x) { return whole(x) + " oct"; }
// The gate is a fraction: 0.75 reads "75%".
std::string gate_text(double x) { return whole(100 * x) + "%"; }

// Finds the dropdown position of a value, the reverse of TOP_VALUES: 5 gives position 3. A value
// the editor does not offer, such as 2, matches nothing and shows the first entry.
size_t top_item(double top) {
  const int t = nearest(top);
  for (size_t i = 0; i < std::size(TOP_VALUES); ++i)
    if (std::fabs(TOP_VALUES[i] - t) <= 0.5) return i;
  return 0;
}

size_t rate_item(double rate) {
  // The tolerance lets a slightly rounded 1/3 or 1/6 still match. It is far below the smallest gap
  // between two rates, about 0.04, so at most one entry fits. Other values fall back to position
  // 3, "1/16".
  for (size_t i = 0; i < std::size(RATE_VALUES); ++i)
    if (std::fabs(RATE_VALUES[i] - rate) <= 0.001) return i;
  return 3;
}

void lnd_controls(host::PanelHost& host, ui::Ui& ui, const std::array<ImRect, 3>& cards) {
  voicing(host, ui, cards[0]);
  playing(host, ui, cards[1]);
  arpeggiator(host, ui, cards[2]);
}

}  // namespace plenvor::panels::lindell
