// The headless GL target for panel tests, and counts of pixels of a colour in its last rendering.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "theme/colour.h"

namespace plenvor::panels::test {

// The target drawing the session's frames; none, with the reason, without OpenGL.
inline std::unique_ptr<harness::GlTarget> gl_target(harness::Session& s, std::string& why) {
  auto opened = harness::GlTarget::open(static_cast<int>(s.size().x), static_cast<int>(s.size().y));
  if (!opened) {
    why = opened.error().message;
    return nullptr;
  }
  (*opened)->attach(s.cx());
  return std::move(*opened);
}

// Pixels within `tolerance` per channel of the colour.
inline int count_near(harness::GlTarget& gl, const ImRect& r, theme::Rgba c, int tolerance) {
  int n = 0;
  for (int y = static_cast<int>(r.Min.y); y < static_cast<int>(r.Max.y); ++y)
    for (int x = static_cast<int>(r.Min.x); x < static_cast<int>(r.Max.x); ++x) {
      const theme::Rgba p = gl.pixel(x, y);
      n += std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance && std::abs(p.b - c.b) <= tolerance;
    }
  return n;
}

}  // namespace plenvor::panels::test
