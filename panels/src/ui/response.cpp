/*
 * Turns Dear ImGui's item state into a `Response` for one rectangle, and builds double clicks,
 * eased switches and delayed tooltips on top. `interact` comes first in a frame, since
 * `double_clicked` and `tooltip` read its answer. What must last between frames sits in the
 * context's memory under identities derived from the control's own.
 */
#include "ui/response.h"

#include <algorithm>
#include <string>

#include "theme/theme.h"

namespace plenvor::panels::ui {

namespace {

// Holds no data: its presence in memory is the whole message.
struct DragMark {};

struct AnimBool {
  float value;
  double at;
};

}  // namespace

Response interact(Ui& ui, const ImRect& rect, ImGuiID id, Sense sense) {
  ImGuiContext& g = *ui.cx.imgui();
  Response r;
  r.id = id;
  r.rect = rect;
  const bool was_active = g.ActiveIdPreviousFrame == id;
  ImGui::KeepAliveID(id);  // our identities do not come from Dear ImGui's ID stack, which keeps its own alive
  // The pointer reaches a control only where it shows: a row scrolled half out of its list keeps
  // off what lies below the list.
  const ImVec2 clip_min = ui.painter->GetClipRectMin(), clip_max = ui.painter->GetClipRectMax();
  const ImRect shown(ImMax(rect.Min, clip_min), ImMin(rect.Max, clip_max));
  // A control with nothing showing answers only its identity and rectangle.
  if (shown.Min.x >= shown.Max.x || shown.Min.y >= shown.Max.y) return r;
  if (sense != HOVER) ui.cx.controls.push_back(shown);
  if (!ImGui::ItemAdd(shown, id)) return r;
  if (sense == HOVER) {
    r.hovered = ImGui::ItemHoverable(shown, id);
    return r;
  }
  bool hovered = false, held = false;
  const bool pressed =
      ImGui::ButtonBehavior(shown, id, &hovered, &held, ImGuiButtonFlags_PressedOnClickRelease);
  // Read after `ButtonBehavior`, which may have just taken or released the active item.
  const bool active = g.ActiveId == id;
  const bool by_pointer = g.ActiveIdSource == ImGuiInputSource_Mouse;
  r.hovered = hovered;
  r.held = held && active && by_pointer;
  if (sense & DRAG) {
    // A mark in memory tells a drag that ends from keyboard activations, which also hold the item.
    const ImGuiID mark = combine(id, "drag-mark");
    r.drag_started = active && !was_active && by_pointer && g.IO.MouseDown[0];
    r.dragged = active && by_pointer && g.IO.MouseDown[0];
    const bool marked = ui.cx.memory.get<DragMark>(mark).has_value();
    if (r.dragged && !marked) ui.cx.memory.put(mark, DragMark{});
    if (!r.dragged && marked) {
      r.drag_stopped = true;
      ui.cx.memory.remove(mark);
    }
  }
  if (sense & CLICK) {
    const float threshold = g.IO.MouseDragThreshold;
    // The GUI keeps the farthest distance squared, hence the squared threshold: at 6, straying 5
    // gives 25 against 36 and still clicks. Coming back after straying farther does not.
    const bool moved = (sense & DRAG) && g.IO.MouseDragMaxDistanceSqr[0] > threshold * threshold;
    r.clicked = pressed && !moved;
  }
  r.has_focus = g.NavId == id && !g.NavDisableHighlight && g.NavWindow == g.CurrentWindow;
  return r;
}

bool double_clicked(Ui& ui, const Response& r) {
  const ImGuiID second_press = combine(r.id, "double-press");
  // Each new press sets or clears the mark, so one left by an earlier press does not count for the
  // next click.
  if (r.drag_started) {
    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
      ui.cx.memory.put(second_press, true);
    else
      ui.cx.memory.remove(second_press);
  }
  if (!r.clicked || !ui.cx.memory.get<bool>(second_press)) return false;
  ui.cx.memory.remove(second_press);
  return true;
}

float animate_bool(Context& cx, ImGuiID id, bool on, float duration) {
  const float target = on ? 1.0f : 0.0f;
  const double now = cx.time();
  // The identity must not be used for any other record, since memory keeps one value for each.
  const auto st = cx.memory.get<AnimBool>(id);
  if (!st) {
    cx.memory.put(id, AnimBool{target, now});
    return target;
  }
  float v = st->value;
  if (v != target) {
    // With a duration of 0.2, a call 0.05 seconds after the last moves the value by 0.25. A
    // duration of 0 jumps to the target.
    const float step = duration > 0 ? static_cast<float>(now - st->at) / duration : 1.0f;
    v = on ? std::min(target, v + step) : std::max(target, v - step);
  }
  // The time is stored even at rest, so a later switch starts from the last call and not from when
  // the value settled.
  cx.memory.put(id, AnimBool{v, now});
  if (v != target) cx.request_repaint();
  return v;
}

void tooltip(Ui& ui, const Response& r, std::string_view text) {
  if (!r.hovered || r.held || text.empty()) return;
  const double rested = ui.cx.time() - ui.cx.pointer_rest_since();
  if (rested < theme::TOOLTIP_DELAY) {
    // A resting pointer sends no events, so the wait has to ask for frames itself.
    ui.cx.request_repaint();
    return;
  }
  const std::string t(text);
  // Passing the text through "%s" keeps percent signs in it from being read as formats.
  ImGui::SetTooltip("%s", t.c_str());
}

}  // namespace plenvor::panels::ui
