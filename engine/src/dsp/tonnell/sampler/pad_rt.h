// Per-note runtime values of the drum-kit sampler, derived from a pad's 39 field values, and the
// voice record the sampler plays hits with.
#pragma once

#include <array>
#include <cstdint>

#include "dsp/tonnell/pcm.h"
#include "dsp/tonnell/state/state.h"

namespace plenvor::dsp::tonnell::sampler {

struct PadRt {
  double pitch = 1.0;  // playback speed
  double start_s = 0.0;
  std::array<float, 10> eq{};  // low hz, low dB, mid1 hz, dB, q, mid2 hz, dB, q, high hz, dB
  std::array<float, 2> trans{};
  float gain = 1.0f;
  float pan_l = 1.0f, pan_r = 1.0f;
  float attack_s = 0.0f, hold_s = 0.0f;
  float decay_s = 0.0f;  // +inf: decay off
  float release_s = 0.15f;
  float lowpass_hz = 20000.0f, highpass_hz = 20.0f;
  float damping = 1.414f;
  float drive = 0.0f, vel_sens = 0.75f;
  int32_t choke = -1;
  float room = 1.0f;
  std::array<float, 5> comp{};  // threshold dB, ratio, attack ms, release ms, make-up dB
  uint8_t sat_type = 0;
  uint8_t hit = 0;
  bool gated = false, reverse = false, mute = false, solo = false;
  bool eq_on = false;
  bool comp_on = false;

  // Values outside a field's range (a hand-edited or hostile state) are taken at the nearest end
  // of the range, and a value that is not a number as the field's default, so that nothing
  // derived here turns infinite or undefined.
  static PadRt from(const state::PadValues& values);
};

// A pad's envelope and filter values at one sample rate, worked out when the pad or the rate
// changes rather than by every voice in every call.
struct PadCoefs {
  float lp_t = 0.0f, hp_t = 0.0f;        // the filters' targets
  float lp_rest = 0.0f, hp_rest = 0.0f;  // a voice's filter gain beyond which its filter still runs
  uint32_t attack = 0, hold = 0;         // frames
  float decay = 1.0f, release = 1.0f;    // per-frame factors
  float smooth = 0.0f;                   // the pan gains' one-pole step
  bool decay_off = false;
  bool lp_set = false, hp_set = false;  // the pad's own cutoffs away from off
  bool chain_idle = false;              // no EQ, compressor, shaper or saturation set on the pad

  static PadCoefs at(const PadRt& p, float rate);
};

// One mic of one layer a voice reads, worked out when the voice starts: playing it then reads one
// record instead of walking the kit's pads, layers and round robins in every call. The store's
// channels and block scales (r and kr repeat l and kl for a one-channel store), its length and
// rate, the round robin's length in seconds, the layer's gain (crossfade times round-robin gain)
// and the mic whose gains apply.
struct MicRead {
  const Pcm* pcm = nullptr;
  const int16_t* l = nullptr;
  const int16_t* r = nullptr;
  const float* kl = nullptr;
  const float* kr = nullptr;
  int64_t frames = 0;
  double seconds = 0.0;
  float rate = 0.0f;
  float g = 0.0f;
  uint8_t mic = 0;
  bool stereo = false;
};

struct Voice {
  std::array<float, 8> filter_state{};  // low-pass s1, s2 and high-pass s1, s2, left then right
  float xfade_a = 1.0f, xfade_b = 0.0f;
  double pos = 0.0;
  double step = 0.0;
  double length = 0.0;
  uint64_t age = 0;
  uint16_t layer_a = 0, layer_b = 0;
  uint16_t rr_a = 0, rr_b = 0;
  float vel_gain = 1.0f;
  uint32_t delay = 0;
  float env = 0.0f;
  uint32_t counter = 0;
  float fade = 1.0f;
  float fade_rate = 0.0f;
  float gain_l = 0.0f, gain_r = 0.0f;
  float lp_g = 0.0f, hp_g = 0.0f;
  uint16_t pad = 0;
  uint8_t note = 0;
  uint8_t layer_count = 1;
  uint8_t reads = 0;  // how many MicRead records the voice reads
  uint8_t stage = 0;  // 0 attack, 1 hold, 2 decay, 3 release
  bool active = false;
  bool retired = false;
};

}  // namespace plenvor::dsp::tonnell::sampler
