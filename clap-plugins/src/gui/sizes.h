// Editor sizes in points: each plug-in's default and minimum, the common maximum, and the size
// the user last gave an editor of each plug-in in this process.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace plenvor::clap::gui {

struct Size {
  uint32_t width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

struct SizeRow {
  Size initial;
  Size minimum;
};

inline constexpr Size MAX_SIZE{2400, 1500};

// The plug-in id's default and minimum (ids compared exactly).
SizeRow sizes(std::string_view id);
// Each side raised to the id's minimum and lowered to the maximum.
Size clamp(std::string_view id, Size size);

// Points to whole pixels: rounded half away from zero, at least 1.
uint32_t to_pixels(double points, double scale);
// Pixels to points, rounded to the nearest whole point.
uint32_t to_points(uint32_t pixels, double scale);

// [thread-safe] The process-wide memory of last sizes (one mutex; entries are never removed).
std::optional<Size> last_size(std::string_view id);
void remember_size(std::string_view id, Size size);

}  // namespace plenvor::clap::gui
