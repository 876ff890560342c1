#include "kit/dropdown.h"

#include <algorithm>
#include <string>

#include "kit/paint.h"
#include "theme/theme.h"
#include "ui/frame_notes.h"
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

constexpr float LIST_PADDING = 5;  // around the rows
constexpr float LIST_MARGIN = 4;   // kept clear at the display's edges

// Where a control's pop-up list goes in a display of `display` points, with the current font: under
// the control when it fits there, else above it, else on the roomier side cut to the room and
// scrolled; moved left as far as needed to stay inside. `list` is the scrolled area's size.
struct ListPlace {
  ImVec2 at;
  ImVec2 list;
  bool scrolls = false;
};

ListPlace place_list(const ImRect& control, ImVec2 display, std::span<const std::string_view> items,
                     float max_height) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float pitch = ImGui::GetTextLineHeightWithSpacing();
  const float rows = items.empty() ? 0 : static_cast<float>(items.size()) * pitch - style.ItemSpacing.y;
  float widest = 0;
  for (const std::string_view item : items)
    widest = std::max(widest, ImGui::CalcTextSize(item.data(), item.data() + item.size()).x);
  const float frame = 2 * LIST_PADDING;
  const float below = display.y - LIST_MARGIN - control.Max.y, above = control.Min.y - LIST_MARGIN;
  ListPlace p;
  float height = std::min(rows, max_height);
  float top = control.Max.y;
  if (height + frame > below) {
    if (height + frame <= above) {
      top = control.Min.y - height - frame;
    } else if (above > below) {
      // Fits on neither side: the roomier one, scrolled.
      height = std::max(above - frame, pitch);
      top = control.Min.y - height - frame;
    } else {
      height = std::max(below - frame, pitch);
    }
  }
  p.scrolls = rows > height + 0.5f;
  const float scrollbar = p.scrolls ? style.ScrollbarSize : 0;
  const float width = std::max(control.GetWidth(), widest + 2 * style.FramePadding.x + scrollbar + frame);
  p.list = ImVec2(width - frame, height);
  const float left = std::clamp(control.Min.x, LIST_MARGIN, std::max(LIST_MARGIN, display.x - LIST_MARGIN - width));
  p.at = ImVec2(left, std::max(top, 0.0f));
  return p;
}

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

  ui::note_list(ui.cx, {id, rect, items.size()});
  std::optional<size_t> pick;
  ImGui::PushFont(ui.cx.fonts.get(theme::Family::Proportional, theme::BUTTON));
  const ListPlace place = place_list(rect, ImGui::GetIO().DisplaySize, items, max_height);
  ImGui::SetNextWindowPos(place.at);
  ImGui::SetNextWindowSizeConstraints(ImVec2(rect.GetWidth(), 0), ImVec2(FLT_MAX, FLT_MAX));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(LIST_PADDING, LIST_PADDING));
  const bool open =
      ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
  ImGui::PopStyleVar();
  if (open) {
    // A list taller than its room scrolls inside a child area, opened at the chosen row.
    const bool appearing = ImGui::IsWindowAppearing();
    if (place.scrolls) ImGui::BeginChild("list", place.list);
    for (size_t i = 0; i < items.size(); ++i) {
      const bool chosen = i == selected;
      if (chosen) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(theme::to_im(ACCENT)));
      ImGui::PushID(static_cast<int>(i));
      const std::string row(items[i]);
      if (ImGui::Selectable(row.c_str(), chosen)) pick = i;
      if (chosen && appearing && place.scrolls) ImGui::SetScrollHereY(0.5f);
      ImGui::PopID();
      if (chosen) ImGui::PopStyleColor();
    }
    if (place.scrolls) {
      // The rows then sit in a child window, whose picks and Escape Dear ImGui leaves to it rather
      // than shutting the pop-up: the list shuts on either all the same.
      ImGui::EndChild();
      const bool escape = ImGui::IsWindowFocused(ImGuiFocusedFlags_ChildWindows) &&
                          ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
      if (pick || escape) ImGui::CloseCurrentPopup();
    }
    const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    ImGui::EndPopup();
    // The pop-up window draws after the panel, so its shadow goes into the panel's list.
    ui.painter->PushClipRectFullScreen();
    theme::paint_shadow(ui.painter, pos.x, pos.y, pos.x + size.x, pos.y + size.y, 5, theme::POPUP_SHADOW);
    ui.painter->PopClipRect();
  }
  ImGui::PopFont();
  if (pick) ui::note_list_pick(ui.cx, id, *pick);
  ui.cx.memory.put(open_key, open && !pick);
  return pick;
}

}  // namespace plenvor::panels::kit
