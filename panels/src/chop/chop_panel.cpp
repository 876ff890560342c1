/*
 * Draws one frame of the slicer's editor and turns clicks into parameter values sent to the host.
 * panel() first drops memory kept for another slot, reads the state record again if its text
 * changed and takes the answers to earlier requests; only then does it draw, from the header down,
 * at the places layout_of() works out. The controls read their values from the host's model and
 * send picks back to it, while ChopView holds what must last between frames, such as flashes and
 * the overview.
 */
#include "chop/chop_panel.h"


#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "chop/cutting.h"
#include "chop/mark.h"
#include "chop/palette.h"
#include "chop/slice_view.h"
#include "dsp/chop/chop_params.h"
#include "dsp/chop/tap_slots.h"
#include "dsp/param_ref.h"
#include "kit/choice.h"
#include "kit/dropdown.h"
#include "kit/fmt.h"
#include "kit/pixel_grid.h"
#include "param/controls.h"
#include "theme/colour.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::chop {
namespace {

// Being consteval, each lookup by name happens while compiling, so the tables and controls below
// search for no names while drawing.
consteval dsp::ParamRef chop_param(std::string_view name) {
  return dsp::param_ref(dsp::chop::CHOP_PARAMS, name);
}

using theme::rgb;
using theme::Rgba;
using widgets::Align;

using namespace palette;

// The position of a name is the value sent for the parameter, so this order has to agree with
// keymap_index() and the branches of summary().
constexpr std::array<std::string_view, 3> KEYMAPS{"Split", "Pads", "Keys"};
constexpr std::array<std::string_view, 3> PLAY_WIDE{"Gate", "One-shot", "Loop"};
constexpr std::array<std::string_view, 3> PLAY_NARROW{"Gate", "1-shot", "Loop"};
constexpr auto& STUTTER_WIDE = dsp::chop::CHOP_STUTTER_NAMES;
// The picked index is sent as the value whichever list is shown, so these must stay in the order
// of the wide names. control_row() clamps the value to 5, the last index here.
constexpr std::string_view STUTTER_NARROW[] = {"No stutter", "1/8", "1/16", "1/32", "1/8T", "1/16T"};
// Entry 0 has to stay "Off": knob_row() dims the filter knobs when the value rounds to 0.
constexpr std::array<std::string_view, 4> FILTERS{"Off", "Low", "High", "Band"};
constexpr auto& RATES = dsp::chop::CHOP_WOBBLE_RATE_NAMES;

struct KnobRow {
  dsp::ParamRef param;
  std::string_view caption;
  kit::Fmt fmt;
};
// Order and count matter: knob_row() dims the first three by position while the filter is off, and
// layout_of() divides the width by ten to space them. formatter() knows just Hz, Ms and Percent,
// so a knob with another format needs a new case there.
constexpr std::array<KnobRow, 10> KNOBS{{
    {chop_param("cutoff"), "FILTER", kit::Fmt::Hz},   {chop_param("resonance"), "RESO", kit::Fmt::Percent},
    {chop_param("wobble"), "WOBBLE", kit::Fmt::Percent}, {chop_param("drive"), "DRIVE", kit::Fmt::Percent},
    {chop_param("crush"), "CRUSH", kit::Fmt::Percent},  {chop_param("squash"), "SQUASH", kit::Fmt::Percent},
    {chop_param("comp"), "COMP", kit::Fmt::Percent},    {chop_param("delay"), "DELAY", kit::Fmt::Percent},
    {chop_param("reverb"), "REVERB", kit::Fmt::Percent}, {chop_param("glide_ms"), "GLIDE", kit::Fmt::Ms},
}};
// Unlike the knobs, these hand their format straight to field_param(), so formats such as Note and
// Db can be used here.
constexpr std::array<KnobRow, 10> FIELDS{{
    {chop_param("transpose"), "TRANSPOSE", kit::Fmt::Semitones}, {chop_param("attack_ms"), "ATTACK", kit::Fmt::Ms},
    {chop_param("release_ms"), "RELEASE", kit::Fmt::Ms},         {chop_param("velocity"), "VELOCITY", kit::Fmt::Percent},
    {chop_param("delay_sync"), "DELAY BEATS", kit::Fmt::Plain},  {chop_param("delay_feedback"), "REPEATS", kit::Fmt::Percent},
    {chop_param("reverb_size"), "SIZE", kit::Fmt::Percent},      {chop_param("width"), "WIDTH", kit::Fmt::Percent},
    {chop_param("split"), "KEYS FROM", kit::Fmt::Note},          {chop_param("level_db"), "LEVEL", kit::Fmt::Db},
}};

ImU32 im(Rgba c) { return theme::to_im(c); }

// The value formatters of the knobs, made once.
const param::Formatter& formatter(kit::Fmt fmt) {
  // Static because the function returns a reference, which has to outlive the call.
  static const param::Formatter HZ = [](double v) { return kit::show(kit::Fmt::Hz, v); };
  static const param::Formatter MS = [](double v) { return kit::show(kit::Fmt::Ms, v); };
  static const param::Formatter PERCENT = [](double v) { return kit::show(kit::Fmt::Percent, v); };
  return fmt == kit::Fmt::Hz ? HZ : fmt == kit::Fmt::Ms ? MS : PERCENT;
}

// Both ends are included: with hi = 5, a value of 7 gives 5 and -1 gives 0, so the result can
// index a list of hi + 1 names.
size_t choice(double v, int hi) { return static_cast<size_t>(std::clamp(nearest(v), 0, hi)); }

// The state record of the snapshot, read again only when its text changed.
const dsp::chop::State& state_of(ChopView& view, const model::Plugin& plugin) {
  // The answer refers into the view, so it holds only until the view is reset or another text is
  // parsed.
  if (!view.state_read || view.state_text != plugin.state) {
    view.state = dsp::chop::State::parse(plugin.state);
    view.state_text = plugin.state;
    view.state_read = true;
  }
  return view.state;
}

// An overview reply: its columns and length; none for anything else.
std::optional<Overview> overview_of(const json::Value& v, const std::string& source) {
  if (!v.is_object()) return std::nullopt;
  const auto lo = v.find("min"), hi = v.find("max"), seconds = v.find("seconds");
  // The two arrays are read with one index below, so a reply with lists of different lengths is
  // refused here.
  if (lo == v.end() || hi == v.end() || seconds == v.end() || !lo->is_array() || !hi->is_array() ||
      lo->size() != hi->size() || !seconds->is_number())
    return std::nullopt;
  Overview o;
  o.source = source;
  o.seconds = seconds->get<double>();
  o.columns.reserve(lo->size());
  for (size_t i = 0; i < lo->size(); ++i) {
    // One bad column refuses the whole reply, so columns never shift against their place in the
    // recording.
    if (!(*lo)[i].is_number() || !(*hi)[i].is_number()) return std::nullopt;
    o.columns.emplace_back((*lo)[i].get<float>(), (*hi)[i].get<float>());
  }
  return o;
}

// The overview follows the state's source: asked for on a worker when it changes, taken when it
// comes; a failure is kept until the source changes, so it is not asked for again every frame.
void keep_overview(host::PanelHost& host, ChopView& view, const dsp::chop::State& state) {
  // The source is taken from overview_asked, not from the reply; an answer that comes while
  // nothing is marked as asked is dropped.
  if (auto answer = host.reply(OVERVIEW_KEY)) {
    const std::optional<std::string> asked = std::move(view.overview_asked);
    // A moved-from optional still counts as present, so this reset is what marks the request as
    // answered. Without it the check before the request would hold back every later one.
    view.overview_asked.reset();
    if (asked && answer->ok()) {
      if (auto made = overview_of(answer->value(), *asked))
        view.overview = std::move(*made);
      else
        view.overview_failed = {*asked, "the overview could not be read"};
    } else if (asked) {
      view.overview_failed = {*asked, answer->error().message};
    }
  }
  // overview_asked is left alone here: a request still out is answered later, and its result is
  // then dropped by this same branch if there is still no source.
  if (!state.source) {
    view.overview.reset();
    view.overview_failed.reset();
    return;
  }
  const std::string& source = *state.source;
  // An answer can arrive after the source changed. If A was asked for and the state now names B,
  // A's overview fails this test, is dropped, and B is asked for in the same call.
  if (view.overview && view.overview->source == source) return;
  view.overview.reset();
  if (view.overview_failed && view.overview_failed->first == source) return;
  view.overview_failed.reset();
  if (view.overview_asked) return;  // its answer comes first; a stale one is asked for again then
  json::Value args = json::Value::object();
  args["source"] = source;
  args["columns"] = OVERVIEW_COLUMNS;
  host.request(OVERVIEW_KEY, "chop_overview", args);
  view.overview_asked = source;
}

// Resets memory that belongs to another slot, sizes and decays the flashes and lights the cuts the
// engine reports as hit since the last frame.
void keep_flashes(ui::Ui& ui, ChopView& view, size_t cuts, dsp::FxTap* tap, float dt) {
  // When the number of cuts changes, flashes keep their brightness by position and added ones
  // start dark.
  view.flashes.resize(cuts, 0.0f);
  // A full flash fades in 0.4 s, about 0.04 a frame at 60 frames a second. The cap on dt means one
  // long pause takes off at most 0.25, so a flash does not vanish in a single slow frame.
  const float decay = std::min(dt, 0.1f) * 2.5f;
  bool lit = false;
  for (size_t i = 0; i < cuts; ++i) {
    // Activity is read only below ACTIVITY_SLOTS; cuts past that, and all cuts without a tap,
    // count as silent and just fade.
    const float level = tap && i < dsp::chop::ACTIVITY_SLOTS ? tap->take_meter(dsp::chop::SLOT_ACTIVITY + i) : 0.0f;
    // A third of full level already lights a cut fully; 0.2 gives 0.6.
    const float hit = std::min(level * 3, 1.0f);
    float& f = view.flashes[i];
    // A hit brighter than the flash takes over at once, a weaker one does not cut it short: at 0.5
    // with a hit of 0.3 and a decay of 0.04 the flash goes to 0.46.
    f = hit > f ? hit : std::max(f - decay, 0.0f);
    lit |= f > 0;
  }
  // Flashes fade by themselves: frames go on until they are out.
  if (lit) ui.cx.request_repaint();
}

void control_row(host::PanelHost& host, ui::Ui& ui, const Layout& l, std::string_view slot, ChopView& view,
                 const dsp::chop::State& state) {
  // One hundredth of the width left after the five 8-point gaps between six controls. The shares
  // below (21, 25, 15, 17, 11, 11) add up to 100, so a new control means sharing them out again; a
  // content width of 840 gives u = 8.
  const float u = (l.right - l.left - 40) / 100;
  float x = l.left;
  // Each call moves x on, so the order of the calls is the order of the controls from left to
  // right.
  const auto next = [&](float width) {
    const ImRect r(x, l.controls.Min.y, x + width, l.controls.Max.y);
    x += width + 8;
    return r;
  };
  // Held at 0 before the cast, as a negative value would turn into a huge index.
  if (auto pick = kit::segmented(ui, next(21 * u), ui.make_id("seg", "plugin", "keymap"), KEYMAPS,
                                 static_cast<size_t>(std::max(nearest(host.model(chop_param("keymap"))), 0)), ACCENT))
    host.send(chop_param("keymap"), static_cast<double>(*pick), std::nullopt);
  // Both lists share one id and one order, so a change of width alters only the text.
  if (auto pick = kit::segmented(ui, next(25 * u), ui.make_id("seg", "plugin", "play"), l.wide ? PLAY_WIDE : PLAY_NARROW,
                                 static_cast<size_t>(std::max(nearest(host.model(chop_param("play"))), 0)), ACCENT))
    host.send(chop_param("play"), static_cast<double>(*pick), std::nullopt);
  if (auto pick = kit::dropdown(ui, next(15 * u), ui.make_id("chop_stut", slot), l.wide ? STUTTER_WIDE : STUTTER_NARROW,
                                choice(host.model(chop_param("stutter")), 5))) {
    host.send(chop_param("stutter"), static_cast<double>(*pick), std::nullopt);
  }
  cut_menu(host, ui, next(17 * u), slot, view, state, l.wide);
  param::toggle_param(host, ui, next(11 * u - 4), chop_param("mono"), "MONO", ACCENT);
  param::toggle_param(host, ui, next(11 * u - 4), chop_param("pitch_lock"), l.wide ? "IN TUNE" : "TUNE", ACCENT);
}

void knob_row(host::PanelHost& host, ui::Ui& ui, const Layout& l) {
  const bool filter_on = nearest(host.model(chop_param("filter"))) != 0;
  for (size_t i = 0; i < KNOBS.size(); ++i) {
    const KnobRow& k = KNOBS[i];
    Rgba colour = LIGHT;
    // Cutoff, resonance and wobble, picked by their position in KNOBS, go dim while the filter is
    // off but are still drawn as knobs.
    if (i < 3 && !filter_on) colour = DIM;
    if (k.param.name() == "squash" || k.param.name() == "comp") colour = ACCENT;
    // The half step centres each knob in its column: with a pitch of 100 the first sits 50 points
    // from the left edge.
    param::knob_fmt(host, ui, k.param, k.caption, colour, formatter(k.fmt),
                    l.left + l.knob_pitch * (static_cast<float>(i) + 0.5f), l.y0 + 10 + l.knob / 2, l.knob);
  }
}

void bottom_row(host::PanelHost& host, ui::Ui& ui, const Layout& l, std::string_view slot) {
  const float y2 = l.bottom_y;
  label(ui.cx, ui.painter, {Align::Start, Align::Centre}, "FILTER", DIM, ImVec2(l.left + 1, y2 + 5));
  if (auto pick = kit::segmented(ui, ImRect(l.left, y2 + 12, l.left + 230, l.bottom), ui.make_id("seg", "plugin", "filter"),
                                 FILTERS, static_cast<size_t>(std::max(nearest(host.model(chop_param("filter"))), 0)), ACCENT))
    host.send(chop_param("filter"), static_cast<double>(*pick), std::nullopt);
  label(ui.cx, ui.painter, {Align::Start, Align::Centre}, "WOBBLE", DIM, ImVec2(l.left + 245, y2 + 5));
  if (auto pick = kit::dropdown(ui, ImRect(l.left + 244, y2 + 12, l.left + 334, l.bottom), ui.make_id("chop_wr", slot),
                                RATES, choice(host.model(chop_param("wobble_rate")), 5))) {
    host.send(chop_param("wobble_rate"), static_cast<double>(*pick), std::nullopt);
  }
  // The ten fields share what is left of the row, each 6 points narrower than its step. In a panel
  // 1000 wide, x3 is 364 points in and f is 62, so a field is 56 wide.
  const float x3 = l.left + 348, f = (l.right - x3) / 10;
  for (size_t i = 0; i < FIELDS.size(); ++i) {
    const float x = x3 + f * static_cast<float>(i);
    ImRect r(x, y2, x + f - 6, y2 + 34);
    param::field_param(host, ui, r, FIELDS[i].param, FIELDS[i].caption, FIELDS[i].fmt);
  }
}

}  // namespace

