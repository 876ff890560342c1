/*
 * Writes the suite's palette and metrics into a Dear ImGui context's style and asks for the font
 * sizes its text styles use. The apply function makes the given context current, asks for the
 * fonts, replaces the whole style and then has set_colours fill its colour table from the palette.
 * The paint_shadow function stands apart: it keeps nothing between calls and adds filled
 * rectangles to the draw list it is handed.
 */
#include "theme/theme.h"

#include <imgui.h>

#include "theme/fonts.h"

namespace plenvor::panels::theme {

namespace {

ImVec4 col(Rgba c) { return ImGui::ColorConvertU32ToFloat4(to_im(c)); }

void set_colours(ImGuiStyle& s) {
  using namespace palette;
  ImVec4* c = s.Colors;
  c[ImGuiCol_Text] = col(TEXT);
  c[ImGuiCol_TextDisabled] = col(TEXT_DIM);
  c[ImGuiCol_WindowBg] = col(WINDOW);
  c[ImGuiCol_ChildBg] = col(PANEL);
  c[ImGuiCol_PopupBg] = col(WINDOW);
  c[ImGuiCol_Border] = col(WINDOW_STROKE);
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_FrameBg] = col(DEEP);
  c[ImGuiCol_FrameBgHovered] = col(DEEP);
  c[ImGuiCol_FrameBgActive] = col(DEEP);
  c[ImGuiCol_TitleBg] = col(PANEL);
  c[ImGuiCol_TitleBgActive] = col(WINDOW);
  c[ImGuiCol_TitleBgCollapsed] = col(PANEL);
  c[ImGuiCol_MenuBarBg] = col(WINDOW);
  c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);  // floating bars
  c[ImGuiCol_ScrollbarGrab] = col(IDLE);
  c[ImGuiCol_ScrollbarGrabHovered] = col(HOVER);
  c[ImGuiCol_ScrollbarGrabActive] = col(PRESSED);
  c[ImGuiCol_CheckMark] = col(TEXT);
  c[ImGuiCol_SliderGrab] = col(TEXT);
  c[ImGuiCol_SliderGrabActive] = col(WHITE);
  c[ImGuiCol_Button] = col(IDLE);
  c[ImGuiCol_ButtonHovered] = col(HOVER);
  c[ImGuiCol_ButtonActive] = col(PRESSED);
  c[ImGuiCol_Header] = col(SELECTION);
  c[ImGuiCol_HeaderHovered] = col(HOVER);
  c[ImGuiCol_HeaderActive] = col(PRESSED);
  c[ImGuiCol_Separator] = col(OUTLINE);
  c[ImGuiCol_SeparatorHovered] = col(HOVER);
  c[ImGuiCol_SeparatorActive] = col(ACCENT);
  c[ImGuiCol_ResizeGrip] = col(IDLE);
  c[ImGuiCol_ResizeGripHovered] = col(HOVER);
  c[ImGuiCol_ResizeGripActive] = col(PRESSED);
  c[ImGuiCol_Tab] = col(IDLE);
  c[ImGuiCol_TabHovered] = col(HOVER);
  c[ImGuiCol_TabActive] = col(PRESSED);
  c[ImGuiCol_TabUnfocused] = col(IDLE);
  c[ImGuiCol_TabUnfocusedActive] = col(HOVER);
  c[ImGuiCol_TextSelectedBg] = col(SELECTION);
  c[ImGuiCol_NavHighlight] = col(ACCENT);
  c[ImGuiCol_DragDropTarget] = col(ACCENT);
  c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0.35f);
}

}  // namespace

void apply(Fonts& fonts, ImGuiContext* gui) {
  // GetStyle answers for the current context, so the target is made current first. Where no
  // context was current before, the target stays current afterwards.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(gui);
  // Only the two families of the suite; the stock widgets draw in body text.
  fonts.set_default(Family::Proportional, BODY);
  // The answers are dropped: asking is enough to have these sizes baked at the next rebuild,
  // before text needs them.
  for (float size : {HEADING, BUTTON, SMALL}) fonts.get(Family::Proportional, size);
  fonts.get(Family::Monospace, MONOSPACE);

  ImGuiStyle& s = ImGui::GetStyle();
  // A fresh record puts the fields not set below back to Dear ImGui's defaults. It resets the
  // colour table too, so set_colours has to come after it.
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
  constexpr int LAYERS = 6;
  // Each layer has the same opacity; the fade comes from their overlap. WINDOW_SHADOW's layers
  // grow by 9 down to 1.5 points at about 0.11 each, which stacks to about 0.50 in the middle and
  // leaves 0.11 at the rim. The middle is filled as well, so paint the shadow before the window's
  // own fill.
  for (int i = LAYERS; i >= 1; --i) {
    const float grow = s.spread + s.blur * static_cast<float>(i) / LAYERS * 0.5f;
    const float a = static_cast<float>(s.alpha) / 255.0f / LAYERS * 1.2f;
    painter->AddRectFilled(ImVec2(x0 + s.dx - grow, y0 + s.dy - grow),
                           ImVec2(x1 + s.dx + grow, y1 + s.dy + grow),
                           ImGui::ColorConvertFloat4ToU32(ImVec4(0, 0, 0, a)), rounding + grow);
  }
}

}  // namespace plenvor::panels::theme
