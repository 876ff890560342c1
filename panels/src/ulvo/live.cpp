/*
 * Gathers one frame's modulation state and answers how far it moves a parameter. read_live fills
 * the source values and routes, from the tap when there is one and otherwise from the macros
 * alone; reach then sums the routes that end at a parameter, and modulated applies that sum to a
 * value. The peaks are the caller's and carry over between frames.
 */
#include "ulvo/live.h"

#include <algorithm>
#include <cmath>

#include "dsp/tap.h"
#include "dsp/ulvo/synth.h"
#include "ulvo/style/paint.h"

namespace plenvor::panels::ulvo {

namespace {

constexpr std::string_view LABELS[SOURCES] = {
    "NONE",  "AMP ENV",  "ENV 2",   "ENV 3",   "ENV 4",   "LFO 1",  "LFO 2",    "LFO 3",
    "LFO 4", "VELOCITY", "KEY",     "TOUCH",   "WHEEL",   "BEND",   "RANDOM",   "MACRO 1",
    "MACRO 2", "MACRO 3", "MACRO 4", "CHAOS",  "FOLLOW",  "PRESSURE", "SLIDE"};
constexpr uint32_t MACRO1 = 15;

}  // namespace

// The numbers are positions in LABELS: 5 to 8 the LFOs, 10 KEY, 13 BEND, 14 RANDOM.
bool bipolar(uint32_t s) { return (s >= 5 && s <= 8) || s == 10 || s == 13 || s == 14; }

std::string_view src_short(uint32_t source) {
  if (source < SOURCES) return LABELS[source];
  return "NOTE_SLIDE";
}

std::optional<Reach> Live::reach(size_t param) const {
  std::optional<Reach> out;
  for (const Route& r : rows) {
    if (r.dest != param) continue;
    // The first matching route sets the colour; later ones only widen the range and add to the
    // offset.
    if (!out) out = Reach{0, 0, style::src_col(r.source), 0};
    const float d = static_cast<float>(r.amount);
    if (bipolar(r.source)) {
      out->hi += std::fabs(d);
      out->lo -= std::fabs(d);
    } else if (d > 0) {
      out->hi += d;
    } else {
      out->lo += d;
    }
    float offset = (r.source < SOURCES ? src[r.source] : 0.0f) * d;
    // `via` scales the present offset but not lo and hi, which keep the full range; 0 means no
    // second source.
    if (r.via != 0) offset *= r.via < SOURCES ? src[r.via] : 0.0f;
    out->now += offset;
  }
  return out;
}

double Live::modulated(size_t param, double value) const {
  const std::optional<Reach> r = reach(param);
  if (!r || r->now == 0) return value;
  const float t = dsp::ulvo::to_norm(param, static_cast<float>(value));
  const float p = std::clamp(t + r->now, 0.0f, 1.0f);
  // The sum is made in normalised travel and clamped before converting back: 0.8 moved by 0.5
  // stops at 1.
  return dsp::ulvo::voice::from_norm(dsp::ulvo::voice::meta()[param], p);
}

Live read_live(dsp::FxTap* tap, const dsp::ParamMap& params, const std::array<double, 4>& macros, Peaks& peaks,
               double time) {
  Live live;
  if (tap) {
    namespace u = dsp::ulvo::synth;
    live.voices = tap->meter(u::SLOT_ACTIVE);
    // The load jitters with every block, playing or not: it is shown as it stands whenever a frame
    // runs, but wakes no frame of its own (an editor at rest stays at rest).
    live.cpu = tap->meter_unwatched(u::SLOT_LOAD);
    peaks.left = std::max(tap->take_meter(u::SLOT_PEAK_L), peaks.left * 0.9f);
    peaks.right = std::max(tap->take_meter(u::SLOT_PEAK_R), peaks.right * 0.9f);
    for (size_t i = 0; i < SOURCES; ++i) live.src[i] = tap->meter(u::SLOT_SOURCES + i);
  } else {
    for (size_t k = 0; k < 4; ++k) live.src[MACRO1 + k] = static_cast<float>(macros[k]);
    peaks.left *= 0.85f;
    peaks.right *= 0.85f;
  }
  live.rows = dsp::ulvo::mod_rows(params);
  // Time advances in steps of 0.05 s, so 1.23 is stored as 1.20.
  live.time = static_cast<float>(std::floor(time / 0.05) * 0.05);
  return live;
}

}  // namespace plenvor::panels::ulvo
