// The drum-kit panel's pad bank: sixteen pads a bank in a 4 x 4 grid filling upward from the
// bottom left, each with its name, note, layers and round robins, mute and solo badges and its hit
// flash. A click plays the pad at a velocity set by the click's height and selects it; a file
// dropped on a pad is put on it, the assignment running off the frame.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tonnell/kit/manifest.h"
#include "host/panel_host.h"
#include "tonnell/panel_state.h"
#include "ui/context.h"

namespace plenvor::panels::tonnell {

inline constexpr size_t PADS_PER_BANK = 16;
// Cells at least this high show a pad's details; lower ones only its name.
inline constexpr float DETAIL_HEIGHT = 52;

// The reply key of a drop's sample assignment.
inline constexpr std::string_view DROP_KEY = "tn_drop";

// The pad bank's grid inside the card content `c`: slot i (0..15) of a bank.
ImRect pad_slot(const ImRect& c, size_t i);
// The card content of a pad bank drawn in `rect`.
ImRect pad_content(const ImRect& rect);
// The audition velocity of a click at height y in a pad from top to bottom: 40 at the bottom,
// 127 at the top.
int click_velocity(float top, float bottom, float y);

void tn_pads(host::PanelHost& host, ui::Ui& ui, TonnellState& st, const ImRect& rect, std::string_view track,
             std::span<const drum::PadDef> pads, uint8_t selected, double now);

}  // namespace plenvor::panels::tonnell
