#include "ui/frame_notes.h"

#include <algorithm>

namespace plenvor::panels::ui {

namespace {

const ImGuiID KEYS = hash_part(0, "frame_notes.keys");
const ImGuiID LISTS = hash_part(0, "frame_notes.lists");
const ImGuiID PICK = hash_part(0, "frame_notes.pick");
const ImGuiID POPUP_KEYS = hash_part(0, "frame_notes.popup_keys");

using Pick = std::pair<ImGuiID, size_t>;

}  // namespace

void want_keys(Context& cx, KeyUse use) { cx.memory.put(KEYS, std::max(keys_wanted(cx), use)); }

KeyUse keys_wanted(const Context& cx) { return cx.memory.get<KeyUse>(KEYS).value_or(KeyUse::None); }

bool popup_has_keys(const Context& cx) { return cx.memory.get<bool>(POPUP_KEYS).value_or(false); }

void note_list(Context& cx, const ListControl& list) {
  std::vector<ListControl> all = lists(cx);
  all.push_back(list);
  cx.memory.put(LISTS, std::move(all));
}

std::vector<ListControl> lists(const Context& cx) {
  return cx.memory.get<std::vector<ListControl>>(LISTS).value_or(std::vector<ListControl>{});
}

void note_list_pick(Context& cx, ImGuiID id, size_t entry) { cx.memory.put(PICK, Pick{id, entry}); }

std::optional<Pick> list_pick(const Context& cx) { return cx.memory.get<Pick>(PICK); }

void begin_frame_notes(Context& cx, ImGuiIO& io) {
  const KeyUse last = keys_wanted(cx);
  // A panel that read its own keys in the last frame keeps them from the GUI's navigation.
  if (last == KeyUse::Panel)
    io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
  else
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  // The GUI's navigation presses the focused entry with Space only; in an open menu or list Enter
  // presses it too.
  if (last == KeyUse::Navigation)
    for (const ImGuiKey key : {ImGuiKey_Enter, ImGuiKey_KeyPadEnter})
      if (io.KeyMap[key] >= 0 && io.KeysDown[io.KeyMap[key]]) io.NavInputs[ImGuiNavInput_Activate] = 1;
  cx.memory.put(POPUP_KEYS, last == KeyUse::Navigation);
  cx.memory.remove(KEYS);
  cx.memory.remove(LISTS);
  cx.controls.clear();
}

void end_frame_notes(Context& cx) {
  // An open pop-up takes the keys before a panel that reads them.
  if (cx.imgui()->OpenPopupStack.Size > 0) cx.memory.put(KEYS, KeyUse::Navigation);
}

}  // namespace plenvor::panels::ui
