/*
 * Turns a registry row into an effect editor without any code of its own per effect. rack_layout
 * first sorts the parameters by unit and works out where knobs, choice rows, toggles and picture
 * go, and rack_fx_panel then walks the same list in the same order, taking one prepared place for
 * each control. Both rely on kind_of, so a new kind has to be handled in both. Values are read and
 * written through fx.host, and the option names of a choice are parsed from its help text.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "fx/dynamics/panels.h"
#include "fx/rack/rack.h"
#include "json/value.h"
#include "kit/choice.h"
#include "kit/fmt.h"
#include "kit/meters.h"
#include "kit/paint.h"
#include "param/controls.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::rack {

namespace {

using theme::rgb;
using widgets::Align;

constexpr theme::Rgba CARD_FILL = rgb(0x20, 0x23, 0x27);
constexpr theme::Rgba EDGE = rgb(0x0A, 0x0B, 0x0C);
constexpr theme::Rgba DIM = rgb(0x6E, 0x75, 0x7F);
constexpr theme::Rgba TEXT = rgb(0x9A, 0xA0, 0xA9);
constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};

// Rows below the knobs: choice rows 22 high every 28, the picture 34 below the last row.
constexpr float ROW_H = 22, ROW_STEP = 28, PICTURE_GAP = 34, PICTURE_MIN = 70;

enum class Kind { Continuous, Choice, Switch };

// The unit string alone decides the control; a unit other than "enum" or "bool" gives a knob.
Kind kind_of(const dsp::ParamSpec& s) {
  if (s.unit == "enum") return Kind::Choice;
  if (s.unit == "bool") return Kind::Switch;
  return Kind::Continuous;
}

bool drop_suffix(std::string& s, std::string_view suffix) {
  bool dropped = false;
  // Repeats of the same suffix go too, and the size test keeps the resize from running below zero.
  while (s.size() >= suffix.size() && s.ends_with(suffix)) {
    s.resize(s.size() - suffix.size());
    dropped = true;
  }
  return dropped;
}

// A leading unsigned whole number, with an optional "+", followed by a space.
bool leads_with_number(std::string_view piece) {
  const size_t space = piece.find(' ');
  if (space == std::string_view::npos) return false;
  std::string_view n = piece.substr(0, space);
  if (n.starts_with('+')) n.remove_prefix(1);
  // The empty test matters because all_of is true for an empty range, so a lone "+" before the
  // space would otherwise pass as a number.
  return !n.empty() && std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reduces one piece of help text to its bare name. "0 = sine (smooth)" loses "0 ", then "
// (smooth)", then the leading "= ", which leaves "sine". The bracket is cut before the search for
// " = ", so an equals sign inside the brackets cannot be taken for the separator.
std::string option_label(std::string_view piece) {
  if (leads_with_number(piece)) piece.remove_prefix(piece.find(' ') + 1);
  if (const size_t open = piece.find(" ("); open != std::string_view::npos) piece = piece.substr(0, open);
  if (const size_t eq = piece.rfind(" = "); eq != std::string_view::npos) piece.remove_prefix(eq + 3);
  while (piece.starts_with("= ")) piece.remove_prefix(2);
  return std::string(piece);
}

// Whole numbers of a choice, with negatives counted as 0.
uint64_t unsigned_of(double v) { return v > 0 ? static_cast<uint64_t>(v) : 0; }

// Both ends of the range count, so 0..3 gives 4 options.
size_t option_count(const dsp::ParamSpec& s) { return static_cast<size_t>(std::trunc(s.max - s.min)) + 1; }

void choice_row(const Fx& fx, ui::Ui& ui, const model::Plugin& snapshot, dsp::ParamRef param,
                const ImRect& in, float y, theme::Rgba accent) {
  const dsp::ParamSpec& s = param.spec();
  widgets::caps(ui.cx, ui.painter, ImVec2(in.Min.x + 2, y + 11), LEFT_CENTRE, dynamics::upper(std::string(s.name)),
                DIM);
  const std::vector<std::string> labels = option_labels(s.help);
  const size_t k = option_count(s);
  // With fewer names than options, the row falls back to a plain number field, so that no option
  // goes unnamed. Surplus names are ignored below.
  if (labels.size() < k) {
    ImRect field(in.Min.x + 78, y, in.Min.x + 148, y + ROW_H);
    param::field_param(fx.host, ui, field, param, "", kit::Fmt::Plain);
    return;
  }
  // These views point into labels, which must therefore stay alive and unchanged until the row is
  // drawn.
  std::vector<std::string_view> shown(labels.begin(), labels.begin() + static_cast<std::ptrdiff_t>(k));
  // Each option gets 86 points until the row would come within 2 points of the inner right edge;
  // then the options share what is left.
  const float w = std::min(static_cast<float>(k) * 86, in.GetWidth() - 80);
  const ImRect rect(in.Min.x + 78, y, in.Min.x + 78 + w, y + ROW_H);
  const uint64_t lo = unsigned_of(std::floor(s.min));
  const uint64_t at = unsigned_of(kit::round_half_away(fx.host.model(param)));
  // The row works with positions counted from the minimum, and the pick adds it back. For a range
  // of 1..3 the value 2 selects position 1, and picking position 2 sends 3.
  const size_t selected = at > lo ? static_cast<size_t>(at - lo) : 0;
  if (const auto pick = kit::segmented(ui, rect, ui.make_id("rack_seg", snapshot.id, s.name), shown, selected, accent)) {
    fx.host.send(param, static_cast<double>(lo + *pick), std::nullopt);
  }
}

}  // namespace

ImRect card(ImDrawList* p, ui::Context& cx, const ImRect& r, std::string_view title, theme::Rgba accent) {
  kit::fill(p, r, 5, CARD_FILL);
  kit::stroke_inside(p, r, 5, 1, EDGE);
  if (!title.empty()) {
    p->AddRectFilled(ImVec2(r.Min.x + 9, r.Min.y + 8), ImVec2(r.Min.x + 12, r.Min.y + 17), theme::to_im(accent), 1);
    widgets::caps(cx, p, ImVec2(r.Min.x + 17, r.Min.y + 12.5f), LEFT_CENTRE, title, TEXT);
  }
  // The 24 points at the top are kept even when the title is empty. rack_layout repeats these
  // margins, so change both together.
  return ImRect(r.Min.x + 8, r.Min.y + 24, r.Max.x - 8, r.Max.y - 6);
}

std::string knob_label(std::string_view name) {
  std::string s(name);
  // Each suffix gets its own pass in this order: "pre_delay_ms" becomes "PRE DELAY" and "decay_s"
  // becomes "DECAY".
  for (std::string_view suffix : {"_ms", "_db", "_hz", "_s"}) drop_suffix(s, suffix);
  std::replace(s.begin(), s.end(), '_', ' ');
  return dynamics::upper(std::move(s));
}

std::vector<std::string> option_labels(std::string_view help) {
  // The list is taken to start after the last ": ", so earlier colons in the sentence do no harm;
  // without one, the whole text is read as the list.
  if (const size_t colon = help.rfind(": "); colon != std::string_view::npos) help.remove_prefix(colon + 2);
  std::vector<std::string> out;
  for (;;) {
    const size_t comma = help.find(", ");
    // On the last piece comma is npos, and substr then takes all the rest. Empty help therefore
    // yields one empty label, not an empty list.
    out.push_back(option_label(help.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    help.remove_prefix(comma + 2);
  }
  return out;
}

ImRect plot_of(const ImRect& p) { return ImRect(p.Min.x + 14, p.Min.y + 22, p.Max.x - 14, p.Max.y - 22); }

// Computes places without drawing. A panel of 800 by 600 at the origin has an inner area of
// 18..782 by 34..584, 764 wide, so knobs are 46. Five knobs get a pitch of min(152.8, 116) = 116,
// the first centred at (76, 99). Choice rows start at 166; after two of them the toggle row is at
// 222 and the picture at 256.
RackLayout rack_layout(const dsp::BuiltinInfo& info, const ImRect& panel) {
  RackLayout l;
  const ImRect c(panel.Min.x + 10, panel.Min.y + 10, panel.Max.x - 10, panel.Max.y - 10);
  l.inner = ImRect(c.Min.x + 8, c.Min.y + 24, c.Max.x - 8, c.Max.y - 6);
  const ImRect& in = l.inner;
  const float w = in.GetWidth();
  l.knob = w > 700 ? 46.0f : 32.0f;
  size_t n = 0;
  for (const dsp::ParamSpec& s : info.params) n += kind_of(s) == Kind::Continuous;
  // The max keeps a row without knobs from dividing by zero.
  l.pitch = std::min(w / static_cast<float>(std::max<size_t>(n, 1)), l.knob + 70);
  for (size_t i = 0; i < n; ++i)
    l.knobs.emplace_back(in.Min.x + l.pitch * (static_cast<float>(i) + 0.5f), in.Min.y + 42 + l.knob / 2);
  float y = in.Min.y + 42 + l.knob + 44;
  bool cut = false;
  for (const dsp::ParamSpec& s : info.params) {
    if (kind_of(s) != Kind::Choice) continue;
    if (y + ROW_H > in.Max.y) {
      // y stays at the row that did not fit, so neither a toggle row nor a picture can follow.
      cut = true;
      break;
    }
    l.choice_ys.push_back(y);
    y += ROW_STEP;
  }
  if (!cut && y + ROW_H <= in.Max.y) l.toggle_y = y;
  // The gap is measured from the top of the toggle row, whose space is kept whether or not the
  // effect has switches.
  const float top = y + PICTURE_GAP;
  if (in.Max.y - top > PICTURE_MIN) l.picture = ImRect(in.Min.x, top, in.Max.x, in.Max.y);
  return l;
}

void rack_fx_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, const dsp::FxTap* tap) {
  const dsp::BuiltinInfo* info = dsp::builtin_info(snapshot.kind);
  if (!info) return;
  ImDrawList* p = ui.painter;
  const RackLayout l = rack_layout(*info, rect);
  const ImRect& in = l.inner;
  card(p, ui.cx, ImRect(rect.Min.x + 10, rect.Min.y + 10, rect.Max.x - 10, rect.Max.y - 10),
       dynamics::upper(std::string(info->name)), ACCENT);
  widgets::text_clipped(ui.cx, p, ImRect(in.Min.x, in.Min.y, in.Max.x, in.Min.y + 30), info->help, TEXT, 11);
  // Dimming reaches the controls and the picture, while the card's title bar keeps its accent.
  const theme::Rgba a = snapshot.dim ? DIM : ACCENT;

  size_t knob = 0, choice = 0, toggle = 0;
  for (size_t i = 0; i < info->params.size(); ++i) {
    const dsp::ParamRef param{info->params, i};
    const dsp::ParamSpec& s = param.spec();
    switch (kind_of(s)) {
      case Kind::Continuous: {
        // Safe to index because rack_layout made one centre for each continuous parameter, using
        // the same test.
        const ImVec2 c = l.knobs[knob++];
        param::knob(fx.host, ui, param, knob_label(s.name), a, c.x, c.y, l.knob);
        break;
      }
      case Kind::Choice:
        // Choices beyond the rows that fit are left out of the panel.
        if (choice < l.choice_ys.size()) choice_row(fx, ui, snapshot, param, in, l.choice_ys[choice++], a);
        break;
      case Kind::Switch:
        if (l.toggle_y) {
          const float x = in.Min.x + 78 + 96 * static_cast<float>(toggle++);
          const ImRect r(x, *l.toggle_y, x + 90, *l.toggle_y + ROW_H);
          param::toggle_param(fx.host, ui, r, param, dynamics::upper(std::string(s.name)), a);
        }
        break;
    }
  }

  if (!l.picture) return;
  const ImRect& pic = *l.picture;
  kit::well(p, pic);
  const ImRect clip = kit::inset(pic, 1);
  // Keeps the picture inside the well's edge; the clip is popped before the frame is drawn, so the
  // frame is not cut by it.
  p->PushClipRect(clip.Min, clip.Max, true);
  rack_fx_view(fx, ui, View{pic, plot_of(pic), a, fx.live && !snapshot.dim, tap}, snapshot.kind);
  p->PopClipRect();
  kit::well_frame(p, pic);
}

}  // namespace plenvor::panels::fx::rack
