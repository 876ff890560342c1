// The row of sidechain controls under a dynamics panel's picture: the "KEY" caption, the switch
// that makes the processor listen to the host's sidechain input and, in the full strip, the
// detector's range, listen switch and high-pass filter.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include "fx/context.h"
#include "theme/colour.h"
#include "ui/context.h"

namespace plenvor::panels::fx::sidechain {

inline constexpr theme::Rgba KEY_ACCENT = theme::rgb(0xA9, 0x8B, 0xE6);

// Every control spans the strip's height; `has_source` lights the caption; `full` adds the
// compressor's detector controls (range, listen, key filter) at the right. Answers the sidechain
// switch's rectangle.
ImRect key_strip(const Fx& fx, ui::Ui& ui, const ImRect& rect, bool has_source, bool full);

}  // namespace plenvor::panels::fx::sidechain
