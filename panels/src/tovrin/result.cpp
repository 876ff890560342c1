// The result view: the spectra on the left and, on the right, how close the capture came, how
// sure the reading was, what is playing and what limits it; or the invitation column.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kit/buttons.h"
#include "kit/pixel_grid.h"
#include "kit/shapes.h"
#include "tovrin/derived.h"
#include "tovrin/tone_curves.h"
#include "tovrin/views.h"
#include "tovrin/zozoziv.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::tovrin {
namespace {

using namespace zozoziv;
namespace rig = ::plenvor::tovrin;

constexpr Rgba LOW = rgb(0xD9, 0xA0, 0x8A);
constexpr std::string_view SEP = "  \xC2\xB7  ";

float nearest(float v) { return std::round(v); }

void rule(ImDrawList* p, float x0, float x1, float y) {
  // Snaps the line to the centre of a pixel row, so y = 184.2 draws at 184.5.
  kit::line(p, ImVec2(x0, nearest(y) + 0.5f), ImVec2(x1, nearest(y) + 0.5f), theme::to_im(HAIRLINE));
}

std::string without_marker(std::string text) {
  // Each pass removes the five characters of one marker and searches again from the start, so the
  // loop ends once none is left.
  for (size_t at; (at = text.find(" (di)")) != std::string::npos;) text.erase(at, 5);
  return text;
}

std::string source_line(const rig::Report& r) {
  char used[32];
  std::snprintf(used, sizeof used, "%.1f s used", r.used_seconds);
  std::string line = used;
  // Two isolation values have wording of their own, an empty one adds nothing, and others are
  // printed as they are. With 12.34 seconds, "exposed" and "di" the line reads "12.3 s used",
  // "taken as it is" and "fitted with your DI", joined by SEP.
  if (r.isolation == "model")
    line += std::string(SEP) + "isolated by the separation model";
  else if (r.isolation == "exposed")
    line += std::string(SEP) + "taken as it is";
  else if (!r.isolation.empty())
    line += std::string(SEP) + "isolated by " + r.isolation;
  line += std::string(SEP) + (r.fitted_with == "di" ? "fitted with your DI" : "fitted with built-in string signals");
  return line;
}

// How close and how sure: the score (or "Not scored") and the confidence bar with its reading.
void closeness(ui::Ui& ui, const rig::Report& r, std::string_view word, float xc, float x1, float y) {
  ImDrawList* p = ui.painter;
  label(ui.cx, p, LEFT_CENTRE, "HOW CLOSE", CAPTION, xc, y + 6);
  if (r.scored) {
    // The returned rectangle gives the drawn width, so "of 100" follows 8 after the number whether
    // it has one digit or three.
    const ImRect s = kit::text_w(ui.cx, p, kit::TextAlign{0, 1}, whole(r.score), BRIGHT, xc - 2, y + 40, 44, 400);
    widgets::text(ui.cx, p, ImVec2(s.Max.x + 8, y + 50), LEFT_CENTRE, "of 100", 11, CAPTION);
  } else {
    kit::text_w(ui.cx, p, kit::TextAlign{0, 1}, "Not scored", BRIGHT, xc - 1, y + 34, 22, 400);
    widgets::text(ui.cx, p, ImVec2(xc, y + 56), LEFT_CENTRE, "judge it by ear with A/B", 10.5f, CAPTION);
  }
  // The second column begins halfway across but at least 150 in. A column 380 wide puts it at 190
  // with the full 150 bar; one 290 wide puts it at 150 and shortens the bar to 140.
  const float cx = xc + std::max(0.5f * (x1 - xc), 150.0f);
  label(ui.cx, p, LEFT_CENTRE, "CONFIDENCE", CAPTION, cx, y + 6);
  // The same 0.45 limit separates "low" from "fair" in grade, so bar colour and word agree only
  // while the two match.
  progress(p, ImRect(cx, y + 30, cx + std::min(x1 - cx, 150.0f), y + 36), r.confidence >= 0.45 ? ACCENT : LOW,
           static_cast<float>(r.confidence));
  kit::paragraph(ui.cx, p,
                 std::string(grade(r.confidence)) + ": " + whole(r.confidence * 100) +
                     " % of what was read was the " + std::string(word),
                 BODY, cx, y + 44, x1 - cx, 10.5f);
}

// What is playing, with the source line; answers the y below it.
float what_plays(ui::Ui& ui, const Derived& d, std::string_view word, float xc, float x1, float y) {
  // Needs d.report, which is dereferenced for the source line; result_view returns earlier when
  // there is none.
  ImDrawList* p = ui.painter;
  label(ui.cx, p, LEFT_CENTRE, "WHAT IS PLAYING", CAPTION, xc, y + 3);
  y += 16;
  // A quick match gets a plain dot, a learned amp an accented one on a wider disc.
  if (d.learned == 2) {
    kit::disc(p, ImVec2(xc + 3, y + 8.5f), 2.2f, theme::to_im(BODY), 10);
  } else {
    kit::disc(p, ImVec2(xc + 3, y + 8.5f), 5, theme::to_im(Rgba{18, 27, 28, 30}), 16);
    kit::disc(p, ImVec2(xc + 3, y + 8.5f), 2.2f, theme::to_im(ACCENT), 10);
  }
  const auto [title, body] = playing(d, word);
  const float w = x1 - xc - 16;
  const float h1 = kit::paragraph(ui.cx, p, title, BRIGHT, xc + 16, y, w, 12.5f);
  // playing can leave a space at the end when there are no scores to quote, and this strips it
  // before the text is laid out.
  const size_t from = body.find_first_not_of(" \t\n"), to = body.find_last_not_of(" \t\n");
  const std::string trimmed = from == std::string::npos ? "" : body.substr(from, to - from + 1);
  const float h2 = kit::paragraph(ui.cx, p, trimmed, BODY, xc + 16, y + h1 + 4, w, 10.5f);
  const float h3 = kit::paragraph(ui.cx, p, source_line(*d.report), CAPTION, xc + 16, y + h1 + 4 + h2 + 6, w, 10);
  // Repeats the offsets used for drawing above, so a changed gap has to be changed here as well.
  return y + h1 + 4 + h2 + 6 + h3 + 14;
}

void limits(ui::Ui& ui, const rig::Report& r, float xc, float x1, float y, float y1) {
  // Less than 30 of height, or no limits at all, leaves out the heading too.
  if (!(y < y1 - 30) || r.limits.empty()) return;
  ImDrawList* p = ui.painter;
  rule(p, xc, x1, y);
  label(ui.cx, p, LEFT_CENTRE, "WHAT LIMITS IT", CAPTION, xc, y + 21);
  float yl = y + 34;
  const float w = x1 - xc - 16;
  for (size_t i = 0; i < r.limits.size(); ++i) {
    // The marker is removed before measuring, so the height belongs to the text that is really
    // drawn.
    const std::string text = without_marker(r.limits[i]);
    const float h = advice_height(ui.cx, text, w);
    // A limit is drawn whole or not at all. If the third of five does not fit, the row reads "3
    // more" and its tooltip lists those three, even if a later one were short enough.
    if (yl + h <= y1) {
      kit::line(p, ImVec2(xc, yl + 7.5f), ImVec2(xc + 6, yl + 7.5f), theme::to_im(CAPTION));
      kit::paragraph(ui.cx, p, text, BODY, xc + 16, yl, w, 10.5f);
      yl += h + 7;
      continue;
    }
    const ImRect more = widgets::text(ui.cx, p, ImVec2(xc + 16, yl + 6), LEFT_CENTRE,
                                      std::to_string(r.limits.size() - i) + " more", 10, CAPTION);
    const ui::Response hover = ui::interact(ui, more, ui.make_id("tw_limits_more"), ui::HOVER);
    if (hover.hovered) {
      std::string rest;
      for (size_t k = i; k < r.limits.size(); ++k) rest += (k > i ? "\n\n" : "") + without_marker(r.limits[k]);
      ui::tooltip(ui, hover, rest);
    }
    return;
  }
}

}  // namespace

