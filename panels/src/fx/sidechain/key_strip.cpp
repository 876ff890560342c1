/*
 * Lays out the strip from both ends: the caption and the sidechain switch from the left, the
 * detector controls from the right. Each right-hand control is placed from the measured edge of
 * the caption beside it, so the drawing calls must keep their order. What remains between the two
 * groups bounds the switch, whose rectangle is returned.
 */
#include "fx/sidechain/key_strip.h"

#include <algorithm>

#include "dsp/builtin/compressor_params.h"
#include "dsp/param_ref.h"
#include "param/controls.h"
#include "theme/palette.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::sidechain {

namespace {

// Being consteval, the lookup by name runs during compilation and costs nothing per frame.
consteval dsp::ParamRef compressor(std::string_view name) {
  return dsp::param_ref(dsp::builtin::COMPRESSOR_PARAMS, name);
}
using widgets::Align;
constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};
constexpr widgets::Anchor RIGHT_CENTRE{Align::End, Align::Centre};
constexpr theme::Rgba GREY = theme::palette::HINT;
}  // namespace

ImRect key_strip(const Fx& fx, ui::Ui& ui, const ImRect& rect, bool has_source, bool full) {
  const float x0 = rect.Min.x, y0 = rect.Min.y, x1 = rect.Max.x, y1 = rect.Max.y, cy = (y0 + y1) / 2;
  const float k = widgets::caps(ui.cx, ui.painter, ImVec2(x0 + 2, cy), LEFT_CENTRE, "KEY",
                                has_source ? KEY_ACCENT : GREY)
                      .Max.x;
  float limit = x1;  // where the sidechain switch must end
  if (full) {
    ImRect range(x1 - 58, y0, x1 - 2, y1);
    param::field_param(fx.host, ui, range, compressor("range_db"), "", kit::Fmt::Db);
    // The left edge of this caption anchors everything further left. In a strip 600 wide with a
    // caption 40 wide, r is 497, the listen switch spans 437..487 and the filter field 375..429.
    const float r = widgets::caps(ui.cx, ui.painter, ImVec2(x1 - 63, cy), RIGHT_CENTRE, "RANGE", GREY).Min.x;
    param::toggle_param(fx.host, ui, ImRect(r - 60, y0, r - 10, y1), compressor("key_listen"), "Listen",
                        KEY_ACCENT);
    ImRect hpf(r - 122, y0, r - 68, y1);
    param::field_param(fx.host, ui, hpf, compressor("key_hpf_hz"), "", kit::Fmt::Hz);
    limit = widgets::caps(ui.cx, ui.painter, ImVec2(r - 127, cy), RIGHT_CENTRE, "HPF", GREY).Min.x - 10;
  }
  // The switch is 150 wide unless limit comes first.
  const ImRect toggle(k + 8, y0, std::min(k + 158, limit), y1);
  param::toggle_param(fx.host, ui, toggle, "sc_external", "External sidechain", KEY_ACCENT);
  if (fx.host.model("sc_external") > 0.5)
    widgets::caps(ui.cx, ui.painter, ImVec2(toggle.Max.x + 10, cy), LEFT_CENTRE,
                  "FROM THE HOST'S SIDECHAIN INPUT", GREY);
  return toggle;
}

}  // namespace plenvor::panels::fx::sidechain
