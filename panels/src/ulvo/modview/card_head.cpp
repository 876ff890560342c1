/*
 * Draws the head shared by the envelope and LFO cards: four tabs with live levels and, at the
 * right, a note on where the shown source is routed. The caller owns `tab`, which a click updates,
 * and receives the section's inner rectangle for the rest of the card. Tab numbers become source
 * numbers by adding 1 for envelopes and 5 for LFOs.
 */
#include "ulvo/modview/card_head.h"

#include <algorithm>
#include <cmath>

#include "kit/buttons.h"
#include "text/case.h"
#include "ulvo/style/controls.h"
#include "ulvo/style/paint.h"
#include "ulvo/views/bound.h"

namespace plenvor::panels::ulvo {

namespace {

using namespace style;

constexpr std::string_view ENV_TABS[] = {"AMP ENV", "ENV 2", "ENV 3", "ENV 4"};
constexpr std::string_view LFO_TABS[] = {"LFO 1", "LFO 2", "LFO 3", "LFO 4"};
constexpr std::string_view NOT_ROUTED = "NOT ROUTED YET";

}  // namespace

std::string routing_note(const Live& live, uint32_t source) {
  std::string names;
  for (const Route& r : live.rows) {
    if (r.source != source || r.dest >= dsp::ulvo::PARAM_COUNT) continue;
    if (!names.empty()) names += ", ";
    names += bound::ref(r.dest).name();
  }
  if (names.empty()) return std::string(NOT_ROUTED);
  return "\u2192 " + text::to_upper(names);
}

ImRect card_head(const ViewArgs& v, bool env, size_t& tab, Rgba accent) {
  ui::Ui& ui = v.ui;
  const ImRect& r = v.rect;
  const ImRect inner = section(ui.cx, ui.painter, r, "", "", accent);
  const float w = r.GetWidth();
  const float right = r.Min.x + 8 + (env ? std::min(0.6f * w, 300.0f) : std::min(0.5f * w, 260.0f));
  std::array<float, 4> levels{};
  // LFOs swing below zero, so their level is the absolute value.
  for (size_t i = 0; i < 4; ++i) levels[i] = env ? v.live.src[i + 1] : std::fabs(v.live.src[i + 5]);
  const size_t shown = std::min<size_t>(tab, 3);
  if (const auto pick = tabs(ui, ImRect(r.Min.x + 8, r.Min.y + 3, right, r.Min.y + 25),
                             ui.make_id(env ? "ulvo_env" : "ulvo_lfo", v.snapshot.id), env ? ENV_TABS : LFO_TABS, shown,
                             levels))
    tab = *pick;
  // Read again after the tabs, so that a click changes the note in the same pass.
  const size_t unit = std::min<size_t>(tab, 3);
  // The first envelope gets a fixed text in place of its routes; LFO tab 2 looks up source 7, LFO
  // 3.
  const std::string note = env && unit == 0 ? std::string("SHAPES EVERY NOTE'S LEVEL")
                                            : routing_note(v.live, static_cast<uint32_t>(unit + (env ? 1 : 5)));
  const float avail = (r.Max.x - 10) - (right + 12);
  // Adds 1.6 points per byte for the letter spacing. A note that does not fit is left out whole,
  // not cut short.
  const float need = kit::text_width(ui.cx, note, 9.5f) + 1.6f * static_cast<float>(note.size());
  if (need < avail)
    spaced(ui.cx, ui.painter, RIGHT_MIDDLE, note, note == NOT_ROUTED ? DIM : accent, ImVec2(r.Max.x - 10, r.Min.y + 14),
           CAPS_SIZE, CAPS_SPACING);
  return inner;
}

}  // namespace plenvor::panels::ulvo
