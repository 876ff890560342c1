// Pieces shared by the SYNTH and compact views: oscillator colours and tables, the picker's
// opening, the cards of the middle and bottom rows, and the macro knobs.
#pragma once

#include <cstddef>
#include <string_view>

#include "ulvo/style/palette.h"
#include "ulvo/views.h"

namespace plenvor::panels::ulvo {

inline constexpr style::Rgba OSC_COLOURS[3] = {style::rgb(0x38, 0xE2, 0xC4), style::rgb(0x58, 0xC8, 0xF0),
                                               style::rgb(0x9A, 0xB4, 0xFF)};

// The table oscillator `osc` (0..2) plays, rounded; its category word ("user" from 160) and text.
size_t table_index(host::PanelHost& host, size_t osc);
std::string_view table_category(size_t table);
std::string_view table_about(size_t table);
void open_picker(UlvoState& state, size_t osc);
// The first oscillator switched on; the first when none is.
size_t lead_osc(host::PanelHost& host);

// The octave, semitone and fine fields and the warp mode on an oscillator card's last line.
void pitch_row(const ViewArgs& v, const ImRect& inner, size_t osc_offset);

void filter_card(const ViewArgs& v);
void amp_card(const ViewArgs& v);
void fx_card(const ViewArgs& v);
void macros_card(const ViewArgs& v);
void mod_card(const ViewArgs& v);

// Four macro knobs across the rectangle, captioned with what each drives.
void ulvo_macros(const ViewArgs& v, float diameter);

}  // namespace plenvor::panels::ulvo
