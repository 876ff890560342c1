// The pattern card's step list, pitch scale and step recording.
#include <algorithm>
#include <cmath>

#include "kavra/draw.h"
#include "kavra/pattern_model.h"

namespace plenvor::panels::kavra {

namespace {

constexpr ParamRef LENGTH = kp("seq_length");

}  // namespace

// Rounds and limits in floating point before the cast, because converting a non-finite or
// out-of-range double to int is undefined. Non-finite values become lo.
int whole(double v, int lo, int hi) {
  if (!std::isfinite(v)) return lo;
  return static_cast<int>(std::clamp(std::round(v), static_cast<double>(lo), static_cast<double>(hi)));
}

std::array<Step, STEPS> read_steps(host::PanelHost& host) {
  std::array<Step, STEPS> steps;
  for (size_t j = 0; j < STEPS; ++j) {
    const auto flag = [&](StepField f) { return host.model(step_param(j, f)) > 0.5; };
    steps[j] = Step{whole(host.model(step_param(j, STEP_NOTE)), -128, 127), flag(STEP_ON),
                    flag(STEP_TIE), flag(STEP_ACCENT), flag(STEP_GLIDE)};
  }
  return steps;
}

int pattern_length(host::PanelHost& host) { return whole(host.model(LENGTH), 1, 16); }

// Keeps 6 px free above and below. At height 156 with range 12, cz is 96: +24 lies at top + 6,
// zero at top + 102 and -12 at top + 150.
PitchScale pitch_scale(const std::array<Step, STEPS>& steps, float top, float height) {
  int lowest = 0;
  for (const Step& s : steps) lowest = std::min(lowest, s.note);
  PitchScale p;
  p.range = lowest < -12 ? 24 : 12;
  p.cz = (height - 12) * 24 / static_cast<float>(p.range + 24);
  p.zy = top + 6 + p.cz;
  return p;
}

std::optional<Recorded> record_step(KavraUi& state, std::optional<int32_t>& root, float count, float key,
                                    int length) {
  if (!state.rec) return std::nullopt;
  // The first frame after arming only notes the count, so keys played earlier are not recorded.
  if (state.rec_seen < 0) {
    state.rec_seen = count;
    return std::nullopt;
  }
  if (count == state.rec_seen) return std::nullopt;
  const auto played = static_cast<int32_t>(key);
  // The first key becomes the root and is stored as 0; after key 60, key 67 is stored as 7.
  if (state.rec_step == 0) root = played;
  const int32_t base = root.value_or(played);
  const uint32_t n = std::min<uint32_t>(state.rec_step, STEPS - 1) + 1;
  // Recording can lengthen the pattern but never shortens it.
  const Recorded out{n, std::clamp(played - base, -24, 24), std::max(length, static_cast<int>(n))};
  state.rec_step = n;
  state.rec_seen = count;
  // Writing the sixteenth step disarms recording.
  state.rec = n < STEPS;
  return out;
}

void toggle_recording(KavraUi& state) {
  state.rec = !state.rec;
  state.rec_step = 0;
  state.rec_seen = -1;
}

}  // namespace plenvor::panels::kavra
