#include "dsp/crossover.h"

#include <initializer_list>

namespace plenvor::dsp {

void Crossover::set(float sample_rate, float freq_hz, float q) {
  Biquad low, high;
  low.set(FilterKind::LowPass, sample_rate, freq_hz, q, 0.0f);
  high.set(FilterKind::HighPass, sample_rate, freq_hz, q, 0.0f);
  for (BiquadLanes* stage : {&first, &second}) {
    stage->set_lane(LOW_LEFT, low);
    stage->set_lane(LOW_RIGHT, low);
    stage->set_lane(HIGH_LEFT, high);
    stage->set_lane(HIGH_RIGHT, high);
  }
}

Biquad crossover_allpass(float sample_rate, float freq_hz, float q) {
  Biquad section;
  section.set(FilterKind::LowPass, sample_rate, freq_hz, q, 0.0f);
  section.b0 = section.a2;
  section.b1 = section.a1;
  section.b2 = 1.0f;
  return section;
}

}  // namespace plenvor::dsp
