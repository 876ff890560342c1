// A gain that moves to each new setting in a straight line over a fixed time instead of jumping,
// so that changing a gain never clicks. The first setting after `prepare` is taken at once.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

namespace plenvor::dsp {

class GainGlide {
 public:
  // The glide lasts `seconds` (at least one frame); the next `set` jumps.
  void prepare(float sample_rate, float seconds) {
    const float frames = std::round(sample_rate * seconds);
    length_ = frames >= 1.0f ? static_cast<uint32_t>(frames) : 1u;
    jump_ = true;
  }

  void set(float target) {
    if (jump_ || !(target == target)) {  // a NaN target is taken as is: nothing to glide from
      value_ = start_ = target_ = target;
      done_ = length_;
      jump_ = false;
    } else if (target != target_) {
      start_ = value_;
      target_ = target;
      done_ = 0;
    }
  }

  bool steady() const { return done_ >= length_; }
  float value() const { return value_; }

  // The gains of the next frames, one per place, advancing the glide.
  void take(std::span<float> gains) {
    const float step = (target_ - start_) / static_cast<float>(length_);
    for (float& g : gains) {
      if (done_ < length_) ++done_;
      value_ = done_ >= length_ ? target_ : start_ + step * static_cast<float>(done_);
      g = value_;
    }
  }

 private:
  float value_ = 1.0f;
  float start_ = 1.0f;
  float target_ = 1.0f;
  uint32_t length_ = 1;
  uint32_t done_ = 1;
  bool jump_ = true;
};

}  // namespace plenvor::dsp
