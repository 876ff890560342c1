// The sections of the chord instrument's panel, each drawn once per frame by the panel root into
// the rectangle the root gives it, and the small pure rules they follow. [main-thread]
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "host/panel_host.h"
#include "lindell/lindell_panel.h"
#include "lindell/theory.h"
#include "ui/context.h"
#include "ui/response.h"

namespace plenvor::panels::lindell {

// --- Trigger card: the keyboard of 24 trigger keys or the map of 16 pads.
void lnd_keys(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track, LindellUi& memory,
              const std::array<bool, 128>& held_keys, bool compact);
// Press and hold to audition a slot: on while the widget is held, off when let go; a drag onto
// another key or pad stops the first chord before the next starts.
void lnd_hold(host::PanelHost& host, const ui::Response& response, std::string_view track, LindellUi& memory,
              size_t slot);
// The card's title: "KEYS  ·  C3–B4" for base note 48, or the pads' title.
std::string keys_title(bool pads, int base_note);
// The octave buttons' new base note.
int octave_down(int base_note);
int octave_up(int base_note);

// --- Pads strip: the main and colour chords as large buttons.
void lnd_pads(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track, LindellUi& memory,
              bool compact);
// The pads' slots in order (main 0..6, colour 14..18) and their rectangles in the strip.
inline constexpr std::array<size_t, 12> PAD_SLOTS{0, 1, 2, 3, 4, 5, 6, 14, 15, 16, 17, 18};
std::array<ImRect, 12> pad_rects(const ImRect& rect);
// Where the line between the main and colour pads of a one-row strip runs: in the middle of their gap.
float pad_separator_x(const ImRect& rect);
// The pad's hover text.
std::string pad_hover(const Slot& slot, std::optional<std::string_view> reason);

// --- Now playing: the chord that sounded last and a five-octave keyboard of what sounds.
void lnd_now(ui::Context& cx, ImDrawList* painter, const ImRect& rect, const LindellUi& memory,
             const std::array<bool, 128>& sounding, bool compact);

// --- Control cards: voicing, playing and the arpeggiator.
void lnd_controls(host::PanelHost& host, ui::Ui& ui, const std::array<ImRect, 3>& cards);
// Knob value texts.
std::string voices_text(double x);
std::string register_text(double x);
std::string velocity_text(double x);
std::string octaves_text(double x);
std::string gate_text(double x);
// Which item a drop-down shows for a parameter value.
size_t top_item(double top);
size_t rate_item(double rate);

// --- Progressions list.
void lnd_progressions(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track, LindellUi& memory);
// The key the panel shows: its scale and tonic, spelled with flats when the reference pitch class
// (the tonic, or a minor third above it in scales that have one) is 1, 3, 5, 6, 8 or 10.
plenvor::lindell::theory::Key panel_key(size_t scale, int tonic);
// Columns of the list for a content width: 1 to 3, 420 points each.
size_t progression_columns(float width);
// The companion's address that the link beside each progression opens.
inline constexpr const char* COMPANION_ADDRESS = "https://plenvor.audio/daw";

// --- Chord-set browser.
void lnd_browser(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track, LindellUi& memory);
inline constexpr std::array<std::string_view, 12> MOODS{"happy",     "sad",      "dark",      "dreamy",
                                                        "tense",     "uplifting", "romantic", "nostalgic",
                                                        "smooth",    "warm",     "euphoric",  "hypnotic"};
// "all" followed by the built-in sets' genres, sorted by their bytes.
const std::vector<std::string>& genre_rows();
// The built-in sets' slugs, in library order.
const std::vector<std::string>& set_slugs();
// Columns of the card grid: one per 300 points, at least one.
size_t browser_columns(float width);
// A query: the text unless it is blank.
std::optional<std::string_view> query_of(const std::string& text);

}  // namespace plenvor::panels::lindell
