// Comparing and printing points in test expectations.
#pragma once

#include <ostream>

#include <imgui.h>
#include <imgui_internal.h>

inline bool operator==(const ImVec2& a, const ImVec2& b) { return a.x == b.x && a.y == b.y; }
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of ImVec2.
inline void PrintTo(const ImVec2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }

// Edges compare exactly, so rectangles with rounding error count as different.
inline bool operator==(const ImRect& a, const ImRect& b) { return a.Min == b.Min && a.Max == b.Max; }
inline void PrintTo(const ImRect& r, std::ostream* os) {
  *os << "(" << r.Min.x << ", " << r.Min.y << ") to (" << r.Max.x << ", " << r.Max.y << ")";
}
