/*
 * Gives the panels a colour at a byte-sized opacity and upper-case caption text.
 */
#include <cctype>
#include <string>

#include "fx/dynamics/panels.h"

namespace plenvor::panels::fx::dynamics {

// The added half keeps the byte through truncation: 76 becomes 76.5 / 255 = 0.3.
theme::Rgba opacity(theme::Rgba c, int a) { return theme::alpha(c, (static_cast<float>(a) + 0.5f) / 255); }

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace plenvor::panels::fx::dynamics
