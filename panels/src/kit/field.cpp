/*
 * Runs a numeric field that is either a draggable box or a text editor, chosen by whether a
 * FieldTyping record is in the context's memory. A click stores that record and the editor takes
 * over on the next call; Enter or loss of focus removes it. Both paths adjust one working value,
 * which is snapped, clamped and kept in a FieldEdit until the edit ends. Drags report at intervals
 * and typing reports once at its end.
 */
#include "kit/field.h"

#include <algorithm>
#include <cmath>

#include <imgui_stdlib.h>

#include "kit/paint.h"
#include "ui/response.h"
#include "widgets/drag.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::kit {

namespace {

using namespace theme::palette;

// Typing state beside the edit record: the text being typed and whether focus was handed over.
struct FieldTyping {
  std::string text;
  bool focused = false;
};

constexpr float TEXT_SIZE = 10.5f;

}  // namespace

// Logarithmic: 0.8 % of the value per point, so 1000 moves by 8; the floor of 0.001 lets a value
// at zero still move. Linear: 400 points cover the whole range.
double field_speed(bool log, double v, double min, double max) {
  return log ? std::max(std::fabs(v) * 0.008, 0.001) : (max - min) / 400;
}

std::optional<std::pair<double, std::string>> field(ui::Ui& ui, const ImRect& rect, ImGuiID id, Fmt kind,
                                                    bool log, double value, double min, double max) {
  const ImGuiID key = ui::combine(id, "kit_field");
  const ImGuiID typing_key = ui::combine(id, "kit_field_typing");
  const double now = ui.cx.time();
  const std::optional<FieldEdit> rec = ui.cx.memory.get<FieldEdit>(key);
  // During an edit the stored value wins over the caller's, which may lag behind because sends are
  // spaced out.
  double v = rec ? rec->working : value;
  const double speed = field_speed(log, v, min, max);

  bool dragging = false, finished = false, focused = false;
  std::optional<FieldTyping> typing = ui.cx.memory.get<FieldTyping>(typing_key);
  if (typing) {
    // Typing: Dear ImGui's text editor over the rectangle, in the field's look.
    ImGui::SetCursorScreenPos(rect.Min);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2, (rect.GetHeight() - TEXT_SIZE) / 2));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 3);
    ImGui::PushStyleColor(ImGuiCol_FrameBg,
                          ImGui::ColorConvertU32ToFloat4(theme::to_im(theme::rgb(0x0D, 0x0E, 0x10))));
    ImGui::PushFont(ui.cx.fonts.get(theme::Family::Monospace, TEXT_SIZE));
    ImGui::SetNextItemWidth(rect.GetWidth());
    ImGui::PushID(static_cast<int>(id));
    if (!typing->focused) ImGui::SetKeyboardFocusHere();
    const bool entered = ImGui::InputText(
        "##typed", &typing->text, ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    const bool active = ImGui::IsItemActive();
    const bool escaped = ImGui::IsKeyPressedMap(ImGuiKey_Escape, false);
    ImGui::PopID();
    ImGui::PopFont();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
    if (active) typing->focused = true;
    // Before the editor has first been active, inactivity does not count as losing focus;
    // otherwise the edit would end as it opens. Escape and unreadable text both leave v as it was.
    if (entered || (typing->focused && !active)) {
      if (!escaped)
        if (const auto parsed = parse(kind, typing->text)) v = std::clamp(*parsed, min, max);
      finished = true;
      ui.cx.memory.remove(typing_key);
    } else {
      focused = true;
      ui.cx.memory.put(typing_key, *typing);
    }
  } else {
    const ui::Response r = ui::interact(ui, rect, id, ui::CLICK_AND_DRAG);
    if (r.dragged) {
      dragging = true;
      if (!r.drag_started) {
        const ImVec2 d = ImGui::GetIO().MouseDelta;
        // Right and up both increase, as screen y grows downwards. With a range of 0 to 100 the
        // speed is 0.25, so 8 points right and 4 up add 3.
        v = std::clamp(v + static_cast<double>(d.x - d.y) * speed, min, max);
      }
      ui.cx.set_cursor(ui::Cursor::ResizeHorizontal);
    }
    finished = r.drag_stopped;
    if (r.clicked) ui.cx.memory.put(typing_key, FieldTyping{show(kind, v), false});
    const bool hot = r.hovered || r.dragged;
    fill(ui.painter, rect, 3, hot ? IDLE : theme::rgb(0x0D, 0x0E, 0x10));
    stroke_inside(ui.painter, rect, 3, 1, EDGE);
    if (r.has_focus) focus_ring(ui.painter, rect);
  }

  // The clamp comes after snapping because rounding can pass a limit: with a step of 0.01 and a
  // maximum of 0.996, 0.996 snaps to 1.00 and is brought back.
  v = std::clamp(quant(kind, v), min, max);
  if (!typing)
    widgets::num(ui.cx, ui.painter, rect.GetCenter(), {widgets::Align::Centre, widgets::Align::Centre},
                 show(kind, v), TEXT_SIZE, TEXT);

  const bool active = dragging || focused;
  FieldEdit edit = rec.value_or(FieldEdit{v, 0, value, now});
  if (!rec) edit.gesture = widgets::next_gesture();
  const std::string tag = widgets::gesture_name(edit.gesture);
  if (finished) {
    ui.cx.memory.remove(key);
    // The last value goes out if it was not yet sent or the caller does not hold it; an edit that
    // changed nothing reports nothing.
    if (std::fabs(v - edit.last_sent) > 1e-9 || std::fabs(v - value) > 1e-9) return std::pair{v, tag};
    return std::nullopt;
  }
  if (!active) return std::nullopt;
  std::optional<std::pair<double, std::string>> out;
  if (dragging && now - edit.last_sent_at >= widgets::SEND_INTERVAL && std::fabs(v - edit.last_sent) > 1e-9) {
    out = std::pair{v, tag};
    edit.last_sent = v;
    edit.last_sent_at = now;
  }
  edit.working = v;
  ui.cx.memory.put(key, edit);
  // Keeps frames coming, so a change held back by the interval goes out even if the pointer rests.
  ui.cx.request_repaint();
  return out;
}

}  // namespace plenvor::panels::kit
