// Comparing and printing points in test expectations.
#pragma once

#include <ostream>

#include <imgui.h>

inline bool operator==(const ImVec2& a, const ImVec2& b) { return a.x == b.x && a.y == b.y; }
inline void PrintTo(const ImVec2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
