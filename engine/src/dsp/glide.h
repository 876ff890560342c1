// A gain that moves to each new value in a straight line over a short fixed time instead of in one
// step, so that a make-up, mix or output change never clicks and automation points far apart leave
// no staircase. Owned by one processor, used on its audio thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plenvor::dsp {

struct GainGlide {
  static constexpr float SECONDS = 0.005f;

  float value = 1.0f;   // the gain of the latest frame
  float target = 1.0f;  // where the glide ends
  float step = 0.0f;    // change per frame while gliding
  uint32_t left = 0;    // frames still to glide
  uint32_t length = 240;
  bool running = false;  // set by the first fill: until then a new target applies at once

  // The glide's length at the sample rate (at least one frame). The settings that follow apply at
  // once, as at the start.
  void prepare(float sample_rate) {
    running = false;
    const float frames = sample_rate * SECONDS + 0.5f;
    length = frames >= 1.0f ? static_cast<uint32_t>(frames) : 1u;
  }

  // Glides from the current value to `v`. Before the first frame (the settings a processor starts
  // with) the value is taken at once.
  void set(float v) {
    if (v == target) return;
    target = v;
    if (!running) {
      value = v;
      left = 0;
      return;
    }
    left = length;
    step = (v - value) / static_cast<float>(length);
  }

  // Ends any glide at its target (a processor's reset).
  void settle() {
    value = target;
    left = 0;
  }

  bool gliding() const { return left > 0; }

  // The gains of the next n frames; the last frame of a glide lands exactly on the target.
  void fill(float* out, size_t n) {
    running = true;
    size_t k = 0;
    for (; k < n && left > 0; ++k) {
      --left;  // measured back from the target, so that rounding never accumulates
      value = target - step * static_cast<float>(left);
      out[k] = value;
    }
    for (; k < n; ++k) out[k] = value;
  }
};

}  // namespace plenvor::dsp
