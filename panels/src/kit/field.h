// A numeric field: drag across it to change the value, click to type one. Texts, parsing and
// steps come from a value kind. While an edit is under way it shows its own working value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/fmt.h"
#include "ui/context.h"

namespace plenvor::panels::kit {

// The field's record while it is dragged or has keyboard focus.
struct FieldEdit {
  double working = 0;
  uint64_t gesture = 0;
  double last_sent = 0;
  double last_sent_at = 0;
};

// Change of value per point of pointer travel: with `log` proportional to the value.
double field_speed(bool log, double v, double min, double max);

// The value to send and its gesture tag, on the frames the caller must send; otherwise none.
// Requires min <= max.
std::optional<std::pair<double, std::string>> field(ui::Ui& ui, const ImRect& rect, ImGuiID id, Fmt kind,
                                                    bool log, double value, double min, double max);

}  // namespace plenvor::panels::kit
