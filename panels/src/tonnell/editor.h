// The pad editor: the right-hand card of the drum-kit panel for the selected pad. A header with
// the pad's name, note, group and choke group and its action buttons; the sample view; and three
// rows of sections editing the pad's chain (PITCH, AMP, FILTER, SEND; ENVELOPE, PLAYS, CHOKE
// GROUP; the EQ graph, COMPRESSOR, TRANSIENT, SATURATION). Every edit is an engine command through
// the panel host; the values shown are worked out afresh from the panel state every frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tonnell/kit/loading.h"
#include "host/panel_host.h"
#include "theme/colour.h"
#include "tonnell/panel_state.h"
#include "ui/context.h"

namespace plenvor::panels::tonnell {

// The audio files a pick offers.
inline constexpr std::string_view AUDIO_FILTER = "Audio";
extern const std::array<std::string, 7> AUDIO_TYPES;

// Where the editor puts its parts in the card's rectangle.
struct EditorLayout {
  ImRect box, strip, card;
  float R = 0, K = 0, U = 0;  // row height, knob size, column unit of rows 1 and 2
  std::array<float, 3> row_top{};
  float band = 0;  // how far below a row's top its knob band starts
  ImRect eq;
};
EditorLayout editor_layout(const ImRect& rect);
// The knob band of a section `units` wide starting `from` units (and `gaps` gaps) into row 0 or 1.
ImRect section_band(const EditorLayout& l, const ImRect& rect, size_t row, float from, float gaps, float units);
// The centre of the knob of a field of rows 1 and 2 (none for the others; RELEASE only while gated).
std::optional<ImVec2> knob_centre(const EditorLayout& l, const ImRect& rect, size_t field, bool gated);

// The choke drop-down's options: the kit's group, None, then every group the field allows.
std::vector<std::string> choke_options(std::optional<int64_t> kit_group);
// The option shown for a choke value.
size_t choke_option(double choke);
// The header's caption: the group in capitals, then the effective choke group when there is one.
std::string group_caption(const dsp::tonnell::kit::PadDef& pad, double choke);

void tn_editor(host::PanelHost& host, ui::Ui& ui, TonnellState& st, const ImRect& rect, std::string_view track,
               std::span<const dsp::tonnell::kit::PadDef> pads, uint8_t note, const dsp::tonnell::kit::Kit* kit,
               double now);

// An on/off switch for one per-pad field.
void tn_toggle(host::PanelHost& host, ui::Ui& ui, const TonnellState& st, const ImRect& rect, std::string_view track,
               uint8_t note, size_t field, std::string_view caption, theme::Rgba colour);

}  // namespace plenvor::panels::tonnell
