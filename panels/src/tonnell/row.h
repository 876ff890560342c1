// A row of knobs for per-pad settings of one pad: each knob shows the pad's effective value of
// its field, a drag sends the running values as "tonnell_pad_set" with the drag's gesture, and a
// double-click returns the field to the kit's value. It keeps nothing between frames but the
// toolkit's drag memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "host/panel_host.h"
#include "theme/colour.h"
#include "tonnell/panel_state.h"
#include "ui/context.h"

namespace plenvor::panels::tonnell {

// A knob of a row: the field's row in the per-pad table and its caption.
struct RowItem {
  size_t field;
  std::string_view caption;
};

// Knob centres of n items of `size` across the rectangle: columns at most size + 40 wide, centred.
float row_column(const ImRect& rect, size_t n, float size);
ImVec2 row_centre(const ImRect& rect, size_t n, size_t i, float size);

// Where a field's value arc starts: 0 for the centred fields, 1 for decay and low-pass, else 0.
float arc_origin(size_t field);

void tn_row(host::PanelHost& host, ui::Ui& ui, const TonnellState& st, const ImRect& rect, std::string_view track,
            uint8_t note, std::span<const RowItem> items, float size, theme::Rgba accent);

}  // namespace plenvor::panels::tonnell