std::string_view grade(double confidence) {
  // Both bounds are inclusive: 0.7 is "high" and 0.45 is "fair".
  return confidence >= 0.7 ? "high" : confidence >= 0.45 ? "fair" : "low";
}

void result_view(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track, TovrinUi& state) {
  const Derived& d = state.derived;
  const float x0 = rect.Min.x, y0 = rect.Min.y, x1 = rect.Max.x, y1 = rect.Max.y;
  label(ui.cx, ui.painter, LEFT_CENTRE, d.report ? "MATCH" : d.capture_summary ? "NAM CAPTURE" : "START HERE", CAPTION,
        x0, y0 + 6);
  // The right column takes 34 % of the width within fixed bounds: 1000 gives 340, while 800 would
  // give 272 and is raised to 290. The spectra end 40 before it.
  const float sw = std::clamp(0.34f * (x1 - x0), 290.0f, 380.0f);
  spectra(ui, ImRect(x0, y0 + 22, x1 - sw - 40, y1), d, false);
  const float xc = x1 - sw;
  float y = y0 + 22;
  // Everything below dereferences the report, so this return has to come first.
  if (!d.report) {
    invite_view(host, ui, ImRect(xc, y, x1, y1), track, state);
    return;
  }
  const std::string word(instrument_word(d));
  closeness(ui, *d.report, word, xc, x1, y);
  rule(ui.painter, xc, x1, y + 84);
  // closeness has a fixed height, with its rule at 84 and the next block at 102. This block varies
  // with its text, so it answers where the limits may start.
  y = what_plays(ui, d, word, xc, x1, y + 102);
  limits(ui, *d.report, xc, x1, y, y1);
}

}  // namespace plenvor::panels::tovrin
