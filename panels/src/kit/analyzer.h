// A smoothed spectrum display over a logarithmic frequency axis: FFT levels of a tap's newest
// audio gathered into display bins (averaged where a bin spans several FFT bins, interpolated
// where it does not), tilted, and smoothed with a quick rise and a steady fall.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/analyser.h"
#include "dsp/tap.h"
#include "kit/freq_axis.h"

namespace plenvor::panels::kit {

struct Analyzer {
  static constexpr size_t FFT_SIZE = 8192;
  static constexpr float FLOOR_DB = -140.0f;
  static constexpr float IDLE_AFTER = 0.15f;  // seconds without new audio before the display falls

  dsp::Spectrum spectrum{FFT_SIZE};
  std::vector<float> display;  // dB per display bin
  uint64_t last_count = 0;
  float idle = 0;

  // Where each display bin reads the spectrum, worked out again only when the axis, the bins, the
  // rate or the tilt change.
  struct Column {
    size_t lo_k = 0, hi_k = 0;  // the FFT bins averaged, when `averaged`
    size_t k = 0, k1 = 0;       // else the two interpolated between, `frac` of the way
    float frac = 0;
    bool averaged = false;
    float tilt_db = 0;
  };
  std::vector<Column> columns;
  std::array<double, 6> columns_for{};  // axis lo and hi, bins, sample rate, tilt, FFT size

  // Works out `columns` for what they are asked for.
  void place_columns(const FreqAxis& axis, size_t bins, float sample_rate, float tilt);

  // Feeds the ring's newest audio and advances the smoothing by dt seconds over `bins` display
  // bins spread over the axis's range; tilt in dB per octave about 1 kHz.
  void update(const dsp::TapRing& ring, const FreqAxis& axis, size_t bins, float sample_rate, float dt,
              float tilt);
  // The display as a polyline across the rectangle between lo_db and hi_db.
  std::vector<ImVec2> points(const ImRect& rect, float lo_db, float hi_db) const;
  // The same into `pts`, whose room is kept.
  void points(std::vector<ImVec2>& pts, const ImRect& rect, float lo_db, float hi_db) const;
  // Every display bin below -120 dB (also when there are none).
  bool silent() const;
};

}  // namespace plenvor::panels::kit
