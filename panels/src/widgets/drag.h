// The drag machine of knobs, drag fields and graph handles: turns a control's drag into values
// to send (live ones throttled, one final one at release) and values to show (the released value
// until the host has caught up). It draws nothing and calls the host for nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <imgui.h>

#include "ui/context.h"
#include "ui/response.h"

namespace plenvor::panels::widgets {

enum class Phase : uint8_t { Dragging, Settling };

// The record of one control while it is dragged or settling; kept in the GUI's per-widget memory.
struct DragSt {
  Phase phase = Phase::Dragging;
  double released_at = 0;
  double start = 0;
  double reached = 0;
  uint64_t gesture = 0;
  double last_sent = 0;
  double last_sent_at = 0;
};

struct Dragged {
  std::optional<double> final_value;
  std::optional<double> live_value;
  double shown = 0;
  uint64_t gesture = 0;
  bool dragging = false;

  // The value to send now with its gesture tag: the final one, else a live one.
  std::optional<std::pair<double, std::string>> send() const;
};

// (start value, press position, pointer position, fine) -> new value. Absolute: always from the
// start value.
using Mapping = std::function<double(double start, ImVec2 press, ImVec2 now, bool fine)>;

inline constexpr double SEND_INTERVAL = 0.033;  // seconds between live values
inline constexpr double SETTLE_TIMEOUT = 0.5;   // seconds a released value is shown at most

// Next number of the process-wide gesture counter (from 1, shared by every editor).
uint64_t next_gesture();
// "ui-" followed by n.
std::string gesture_name(uint64_t n);

// One frame of the machine for the control whose response is given; `value` is the host's value.
Dragged drag_state(ui::Ui& ui, const ui::Response& response, double value, const Mapping& mapping);

}  // namespace plenvor::panels::widgets
