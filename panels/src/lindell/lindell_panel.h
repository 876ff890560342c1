// The chord instrument's editor body: a header (brand mark, set stepping and name, mode, scale
// and key, the set's genre and moods) over either the chord-set browser or the pads, the trigger
// keys, the chord now playing, the three control cards and the progressions list; below 380
// points of body height a compact body of pads and keys only. It changes the instrument only
// through the host: parameters by reference and the commands "lindell_set" and "lindell_audition".
// [main-thread]
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/lindell/mod.h"
#include "dsp/tap.h"
#include "host/panel_host.h"
#include "lindell/derive.h"
#include "model/plugin.h"
#include "ui/context.h"

namespace plenvor::panels::lindell {

// The panel's memory while the editor is open; never saved.
struct LindellUi {
  std::optional<size_t> held;    // slot the pointer holds for audition
  std::optional<size_t> active;  // slot shown as the chord now playing
  std::pair<uint64_t, std::optional<size_t>> sugg_key{0, std::nullopt};
  std::optional<size_t> mood;  // browser mood filter
  std::string set_search, prog_search;
  std::vector<std::pair<size_t, std::string>> suggestions;  // (slot, reason), at most 3
  Derived derived;
  std::optional<std::string> prog_genre, prog_playing;
  size_t genre_row = 0;
  std::array<float, SLOTS> glow{};
  float browser_scroll = 0, prog_scroll = 0;
  bool browser_open = false;
  // The progressions' chord lines in the key they were made for (scale, tonic pitch class).
  std::vector<std::string> prog_lines;
  std::pair<size_t, int> prog_lines_key{0, 0};
  // The progressions' filter as last applied (the genre shown, its normal form, the search text)
  // and the progressions it lets through, found again only when the genre or the search changes.
  std::string prog_filter_genre, prog_filter_wanted, prog_filter_query;
  std::vector<size_t> prog_listed;
  bool prog_filter_made = false;
  // The progressions' name widths, measured again only when a probe text's width changes.
  std::vector<float> prog_name_widths;
  float prog_width_probe = 0;
};

// What the tap shows this frame; all false without a tap.
struct Lights {
  std::array<bool, 128> sounding{}, held_keys{};
  std::array<bool, SLOTS> lit{};
};

// Where the body's parts lie. Empty rectangles are parts not drawn.
struct Body {
  ImRect r;  // the panel less 8 at the left, right and bottom
  float top = 0, header = 0;  // the header's top (T) and the body's (B)
  bool compact = false;
  ImRect pads, keys, now, browser, progressions;
  std::array<ImRect, 3> cards{};
};
Body body_of(const ImRect& rect, bool browser_open);

// The header's set-name button for a panel of width `w` whose left is `left` and right `right`.
ImRect set_button(const ImRect& r, float top);

// One frame's bookkeeping before drawing: the glow of each slot (1 when lit, else x 0.82) and the
// active slot from the tap; answers whether another frame is needed at once (a glow between 0.01
// and 0.99, or a note sounding).
bool step_lights(LindellUi& ui, Lights& lights, std::optional<size_t> last_slot);

// Header items: the keys as picked in the key drop-down and the scales' display names.
inline constexpr auto& KEY_NAMES = plenvor::lindell::LINDELL_KEY_NAMES;

void lindell_panel(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track,
                   const model::Plugin& snapshot, LindellUi& memory, const dsp::FxTap* tap);

}  // namespace plenvor::panels::lindell
