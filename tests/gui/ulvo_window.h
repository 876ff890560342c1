// Where the wavetable synth's SYNTH view puts its cards in an editor window of a given size (the
// panel above the 22-point status line), for tests that click or look at them in screenshots.
#pragma once

#include <string>

#include "ulvo/root.h"
#include "ulvo/style/paint.h"
#include "ulvo/synth/synth_layout.h"

namespace plenvor::test {

inline panels::ulvo::SynthGrid ulvo_synth_grid(float width, float height) {
  const auto header = panels::ulvo::header_layout(ImRect(0, 0, width, height - 22));
  const ImRect body(header.L, header.B + (header.narrow ? 7.0f : 12.0f), header.R, height - 22 - header.m);
  return panels::ulvo::synth_grid(body);
}

// An input script's steps that move the pointer to a point and click there.
inline std::string click_at(ImVec2 p) {
  return "move " + std::to_string(static_cast<int>(p.x)) + " " + std::to_string(static_cast<int>(p.y)) +
         "\nclick left\n";
}

}  // namespace plenvor::test
