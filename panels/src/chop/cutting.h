// How the slicer panel gets a recording cut: the open button and its file dialog, files dropped
// on the editor, the cut menu that cuts the loaded recording again another way, and the answers
// of the engine's "chop" command, run on a worker through the host's requests. [main-thread]
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "chop/chop_view.h"
#include "dsp/chop/state.h"
#include "host/panel_host.h"
#include "ui/context.h"

namespace plenvor::panels::chop {

// The file types the dialog offers and a drop accepts, in the order they are tested.
inline constexpr std::array<std::string_view, 7> AUDIO_TYPES{"wav", "aif", "aiff", "flac", "mp3", "ogg", "m4a"};
inline constexpr const char* PICK_KEY = "chop_pick";
inline constexpr const char* CUT_KEY = "chop_cut";
inline constexpr const char* NOT_AUDIO = "Chop cuts audio files (wav, aiff, flac, mp3, ogg)";

// One entry of the cut menu: its labels and the arguments it cuts with.
struct CutChoice {
  std::string_view wide, narrow, how;
  double grid;
};
inline constexpr std::array<CutChoice, 4> CUT_CHOICES{{
    {"Cut by notes", "Notes", "notes", 0.5},
    {"Cut by transients", "Hits", "transients", 0.5},
    {"Cut on 1/8 grid", "1/8 grid", "grid", 0.5},
    {"Cut on 1/16 grid", "1/16 grid", "grid", 0.25},
}};

// The menu entry a state's `how` shows.
size_t shown_cut_choice(std::string_view how);

// The text shown while `path` is cut: its last component when that is a file or folder name
// (invalid UTF-8 replaced), else empty.
std::string cutting_text(const std::string& path);

// Starts cutting the file at `path` ("notes" when `how` is empty). While another cut is in
// flight, the file waits for its answer instead.
void cut_file(host::PanelHost& host, ChopView& view, const std::string& path, std::string_view how);

// The first path that ends in one of AUDIO_TYPES (case-blind); none when no path does.
std::optional<std::string> first_audio(std::span<const std::string> paths);

// Takes the answers of the file dialog and of the cut, before anything is drawn.
void take_answers(host::PanelHost& host, ChopView& view, const dsp::chop::State& state);

// The open button over `rect` (id ("chop_open", slot)).
void open_button(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view slot, const ChopView& view,
                 bool has_cuts);

// The cut menu over `rect` (id ("chop_how", slot)); a pick cuts the recording again.
void cut_menu(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view slot, ChopView& view,
              const dsp::chop::State& state, bool wide);

// Files dropped on the editor: taken when the pointer is unknown or inside `panel` (edges
// included), then the first audio file among them is cut.
void take_drop(host::PanelHost& host, const ImRect& panel, ChopView& view, const dsp::chop::State& state);

}  // namespace plenvor::panels::chop
