/*
 * Fills the graph's context menu, either with the settings of one band or with the band types that
 * can be added. eq_menu picks between them each frame from the band, frequency and gain that the
 * secondary click left in FxUi. Ticks come from the bands as read at the start of the frame, and a
 * choice is sent as a request instead of being written to them.
 */
#include <string>

#include "fx/eq/frame.h"
#include "kit/fmt.h"
#include "theme/theme.h"

namespace plenvor::panels::fx {

namespace {

using dsp::eq::Place;

constexpr theme::Rgba ADD_HEADER = theme::rgb(0x9A, 0xA0, 0xA9);
constexpr const char* PLACE_LABELS[] = {"Stereo", "Left", "Right", "Mid", "Side"};

void heading(EqFrame& f, const std::string& text, theme::Rgba colour) {
  ImGui::PushFont(f.ui.cx.fonts.get(theme::Family::Proportional, 11));
  // The text is passed as an argument to "%s", so a percent sign in it is not taken for a format.
  ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(theme::to_im(colour)), "%s", text.c_str());
  ImGui::PopFont();
  ImGui::Separator();
}

bool item(std::string_view label, bool marked) {
  // A string_view need not end in a null character, which ImGui's label requires, hence the copy.
  const std::string text(label);
  return ImGui::MenuItem(text.c_str(), nullptr, marked);
}

void band_menu(EqFrame& f, size_t b) {
  const BandCfg& c = f.bands[b];
  const Fx& fx = f.fx;
  const size_t n = b + 1;
  heading(f, "Band " + std::to_string(n) + "  \xC2\xB7  " + kit::fmt_hz(c.freq), BAND_COLOURS[b % BAND_COLOURS.size()]);
  if (ImGui::BeginMenu("Type")) {
    // The loop index serves as label index and as type number, so TYPE_LABELS must keep the order
    // of BandType::Kind.
    for (unsigned t = 0; t < BandType::COUNT; ++t)
      if (item(TYPE_LABELS[t], c.type.index() == t)) eq_set_type(fx, b, c, BandType{static_cast<BandType::Kind>(t)});
    ImGui::EndMenu();
  }
  if (c.type.is_cut() && ImGui::BeginMenu("Slope")) {
    // Compared exactly, so a slope that is not one of the listed values leaves every item
    // unticked.
    for (size_t i = 0; i < std::size(SLOPES); ++i)
      if (item(SLOPE_LABELS[i], c.slope == SLOPES[i])) {
        const FieldValue v[] = {{dsp::eq::FIELD_SLOPE, SLOPES[i]}};
        eq_set(fx, b, v);
      }
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("Placement")) {
    for (unsigned i = 0; i < Place::COUNT; ++i)
      if (item(PLACE_LABELS[i], c.place.index() == i)) {
        const FieldValue v[] = {{dsp::eq::FIELD_PLACE, static_cast<double>(i)}};
        eq_set(fx, b, v);
      }
    ImGui::EndMenu();
  }
  if (c.type.has_gain()) {
    // The same 0.05 threshold as for the mark on the graph, so the tick and the mark agree.
    // Choosing the item sends 0 when ticked, otherwise DYNAMIC_ON.
    const bool dynamic = std::fabs(c.dyn_range) > 0.05;
    if (item("Dynamic", dynamic)) {
      const FieldValue v[] = {{dsp::eq::FIELD_DYN_RANGE, dynamic ? 0.0 : DYNAMIC_ON}};
      eq_set(fx, b, v);
    }
  }
  if (item("Bypass band", c.bypass)) {
    // FIELD_ON goes along as 1 in both directions, so a bypassed band stays on and keeps its
    // handle, drawn in grey.
    const FieldValue v[] = {{dsp::eq::FIELD_BYPASS, c.bypass ? 0.0 : 1.0}, {dsp::eq::FIELD_ON, 1.0}};
    eq_set(fx, b, v);
  }
  // The parameter is a double holding a band number from 1, so it is rounded before the
  // comparison: 3 ticks the item for band index 2. Choosing a ticked item sends 0, which ends the
  // listening.
  const bool listening = kit::round_half_away(fx.host.model(EQ_SOLO)) == static_cast<double>(n);
  if (item("Listen to band", listening))
    fx.fx_send({{EQ_SOLO, listening ? 0.0 : static_cast<double>(n)}}, std::nullopt);
  ImGui::Separator();
  if (ImGui::MenuItem("Delete band")) eq_remove_band(fx, b);
}

// Uses the clicked frequency and gain as stored, without the snap to 0 dB that a double click
// applies, and leaves the type to the user.
void add_menu(EqFrame& f) {
  const FxUi& s = f.fx.state;
  heading(f, "Add a band at " + kit::fmt_hz(s.menu_freq), ADD_HEADER);
  for (unsigned t = 0; t < BandType::COUNT; ++t)
    if (item(TYPE_LABELS[t], false))
      eq_add_band(f.fx, f.target, f.snapshot.id, BandType{static_cast<BandType::Kind>(t)}, s.menu_freq, s.menu_gain);
}

}  // namespace

void eq_menu(EqFrame& f) {
  const FxUi& s = f.fx.state;
  ImGui::PushFont(f.ui.cx.fonts.get(theme::Family::Proportional, theme::BUTTON));
  // The band can be switched off or removed while its menu is open; the add menu then takes its
  // place.
  if (s.menu_band && f.bands[*s.menu_band].on)
    band_menu(f, *s.menu_band);
  else
    add_menu(f);
  ImGui::PopFont();
}

}  // namespace plenvor::panels::fx
