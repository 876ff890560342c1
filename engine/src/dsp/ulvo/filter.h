// The wavetable synthesizer's stereo voice filter: 12 and 24 dB low- and high-pass, band-pass,
// notch and peak from zero-delay-feedback state-variable sections, a four-pole ladder with a
// saturating input, a feedback comb and a three-formant vowel filter, each with an input drive and
// a dry/wet mix. Settings arrive once per control block and every one of them glides linearly
// across the block. `response_db` is a pure function of a setting, for drawing.
//
// The comb line is sized in `prepare` (main thread); `process` never allocates. A filter that was
// never prepared passes its input through unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plenvor::dsp::ulvo::filter {

enum Type : uint64_t { LP12 = 0, LP24, HP12, HP24, BP, NOTCH, PEAK, LADDER, COMB, FORMANT };
inline constexpr size_t TYPE_COUNT = 10;

struct Settings {
  uint64_t type = LP12;    // any value past COMB is the formant filter
  float cutoff = 1000.0f;  // Hz
  float resonance = 0.0f, drive = 0.0f, morph = 0.0f, mix = 1.0f;  // 0 to 1
};

// The magnitude response of a setting at frequency f, in dB (64-bit arithmetic, drive left out).
float response_db(const Settings& s, float sample_rate, float f);

class Filter {
 public:
  // Stores the rate and sizes the comb line (allocates; main thread).
  void prepare(float sample_rate);
  // Clears every state and the comb line; the next call starts its ramps at its own values.
  void reset();
  // Filters n frames of both channels in place.
  void process(const Settings& s, float* left, float* right, size_t n);

  size_t comb_length() const { return line_.size(); }

 private:
  struct Ramp {
    float g, k, d, w, delay;
  };
  // The values of frame i (0 based) of a block of n gliding from `from` to `to`.
  struct Glide {
    Glide(const Ramp& from, const Ramp& to, size_t n);
    Ramp at(size_t i) const;
    Ramp from, step;
    bool drive;  // the drive is or was above 0
  };
  void run_svf(uint64_t type, const Glide& glide, float* left, float* right, size_t n);
  template <uint64_t TYPE>
  void process_svf(const Glide& glide, float* left, float* right, size_t n);
  void process_ladder(const Glide& glide, float* x, size_t ch, size_t n);
  void process_comb(const Glide& glide, float morph, float* x, size_t ch, size_t n);
  void process_formant(const Glide& glide, const std::array<float, 3>& g, float* x, size_t ch, size_t n);

  std::vector<float> line_;
  std::array<std::array<float, 6>, 2> svf_{};
  std::array<std::array<float, 4>, 2> ladder_{};
  std::array<float, 2> feedback_{};
  uint64_t write_ = 0;
  float sample_rate_ = 0.0f;
  Ramp previous_{};
  bool initialised_ = false;
};

}  // namespace plenvor::dsp::ulvo::filter
