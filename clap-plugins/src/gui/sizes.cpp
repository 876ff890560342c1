#include "gui/sizes.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "fx/fx_panel.h"

namespace plenvor::clap::gui {
namespace {

struct Named {
  std::string_view id;
  SizeRow row;
};

constexpr Size WIDE{1280, 800};
// Each minimum lets the editor's smallest layout show (the slicer and the drum-kit sampler below
// 780 and 760 points of width, the analog synth's reduced layout, the amp capture's and the chord
// instrument's compact ones, the vocoder's narrow one, the wavetable synth's strip), and keeps every
// editor inside a 1440-pixel-high screen at a scale of 2.
constexpr Named NAMED[] = {
    {"chop", {WIDE, {760, 520}}},           {"ulvo", {WIDE, {600, 280}}},
    {"kavra", {WIDE, {880, 440}}},          {"tovrin", {WIDE, {640, 440}}},
    {"tonnell", {WIDE, {760, 520}}},        {"lindell", {WIDE, {760, 420}}},
    {"vocoder", {{1040, 640}, {720, 480}}}, {"synth", {WIDE, {900, 560}}},
    {"drums", {WIDE, {900, 560}}},
};
constexpr SizeRow EFFECT{{1040, 640}, {720, 480}};
constexpr SizeRow OTHER{WIDE, {900, 560}};

struct LastSizes {
  std::mutex mutex;
  std::vector<std::pair<std::string, Size>> entries;
};

LastSizes& last_sizes() {
  static LastSizes sizes;
  return sizes;
}

}  // namespace

SizeRow sizes(std::string_view id) {
  for (const Named& n : NAMED)
    if (n.id == id) return n.row;
  return panels::fx::has_panel(id) ? EFFECT : OTHER;
}

Size clamp(std::string_view id, Size size) {
  const Size min = sizes(id).minimum;
  return {std::min(std::max(size.width, min.width), MAX_SIZE.width),
          std::min(std::max(size.height, min.height), MAX_SIZE.height)};
}

uint32_t to_pixels(double points, double scale) {
  const double px = std::round(points * scale);
  return px < 1 ? 1 : px > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(px);
}

uint32_t to_points(uint32_t pixels, double scale) {
  const double pt = std::round(pixels / scale);
  return pt > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(pt);
}

std::optional<Size> last_size(std::string_view id) {
  LastSizes& l = last_sizes();
  std::lock_guard lock(l.mutex);
  for (const auto& [name, size] : l.entries)
    if (name == id) return size;
  return std::nullopt;
}

void remember_size(std::string_view id, Size size) {
  LastSizes& l = last_sizes();
  std::lock_guard lock(l.mutex);
  for (auto& [name, stored] : l.entries)
    if (name == id) {
      stored = size;
      return;
    }
  l.entries.emplace_back(std::string(id), size);
}

}  // namespace plenvor::clap::gui
