// The bar at the top of the amp rig's panel: mark, rig name and origin, and the LISTEN switch.
#include <algorithm>
#include <string>

#include "dsp/param_ref.h"
#include "dsp/tovrin/rig/tovrin_params.h"
#include "kit/buttons.h"
#include "text/case.h"
#include "tovrin/views.h"
#include "tovrin/zozoziv.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::tovrin {
namespace {

using namespace zozoziv;

constexpr dsp::ParamRef AB = dsp::param_ref(::plenvor::tovrin::rig::TOVRIN_PARAMS, "ab");

// The first case that fits wins: a capture file hides any report, and without a report the rig
// counts as a starting rig. Only a learned value of 1 reads as a learned amp; 0 and 2 both show
// the voicing.
std::string subtitle(const Derived& d) {
  constexpr std::string_view SEP = "  \xC2\xB7  ";
  if (d.capture_summary) return "NAM capture" + std::string(SEP) + d.capture_file;
  if (!d.report) return d.voicing_label + " voicing" + std::string(SEP) + "a starting rig, nothing captured yet";
  if (d.learned == 1) return "Learned amp" + std::string(SEP) + "captured from " + d.report->source;
  return d.voicing_label + " voicing" + std::string(SEP) + "captured from " + d.report->source;
}

}  // namespace

void top_bar(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track, TovrinUi& state,
             bool compact) {
  const Derived& d = state.derived;
  ImDrawList* p = ui.painter;
  const float cy = (rect.Min.y + rect.Max.y) / 2, m = compact ? 11.0f : 16.0f;
  const std::string word(instrument_word(d));
  const std::string mine = "My " + word + " through the rig";
  const std::string_view full[] = {mine, "The record"}, small[] = {"Rig", "Record"};
  const float width = compact ? 120.0f : 300.0f;
  const ImRect sw(rect.Max.x - width, rect.Min.y + 3, rect.Max.x, rect.Min.y + 27);
  // The selected segment is read from the host's model on each frame and not remembered here, so a
  // click sends its command and the switch follows the model.
  const size_t selected = host.model(AB) > 0.5 ? 1 : 0;
  if (const auto pick = seg(ui, sw, "tw_ab", compact ? std::span<const std::string_view>(small) : full, selected,
                            d.has_target))
    host.command("tovrin_ab", json::Value{{"track", std::string(track)}, {"target", *pick == 1}});
  // A hover area over the segments, which keep their clicks.
  ui::Response tip;
  tip.id = ui.make_id("tw_ab_tip");
  tip.rect = sw;
  tip.hovered = ImGui::IsMouseHoveringRect(sw.Min, sw.Max, false);
  ui::tooltip(ui, tip,
              d.has_target ? "Hear the section the rig was captured from in place of your track, at the same "
                             "loudness, then switch back."
              : d.report   ? "This rig was loaded, not captured in this project, so there is no record to compare with."
                           : "Nothing captured yet: capture a tone to compare your track with the record.");

  // limit is the right edge still free. It moves left past each text drawn beside the switch, and
  // the name and the subtitle must end before it.
  float limit = sw.Min.x - 16;
  if (!compact) {
    limit = label(ui.cx, p, RIGHT_CENTRE, "LISTEN", CAPTION, limit, cy).Min.x - 18;
    if (!d.has_target)
      limit = widgets::text(ui.cx, p, ImVec2(limit, cy), RIGHT_CENTRE,
                            d.report ? "no record to compare: this rig was loaded" : "nothing to compare yet", 10.5f,
                            CAPTION)
                  .Min.x -
              18;
  }
  mark(ui, ImRect(rect.Min.x, cy - m, rect.Min.x + 2 * m, cy + m));

  const float xs = rect.Min.x + 2 * m + (compact ? 10 : 14);
  // The name may use 180 or 340 points, less if the texts on the right leave less.
  const float xe = std::min(xs + (compact ? 180.0f : 340.0f), limit);
  const float size = compact ? 13.0f : 15.5f;
  const float laid = kit::text_width(ui.cx, d.name, size);
  float tw = laid;
  // A name that fits is drawn whole and tw is its own width; a longer one is clipped and tw
  // becomes the slot's width, held at 0 when limit lies left of xs. The instrument word is placed
  // from tw, so it follows a short name closely.
  if (laid < xe - xs) {
    kit::text_w(ui.cx, p, kit::TextAlign{0, 1}, d.name, BRIGHT, xs, cy, size, 510);
  } else {
    widgets::text_clipped(ui.cx, p, ImRect(xs, rect.Min.y, xe, rect.Max.y), d.name, BRIGHT, size);
    tw = std::max(xe - xs, 0.0f);
  }
  // The compact bar ends with the name; the instrument word and the subtitle belong to the wide
  // one.
  if (compact) return;
  const ImRect w = label(ui.cx, p, LEFT_CENTRE, text::to_upper(word), ACCENT, xs + tw + 16, cy + 0.5f);
  // With 80 points or fewer the subtitle is left out, as the clipped rest would say little.
  if (limit - (w.Max.x + 14) > 80)
    widgets::text_clipped(ui.cx, p, ImRect(w.Max.x + 14, rect.Min.y, limit, rect.Max.y), subtitle(d), CAPTION, 11);
}

}  // namespace plenvor::panels::tovrin