// Works from the bottom up: the knob row is set from the lower edge, the controls above it, then
// the pads, and the waveform box gets the rest. A panel of 800 by 500 at the origin gives y0 =
// 352, controls from 318 to 342, pads from about 197 to 308 and the box from 44 to about 187.
Layout layout_of(const ImRect& rect) {
  Layout l;
  l.wide = rect.GetWidth() >= 780;
  // b is the height kept free for the bottom row, which only the wide layout draws.
  const float m = l.wide ? 16 : 10, b = l.wide ? 48 : 0, open_w = l.wide ? 220 : 150;
  l.knob = l.wide ? 40 : 30;
  l.left = rect.Min.x + m, l.right = rect.Max.x - m, l.top = rect.Min.y + m, l.bottom = rect.Max.y - m;
  l.open = ImRect(l.right - open_w, l.top - 1, l.right, l.top + 21);
  l.y0 = l.bottom - b - l.knob - 44;
  l.controls = ImRect(l.left, l.y0 - 34, l.right, l.y0 - 10);
  const float y1 = l.y0 - 44;
  // The pads take 42% of the height between header and controls, but at least 44 and at most 120
  // points, so in a tall panel the extra height goes to the waveform.
  const float h = std::clamp((y1 - (l.top + 28)) * 0.42f, 44.0f, 120.0f);
  l.pads = ImRect(l.left, y1 - h, l.right, y1);
  l.box = ImRect(l.left, l.top + 28, l.right, y1 - h - 10);
  // Capped, so in a very wide panel the knobs stay together at the left: a content width of 1168
  // would give 116.8, but the pitch stops at 100.
  l.knob_pitch = std::min((l.right - l.left) / 10, l.knob + 60);
  l.bottom_y = l.bottom - 34;
  return l;
}

