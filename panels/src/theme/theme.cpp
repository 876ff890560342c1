#include "theme/theme.h"

#include <imgui.h>

#include "ui/context.h"

namespace plenvor::panels::theme {

namespace {

ImVec4 col(Rgba c) { return ImGui::ColorConvertU32ToFloat4(to_im(c)); }

void set_colours(ImGuiStyle& s) {
  using namespace palette;
  ImVec4* c = s.Colors;
  c[ImGuiCol_Text] = col(kText);
  c[ImGuiCol_TextDisabled] = col(kTextDim);
  c[ImGuiCol_WindowBg] = col(kWindow);
  c[ImGuiCol_ChildBg] = col(kPanel);
  c[ImGuiCol_PopupBg] = col(kWindow);
  c[ImGuiCol_Border] = col(kWindowStroke);
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_FrameBg] = col(kDeep);
  c[ImGuiCol_FrameBgHovered] = col(kDeep);
  c[ImGuiCol_FrameBgActive] = col(kDeep);
  c[ImGuiCol_TitleBg] = col(kPanel);
  c[ImGuiCol_TitleBgActive] = col(kWindow);
  c[ImGuiCol_TitleBgCollapsed] = col(kPanel);
  c[ImGuiCol_MenuBarBg] = col(kWindow);
  c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);  // floating bars
  c[ImGuiCol_ScrollbarGrab] = col(kIdle);
  c[ImGuiCol_ScrollbarGrabHovered] = col(kHover);
  c[ImGuiCol_ScrollbarGrabActive] = col(kPressed);
  c[ImGuiCol_CheckMark] = col(kText);
  c[ImGuiCol_SliderGrab] = col(kText);
  c[ImGuiCol_SliderGrabActive] = col(kWhite);
  c[ImGuiCol_Button] = col(kIdle);
  c[ImGuiCol_ButtonHovered] = col(kHover);
  c[ImGuiCol_ButtonActive] = col(kPressed);
  c[ImGuiCol_Header] = col(kSelection);
  c[ImGuiCol_HeaderHovered] = col(kHover);
  c[ImGuiCol_HeaderActive] = col(kPressed);
  c[ImGuiCol_Separator] = col(kOutline);
  c[ImGuiCol_SeparatorHovered] = col(kHover);
  c[ImGuiCol_SeparatorActive] = col(kAccent);
  c[ImGuiCol_ResizeGrip] = col(kIdle);
  c[ImGuiCol_ResizeGripHovered] = col(kHover);
  c[ImGuiCol_ResizeGripActive] = col(kPressed);
  c[ImGuiCol_Tab] = col(kIdle);
  c[ImGuiCol_TabHovered] = col(kHover);
  c[ImGuiCol_TabActive] = col(kPressed);
  c[ImGuiCol_TabUnfocused] = col(kIdle);
  c[ImGuiCol_TabUnfocusedActive] = col(kHover);
  c[ImGuiCol_TextSelectedBg] = col(kSelection);
  c[ImGuiCol_NavHighlight] = col(kAccent);
  c[ImGuiCol_DragDropTarget] = col(kAccent);
  c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0.35f);
}

}  // namespace

void apply(ui::Context& cx) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(cx.imgui());
  // Only the two families of the suite; the stock widgets draw in body text.
  cx.fonts.set_default(Family::Proportional, kBody);
  for (float size : {kHeading, kButton, kSmall}) cx.fonts.get(Family::Proportional, size);
  cx.fonts.get(Family::Monospace, kMonospace);

  ImGuiStyle& s = ImGui::GetStyle();
  s = ImGuiStyle();
  s.ItemSpacing = ImVec2(6, 4);
  s.FramePadding = ImVec2(8, 3);
  s.WindowPadding = ImVec2(8, 8);
  s.ScrollbarSize = 7;
  s.ScrollbarRounding = 3;
  s.WindowRounding = 5;
  s.ChildRounding = 3;
  s.PopupRounding = 5;
  s.FrameRounding = 3;
  s.GrabRounding = 3;
  s.TabRounding = 3;
  s.WindowBorderSize = 1;
  s.PopupBorderSize = 1;
  s.FrameBorderSize = 0;
  set_colours(s);
  if (previous) ImGui::SetCurrentContext(previous);
}

void paint_shadow(ImDrawList* painter, float x0, float y0, float x1, float y1, float rounding,
                  const Shadow& s) {
  // Layers of growing outline and falling opacity approximate the blur.
  constexpr int kLayers = 6;
  for (int i = kLayers; i >= 1; --i) {
    const float grow = s.spread + s.blur * static_cast<float>(i) / kLayers * 0.5f;
    const float a = static_cast<float>(s.alpha) / 255.0f / kLayers * 1.2f;
    painter->AddRectFilled(ImVec2(x0 + s.dx - grow, y0 + s.dy - grow),
                           ImVec2(x1 + s.dx + grow, y1 + s.dy + grow),
                           ImGui::ColorConvertFloat4ToU32(ImVec4(0, 0, 0, a)), rounding + grow);
  }
}

}  // namespace plenvor::panels::theme
