// The live modulation of one frame: the matrix routes in use, every source's value from the
// processor's tap, sounding voices, CPU load and the frame time. Built once per frame by the
// panel root and read by every view; nothing in it outlives the frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "dsp/params.h"
#include "dsp/ulvo/vocabulary.h"
#include "theme/colour.h"

namespace plenvor::dsp {
struct FxTap;
}

namespace plenvor::panels::ulvo {

using Route = dsp::ulvo::Route;
inline constexpr size_t SOURCES = dsp::ulvo::SOURCE_COUNT;

// How far a parameter is modulated, in fractions of its travel, and where it is now.
struct Reach {
  float lo = 0;  // <= 0
  float hi = 0;  // >= 0
  theme::Rgba colour;
  float now = 0;
};

struct Live {
  std::vector<Route> rows;
  std::array<float, SOURCES> src{};
  float voices = 0;
  float cpu = 0;
  float time = 0;

  // The modulation reaching parameter row `param`; none when no route does.
  std::optional<Reach> reach(size_t param) const;
  // `value` of row `param` moved by its modulation now; unchanged when nothing moves it.
  double modulated(size_t param, double value) const;
};

// Sources that swing both ways around zero: the LFOs, key tracking, pitch bend and random.
bool bipolar(uint32_t source);
// The short label of a source ("AMP ENV", "LFO 1", "WHEEL"); past the table, "NOTE_SLIDE".
std::string_view src_short(uint32_t source);

// Output peak holds kept by the editor between frames.
struct Peaks {
  float left = 0, right = 0;
};

// The frame's record: source values, voices and CPU from the tap's meter slots and the peaks taken
// from it (each hold becomes max(peak, hold x 0.9)); without a tap only the macros (from
// `macros`), with every hold x 0.85. `time` is the editor's clock in seconds.
Live read_live(dsp::FxTap* tap, const dsp::ParamMap& params, const std::array<double, 4>& macros, Peaks& peaks,
               double time);

}  // namespace plenvor::panels::ulvo