int keymap_index(double keymap) { return std::clamp(nearest(keymap), 0, 2); }

std::string summary(const dsp::chop::State& state, int keymap, size_t selected, double split) {
  const size_t n = state.slices.size();
  if (n == 0) return "Open or drop a recording to cut it into a playable instrument";
  std::string sung;
  // selected is 0 when there are no cuts, and a cut may have no pitch, so both are tested before
  // the note is read.
  if (selected < n && state.slices[selected].pitch)
    sung = " (sung " + note_name(nearest(*state.slices[selected].pitch)) + ")";
  // Cuts are indexed from 0 but shown counted from 1.
  const std::string count = std::to_string(n), cut = std::to_string(selected + 1);
  if (keymap == 1) return count + " cuts of " + state.from + ", one per key from " + note_name(36);
  if (keymap == 2) return "Cut " + cut + " of " + state.from + sung + " across the whole keyboard";
  // The pads take one key per cut from 36 up to 35 + n, both included: 16 cuts fill 36 to 51.
  return count + " cuts of " + state.from + ". Pads " + note_name(36) + "–" + note_name(35 + static_cast<int>(n)) +
         " pick a cut, keys from " + note_name(nearest(split)) + " play cut " + cut + sung;
}

void panel(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view target, const model::Plugin& plugin,
           ChopView& view, dsp::FxTap* tap) {
  ImDrawList* p = ui.painter;
  p->AddRectFilled(rect.Min, rect.Max, im(BACKGROUND));
  const Layout l = layout_of(rect);
  const float dt = ImGui::GetIO().DeltaTime;
  // Has to come before state_of(), whose answer refers into this view; a reset after it would
  // empty the record being drawn.
  if (view.key != plugin.id) {
    view = ChopView{};
    view.key = plugin.id;
  }
  const dsp::chop::State& state = state_of(view, plugin);
  const int keymap = keymap_index(host.model(chop_param("keymap")));
  // Clears view.cutting once a cut has answered, so the open button and cut menu drawn below can
  // be used in that same frame.
  take_answers(host, view, state);

  const size_t n = state.slices.size();
  const double active = tap ? tap->meter(dsp::chop::SLOT_SELECTED) : host.model(chop_param("slice"));
  const size_t last = n == 0 ? 0 : n - 1;
  // The test for above 0 turns away NaN and negatives, and the finite test and the cap keep the
  // cast in range. The result then stops at the last cut: of 16 cuts, 20 gives 15. Without cuts it
  // is 0, which is no valid index.
  const size_t selected = std::min(active > 0 && std::isfinite(active) ? static_cast<size_t>(std::min(active, 1e9)) : 0, last);
  const double play = tap ? tap->meter(dsp::chop::SLOT_PLAYHEAD) : 0.0;
  keep_flashes(ui, view, n, tap, dt);
  keep_overview(host, view, state);

  // Header.
  const std::string_view slot = plugin.id;
  const float header_y = l.top + 10;
  mark(p, ACCENT, ImVec2(l.left + 12, header_y));
  const ImRect caption = label(ui.cx, p, {Align::Start, Align::Centre}, "CHOP", BRIGHT, ImVec2(l.left + 30, header_y));
  // The caption's right edge is known only once it is painted, so the summary comes after it and
  // is held between it and the open button.
  const ImRect line(caption.Max.x + 14, l.top + 2, l.open.Min.x - 10, l.top + 18);
  widgets::text_clipped(ui.cx, p, line, summary(state, keymap, selected, host.model(chop_param("split"))), MID, 11.5f);
  open_button(host, ui, l.open, slot, view, n > 0);

  // Comes before the cut menu: a dropped file sets view.cutting, which keeps a menu pick in the
  // same frame from sending a second request.
  take_drop(host, rect, view, state);

  // Waveform and pads get the same bundle, so both show one selection and playhead.
  const CutsShown cuts{state, keymap, selected, play, target, plugin};
  waveform_box(host, ui, l.box, view, cuts, ui.cx.files_dragged);
  pads_grid(host, ui, l.pads, view, cuts);

  control_row(host, ui, l, slot, view, state);
  kit::line(p, ImVec2(l.left, l.y0 - 0.5f), ImVec2(l.right, l.y0 - 0.5f), im(FRAME));
  knob_row(host, ui, l);
  if (l.wide) bottom_row(host, ui, l, slot);
}

}  // namespace plenvor::panels::chop
