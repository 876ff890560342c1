// What a frame's widgets tell the editor around them beyond their drawing, kept in the GUI's
// per-widget memory for one frame: whether the panel takes the keyboard, and the drop-down lists
// it offered (for a tool that drives the editor from outside).
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/context.h"

namespace plenvor::panels::ui {

// How a frame's panel takes the keyboard, in rising order.
enum class KeyUse : uint8_t {
  None,        // keys stay with the host unless a text field is being edited
  Navigation,  // a menu or list is open: the GUI's keyboard navigation moves in it, Escape shuts it
  Panel,       // the panel reads arrows, page keys, Enter and Escape itself
};

// A panel or widget that reads keys says so in each frame it does: the platform then hands the
// editor every key (and the keyboard focus) after this frame. With KeyUse::Panel the GUI's own
// keyboard navigation leaves the keys alone in the next frame, so that an arrow or Enter does not
// also move or press a widget (or take a text field's focus away). An open menu wants the keys for
// navigation without being asked (see `end_frame_notes`).
void want_keys(Context& cx, KeyUse use);
// What the last frame wanted (read after the frame ended): an open pop-up's Navigation before
// a panel's own use.
KeyUse keys_wanted(const Context& cx);
// Whether a pop-up was open as this frame began: the frame's keys are the pop-up's (Escape shut
// it), so a panel that reads keys leaves them.
bool popup_has_keys(const Context& cx);

// A drop-down control the frame drew: its identity, rectangle in points and number of entries.
struct ListControl {
  ImGuiID id;
  ImRect rect;
  size_t entries;
};
void note_list(Context& cx, const ListControl& list);
std::vector<ListControl> lists(const Context& cx);
// The entry last picked from a list (kept until another pick).
void note_list_pick(Context& cx, ImGuiID id, size_t entry);
std::optional<std::pair<ImGuiID, size_t>> list_pick(const Context& cx);

// Called by the context as a frame starts, after the frame's input (the GUI's keyboard navigation
// set for what the last frame wanted, Enter pressing an open pop-up's focused entry, the notes
// cleared) and as it ends (an open pop-up wants the keys).
void begin_frame_notes(Context& cx, ImGuiIO& io);
void end_frame_notes(Context& cx);

}  // namespace plenvor::panels::ui
