#include "kit/dropdown.h"

#include <algorithm>
#include <string>

#include "kit/paint.h"
#include "theme/theme.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::kit {

namespace {

using namespace theme::palette;

// Whether the pop-up was open when the button went down: Dear ImGui shuts an open pop-up on that
// press (outside the pop-up), and the release must not open it again.
struct PressedWhileOpen {
  bool open;
};

}  // namespace

std::optional<size_t> dropdown(ui::Ui& ui, const ImRect& rect, ImGuiID id,
                               std::span<const std::string_view> items, size_t selected) {
  const ui::Response r = dropdown_press(ui, rect, id);

  fill(ui.painter, rect, 3, r.hovered ? HOVER : IDLE);
  stroke_inside(ui.painter, rect, 3, 1, EDGE);
  const std::string_view label = selected < items.size() ? items[selected] : std::string_view("\u2014");
  widgets::text_clipped(ui.cx, ui.painter, ImRect(rect.Min.x + 7, rect.Min.y, rect.Max.x - 14, rect.Max.y),
                        label, TEXT, 11);
  const float cx = rect.Max.x - 9, cy = rect.GetCenter().y;
  ui.painter->AddTriangleFilled(ImVec2(cx - 3, cy - 1.5f), ImVec2(cx + 3, cy - 1.5f), ImVec2(cx, cy + 2.5f),
                                theme::to_im(TEXT_DIM));
  if (r.has_focus) focus_ring(ui.painter, rect);
  return dropdown_list(ui, rect, id, r, items, selected, FLT_MAX);
}

ui::Response dropdown_press(ui::Ui& ui, const ImRect& rect, ImGuiID id) {
  const bool was_open = ui.cx.memory.get<bool>(ui::combine(id, "was_open")).value_or(false);
  const ui::Response r = ui::interact(ui, rect, id, ui::CLICK_AND_DRAG);
  if (r.drag_started) ui.cx.memory.put(ui::combine(id, "pressed"), PressedWhileOpen{was_open});
  return r;
}

std::optional<size_t> dropdown_list(ui::Ui& ui, const ImRect& rect, ImGuiID id, const ui::Response& r,
                                    std::span<const std::string_view> items, size_t selected, float max_height) {
  const ImGuiID popup = ui::combine(id, "popup");
  const ImGuiID open_key = ui::combine(id, "was_open");
  if (r.clicked) {
    const auto pressed = ui.cx.memory.get<PressedWhileOpen>(ui::combine(id, "pressed"));
    if (ImGui::IsPopupOpen(popup, ImGuiPopupFlags_None) || (pressed && pressed->open)) {
      ImGui::ClosePopupToLevel(0, true);
    } else {
      ImGui::OpenPopupEx(popup, ImGuiPopupFlags_None);
    }
    ui.cx.memory.remove(ui::combine(id, "pressed"));
  }

  std::optional<size_t> pick;
  ImGui::SetNextWindowPos(ImVec2(rect.Min.x, rect.Max.y));
  ImGui::SetNextWindowSizeConstraints(ImVec2(rect.GetWidth(), 0), ImVec2(FLT_MAX, FLT_MAX));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(5, 5));
  const bool open =
      ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
  ImGui::PopStyleVar();
  if (open) {
    ImGui::PushFont(ui.cx.fonts.get(theme::Family::Proportional, theme::BUTTON));
    // Long lists scroll inside a child area no taller than max_height.
    const float rows = static_cast<float>(items.size()) * ImGui::GetTextLineHeightWithSpacing();
    const bool scrolls = rows > max_height;
    if (scrolls) ImGui::BeginChild("list", ImVec2(std::max(rect.GetWidth() - 10, 60.0f), max_height));
    for (size_t i = 0; i < items.size(); ++i) {
      const bool chosen = i == selected;
      if (chosen) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(theme::to_im(ACCENT)));
      ImGui::PushID(static_cast<int>(i));
      const std::string row(items[i]);
      if (ImGui::Selectable(row.c_str(), chosen)) pick = i;
      ImGui::PopID();
      if (chosen) ImGui::PopStyleColor();
    }
    if (scrolls) ImGui::EndChild();
    ImGui::PopFont();
    const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    ImGui::EndPopup();
    // The pop-up window draws after the panel, so its shadow goes into the panel's list.
    ui.painter->PushClipRectFullScreen();
    theme::paint_shadow(ui.painter, pos.x, pos.y, pos.x + size.x, pos.y + size.y, 5, theme::POPUP_SHADOW);
    ui.painter->PopClipRect();
  }
  ui.cx.memory.put(open_key, open && !pick);
  return pick;
}

}  // namespace plenvor::panels::kit
