/*
 * Runs a control's drag as a small state machine, one step per frame. The record in the GUI's
 * memory is made when the drag starts, updated while it moves, kept as Settling after release and
 * then removed. Callers show the returned value and pass on what send gives.
 */
#include "widgets/drag.h"

#include <atomic>
#include <cmath>

namespace plenvor::panels::widgets {

namespace {

// Relaxed order is enough: the numbers only have to differ, and they order no other data.
std::atomic<uint64_t> g_gestures{1};

Dragged idle(double value) { return Dragged{std::nullopt, std::nullopt, value, 0, false}; }

bool differs(double a, double b, double eps) { return std::fabs(a - b) > eps; }

}  // namespace

uint64_t next_gesture() { return g_gestures.fetch_add(1, std::memory_order_relaxed); }

std::string gesture_name(uint64_t n) { return "ui-" + std::to_string(n); }

std::optional<std::pair<double, std::string>> Dragged::send() const {
  if (final_value) return std::pair{*final_value, gesture_name(gesture)};
  if (live_value) return std::pair{*live_value, gesture_name(gesture)};
  return std::nullopt;
}

Dragged drag_state(ui::Ui& ui, const ui::Response& response, double value, const Mapping& mapping) {
  const ImGuiID key = ui::combine(response.id, "drag_state");
  const double now = ui.cx.time();
  std::optional<DragSt> st = ui.cx.memory.get<DragSt>(key);

  if (response.drag_started) {
    // last_sent starts at the host's value and last_sent_at at now, so the first live value also
    // waits a full interval.
    st = DragSt{Phase::Dragging, 0, value, value, next_gesture(), value, now};
  } else if (!st) {
    ui.cx.memory.remove(key);  // a record of another type under the key counts as none
    return idle(value);
  } else if (st->phase == Phase::Settling) {
    // A host that rounds the value never comes within 1e-9 of it, so the timeout ends the wait.
    if (std::fabs(value - st->reached) < 1e-9 || now - st->released_at > SETTLE_TIMEOUT) {
      ui.cx.memory.remove(key);
      return idle(value);
    }
    ui.cx.request_repaint();
    return Dragged{std::nullopt, std::nullopt, st->reached, st->gesture, false};
  }

  if (response.dragged) {
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 press = io.MouseClickedPos[0], here = io.MousePos;
    // Without a valid pointer position the last reached value stands.
    if (ImGui::IsMousePosValid(&press) && ImGui::IsMousePosValid(&here))
      st->reached = mapping(st->start, press, here, io.KeyShift);
    Dragged out{std::nullopt, std::nullopt, st->reached, st->gesture, true};
    // At 60 frames a second two frames take 33.3 ms, so a live value goes out on every second
    // frame at most.
    if (differs(st->reached, st->last_sent, 1e-12) && now - st->last_sent_at >= SEND_INTERVAL) {
      out.live_value = st->reached;
      st->last_sent = st->reached;
      st->last_sent_at = now;
    }
    ui.cx.memory.put(key, *st);
    ui.cx.request_repaint();
    return out;
  }

  if (response.drag_stopped) {
    // A drag that ends at its start value after live values went out still reports it, so the
    // host does not keep the last live value.
    if (differs(st->reached, st->start, 1e-12) || differs(st->reached, st->last_sent, 1e-12)) {
      st->phase = Phase::Settling;
      st->released_at = now;
      ui.cx.memory.put(key, *st);
      return Dragged{st->reached, std::nullopt, st->reached, st->gesture, false};
    }
  }
  // A drag that changed nothing, or a record whose drag is gone without a stop, ends here and
  // sends nothing more.
  ui.cx.memory.remove(key);
  return idle(value);
}

}  // namespace plenvor::panels::widgets
