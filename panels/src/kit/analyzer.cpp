/*
 * Turns a tap's newest audio into a smoothed level for each display bin, and those levels into
 * points to draw. Each update checks whether the ring has grown, runs the spectrum, places the
 * columns again if their inputs changed, and then moves `display` towards the new levels. points
 * and silent only read `display`, so update has to come first for them to show anything new.
 */
#include "kit/analyzer.h"

#include <algorithm>
#include <cmath>

namespace plenvor::panels::kit {

void Analyzer::update(const dsp::TapRing& ring, const FreqAxis& axis, size_t bins, float sample_rate,
                      float dt, float tilt) {
  if (display.size() != bins) display.assign(bins, FLOOR_DB);
  const uint64_t count = ring.written();
  idle = count == last_count ? idle + dt : 0.0f;
  last_count = count;
  if (idle < IDLE_AFTER) spectrum.run(ring);
  if (bins == 0) return;
  // At 60 frames a second a rise closes half the gap per frame and a fall takes 0.43 dB. The cap
  // at 1 stops a long frame from overshooting.
  const float attack = std::min(30 * dt, 1.0f), fall = 26 * dt;
  if (idle >= IDLE_AFTER) {
    // A negative tilt can leave a bin below the floor, so such bins rise to it while the others
    // sink.
    for (float& e : display) e = e >= FLOOR_DB ? std::max(e - fall, FLOOR_DB) : e + attack * (FLOOR_DB - e);
    return;
  }
  const std::span<const float> db = spectrum.db(), power_of = spectrum.power();
  const size_t nb = db.size();
  if (nb == 0) return;
  const std::array<double, 6> asked{axis.lo, axis.hi, static_cast<double>(bins), sample_rate, tilt,
                                    static_cast<double>(spectrum.size())};
  if (columns.size() != bins || columns_for != asked) {
    columns_for = asked;
    place_columns(axis, bins, sample_rate, tilt);
  }
  for (size_t i = 0; i < bins; ++i) {
    const Column& c = columns[i];
    float level;
    if (c.averaged) {
      double power = 0;
      for (size_t k = c.lo_k; k < c.hi_k; ++k) power += power_of[k];
      // Power is averaged before the change to decibels, and the minimum of 1e-14 equals -140 dB.
      level = static_cast<float>(10 * std::log10(std::max(power / static_cast<double>(c.hi_k - c.lo_k), 1e-14)));
    } else {
      level = db[c.k] + c.frac * (db[c.k1] - db[c.k]);
    }
    level += c.tilt_db;
    float& e = display[i];
    e = level > e ? e + attack * (level - e) : std::max(e - fall, level);
  }
}

// Needs a spectrum that is not empty, as nb - 1 would wrap round; update returns before this call
// when it is.
void Analyzer::place_columns(const FreqAxis& axis, size_t bins, float sample_rate, float tilt) {
  const size_t nb = spectrum.db().size();
  columns.assign(bins, {});
  const float hz_per_bin = sample_rate / static_cast<float>(spectrum.size());
  for (size_t i = 0; i < bins; ++i) {
    const double t = (static_cast<double>(i) + 0.5) / static_cast<double>(bins);
    const auto f = static_cast<float>(axis.lo * std::pow(axis.hi / axis.lo, t));
    // About a semitone to either side. At 48 kHz with 8192 points a bin is 5.86 Hz wide, so
    // averaging starts near 76 Hz.
    const float b0 = f * 0.944f / hz_per_bin, b1 = f * 1.059f / hz_per_bin;
    Column& c = columns[i];
    c.averaged = b1 - b0 >= 1.5f;
    if (c.averaged) {
      c.lo_k = std::min(static_cast<size_t>(std::max(std::floor(b0), 0.0f)), nb - 1);
      // At least one bin is kept, so the average never divides by zero.
      c.hi_k = std::max(std::min(static_cast<size_t>(std::ceil(b1)), nb), c.lo_k + 1);
    } else {
      // Stopping just short of the last bin leaves a neighbour above to interpolate with.
      const float b = std::clamp(f / hz_per_bin, 0.0f, std::max(static_cast<float>(nb) - 1.001f, 0.0f));
      c.k = static_cast<size_t>(b);
      c.k1 = std::min(c.k + 1, nb - 1);
      c.frac = b - static_cast<float>(c.k);
    }
    c.tilt_db = tilt * std::log2(std::max(f / 1000.0f, 0.001f));
  }
}

std::vector<ImVec2> Analyzer::points(const ImRect& rect, float lo_db, float hi_db) const {
  std::vector<ImVec2> pts;
  pts.reserve(display.size());
  points(pts, rect, lo_db, hi_db);
  return pts;
}

void Analyzer::points(std::vector<ImVec2>& pts, const ImRect& rect, float lo_db, float hi_db) const {
  const float n = static_cast<float>(std::max<size_t>(display.size(), 1));
  pts.clear();
  for (size_t i = 0; i < display.size(); ++i) {
    const float t = std::clamp((display[i] - lo_db) / (hi_db - lo_db), 0.0f, 1.0f);
    pts.emplace_back(rect.Min.x + rect.GetWidth() * (static_cast<float>(i) + 0.5f) / n,
                     rect.Max.y - rect.GetHeight() * t);
  }
}

bool Analyzer::silent() const {
  return std::all_of(display.begin(), display.end(), [](float e) { return e < -120.0f; });
}

}  // namespace plenvor::panels::kit
