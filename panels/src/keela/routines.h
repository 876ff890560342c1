// The vocoder panel's small drawing routines: the level-to-height mapping, whole frames read from
// a tap ring, note names with sharps, the four-stop colour ramp, the spaced caption, the brand
// mark and the panel's link style. They keep no state. [main-thread]
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tap.h"
#include "theme/colour.h"
#include "ui/context.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::keela {

// Values the processor appends to each ring per display frame, one per band.
inline constexpr size_t FRAME = 32;

// A linear amplitude as a height fraction: -60 dB (or less, or not a number) is 0, 0 dB is 1.
float lev(float amplitude);

// The newest `n` whole frames of the ring, oldest first, into `out` (its storage reused): the
// frame still being written is left out and a ring that holds less leaves zeros in front.
void frames(const dsp::TapRing& ring, size_t n, std::vector<float>& out);

// "C4" for 60 (rounded to the nearest note), "B-2" for -1.
std::string note_name(float midi);

// The ramp #7B61F2, #D96AD8, #F09AB4, #6FE3CC over 0..1 (clamped); opaque.
theme::Rgba run_color(float position);

// The colour at opacity `a` (premultiplied, channels rounded to nearest).
theme::Rgba at_opacity(theme::Rgba c, uint8_t a);

// A spaced caption (8.8 points, 1.5 points between letters) anchored at `at`; its rectangle.
ImRect label(ui::Context& cx, ImDrawList* painter, widgets::Anchor anchor, std::string_view text,
             theme::Rgba colour, ImVec2 at);

// The brand mark: a dot at 7 points left of `at` and three arcs opening to the right.
void mark(ImDrawList* painter, theme::Rgba colour, ImVec2 at);

// The toolkit's link in the panel's colours.
ImRect link(ui::Ui& ui, widgets::Anchor anchor, std::string_view text, std::string_view address,
            std::string_view salt, ImVec2 pos);

}  // namespace plenvor::panels::keela
