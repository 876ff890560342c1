// What the pad editor's parts share: the colours of the card, the pad's base and effective values
// from the derived view, and the commands that change a pad ("tonnell_pad_set") or play it
// ("tonnell_audition"). GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "host/panel_host.h"
#include "json/value.h"
#include "theme/colour.h"
#include "tonnell/panel_state.h"

namespace plenvor::panels::tonnell {

inline constexpr theme::Rgba ACCENT = theme::rgb(0xF2, 0xB5, 0x44);
inline constexpr theme::Rgba MUTED = theme::rgb(0x6E, 0x75, 0x7F);
inline constexpr theme::Rgba LIGHT = theme::rgb(0xD9, 0xDC, 0xE1);
inline constexpr theme::Rgba CAPTION = theme::rgb(0x9A, 0xA0, 0xA9);
inline constexpr theme::Rgba EDGE = theme::rgb(0x1E, 0x21, 0x26);
inline constexpr theme::Rgba WELL_FILL = theme::rgb(0x0D, 0x0E, 0x10);
inline constexpr theme::Rgba FRAME_DARK = theme::rgb(0x0A, 0x0B, 0x0C);
inline constexpr theme::Rgba FRAME_LIGHT = theme::rgb(0x26, 0x29, 0x2E);
inline constexpr theme::Rgba IDLE_FILL = theme::rgb(0x17, 0x19, 0x1D);
inline constexpr theme::Rgba HOVER_FILL = theme::rgb(0x21, 0x24, 0x29);

// The velocity of "Play".
inline constexpr int PLAY_VELOCITY = 110;

// The pad's values as the kit, its settings and the mix give them (the table's defaults when the
// view has none for the note), and with the user's overrides applied.
state::PadValues base_values(const View& v, uint8_t note);
state::PadValues pad_values(const View& v, uint8_t note);

// A JSON number; null when the value is not finite.
json::Value number(double x);

// "tonnell_pad_set" {"track", "pad", "set"} with "gesture" for a dragged value.
void pad_set(host::PanelHost& host, std::string_view track, uint8_t note, json::Value set,
             std::optional<std::string_view> gesture = std::nullopt);
// One field of one pad.
void pad_set_one(host::PanelHost& host, std::string_view track, uint8_t note, size_t field, double value,
                 std::optional<std::string_view> gesture = std::nullopt);

// "tonnell_audition" of the pad (with the 1-based hit when given), lighting it in the pad bank.
void audition(host::PanelHost& host, TonnellState& st, std::string_view track, uint8_t note, int velocity,
              std::optional<size_t> hit, double now);

}  // namespace plenvor::panels::tonnell
