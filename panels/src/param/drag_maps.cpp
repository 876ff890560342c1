/*
 * Turns pointer drags into new control values. The factories hand a small core to offset_mapping,
 * directly or through another factory, and it supplies the offset from the press and the Shift
 * factor; sknob_map and tn_knob_map return their own closures because Shift picks their span or
 * rounding. No state is kept between calls: a result comes from the start value and the total
 * offset, so rounding does not accumulate. Curved scales are moved as a 0..1 position, so both
 * directions must use the same curve.
 */
#include "param/drag_maps.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "param/position.h"

namespace plenvor::panels::param {

namespace {

double round_whole(double x) { return std::round(x); }  // halves away from zero

bool is_unit(const dsp::ParamSpec& s, std::string_view u) { return s.unit == u; }

}  // namespace

double denorm_kavra(const dsp::ParamSpec& spec, double position) {
  const double lo = spec.min, hi = spec.max, n = std::clamp(position, 0.0, 1.0);
  if (is_unit(spec, "Hz") && lo > 0) return lo * std::pow(hi / lo, n);
  // The cube gives short times more of the travel: over 0..1000 ms, position 0.5 yields 125.
  if (is_unit(spec, "ms")) return lo + n * n * n * (hi - lo);
  return lo + n * (hi - lo);
}

// Shift scales the whole distance from `press`, so toggling it with the same press point changes
// the value even while the pointer rests.
Mapping offset_mapping(OffsetMap core, double fine) {
  return [core = std::move(core), fine](double s, ImVec2 press, ImVec2 now, bool shift) {
    const double scale = shift ? fine : 1.0;
    return core(s, static_cast<double>(now.x - press.x) * scale,
                static_cast<double>(now.y - press.y) * scale);
  };
}

double norm_f(const dsp::ParamSpec& spec, double value) {
  const double lo = spec.min, hi = spec.max, v = std::clamp(value, lo, hi);
  // Milliseconds with a positive minimum end here, so the square root below serves only ranges
  // starting at zero or lower. The test must match denorm_f's, or a knob would jump when grabbed.
  if ((is_unit(spec, "Hz") || is_unit(spec, "ms")) && lo > 0) return std::log(v / lo) / std::log(hi / lo);
  if (is_unit(spec, "ms")) return std::sqrt((v - lo) / (hi - lo));
  return (v - lo) / (hi - lo);
}

double denorm_f(const dsp::ParamSpec& spec, double position) {
  const double lo = spec.min, hi = spec.max, p = std::clamp(position, 0.0, 1.0);
  if ((is_unit(spec, "Hz") || is_unit(spec, "ms")) && lo > 0) return lo * std::pow(hi / lo, p);
  if (is_unit(spec, "ms")) return lo + p * p * (hi - lo);
  return lo + p * (hi - lo);
}

double norm_kavra(const dsp::ParamSpec& spec, double value) {
  const double lo = spec.min, hi = spec.max, v = std::clamp(value, lo, hi);
  if (is_unit(spec, "Hz") && lo > 0) return std::log(v / lo) / std::log(hi / lo);
  if (is_unit(spec, "ms")) return std::cbrt((v - lo) / (hi - lo));
  return (v - lo) / std::max(hi - lo, 1e-12);
}

Mapping knob_map(const dsp::ParamSpec& spec, double span, double fine_span) {
  return offset_mapping(
      [spec, span](double s, double, double dy) {
        return denorm_of(spec, norm_of(spec, s) - dy / span);
      },
      span / fine_span);
}

Mapping unum_map(double step, bool integral) {
  return offset_mapping(
      [step, integral](double s, double, double dy) {
        // One step takes 110 points, or 400 with Shift. With step 1, a start of 3 dragged up 60
        // points gives 3.55, which rounds to 4. No bounds are applied.
        const double v = s - (dy / 110) * step;
        return integral ? round_whole(v) : v;
      },
      110.0 / 400.0);
}

Mapping vertical_map(double span, double fine) {
  return offset_mapping([span](double s, double, double dy) { return s - dy / span; }, fine);
}

Mapping horizontal_map(double gain, double w, double fine) {
  return offset_mapping([gain, w](double s, double dx, double) { return s + gain * dx / w; }, fine);
}

Mapping env_handle_map(const dsp::ParamSpec& spec, double w) {
  const float lo = static_cast<float>(spec.min), hi = static_cast<float>(spec.max);
  const bool log_scale = (is_unit(spec, "Hz") || is_unit(spec, "s")) && lo > 0;
  const bool cube = is_unit(spec, "ms");
  return offset_mapping(
      [=](double s_d, double dx, double) -> double {
        const float s = static_cast<float>(s_d);
        float n;
        if (log_scale)
          n = std::log(std::max(s, lo) / lo) / std::log(hi / lo);
        else if (cube)
          n = std::cbrt(std::clamp((s - lo) / (hi - lo), 0.0f, 1.0f));
        else
          n = (s - lo) / (hi - lo);
        // The start is limited to 0..1 before the offset is added, so a start outside the range
        // responds at once instead of first using up the excess. On the cubic scale over 0..1000,
        // 125 sits at 0.5; a quarter of the width moves it to 0.75, about 422.
        const float m = std::clamp(std::clamp(n, 0.0f, 1.0f) + static_cast<float>(dx / w), 0.0f, 1.0f);
        if (log_scale) return lo * std::pow(hi / lo, m);
        if (cube) return lo + (hi - lo) * m * m * m;
        return lo + (hi - lo) * m;
      },
      0.2);
}

Mapping skn_map(const dsp::ParamSpec& spec) {
  return offset_mapping(
      [spec](double s, double, double dy) {
        return denorm_kavra(spec, std::clamp(norm_kavra(spec, s) - dy / 170, 0.0, 1.0));
      },
      170.0 / 900.0);
}

Mapping sf_filter_x_map(const dsp::ParamSpec& spec, double w) {
  return offset_mapping(
      [spec, w](double s, double dx, double) {
        return denorm_kavra(spec, std::clamp(norm_kavra(spec, s) + dx / w, 0.0, 1.0));
      },
      0.25);
}

Mapping sf_filter_y_map(const dsp::ParamSpec& spec, double h) {
  // This works in the value's own units: a full height changes it by 1, whatever the range.
  return offset_mapping([lo = spec.min, hi = spec.max, h](
                            double s, double, double dy) { return std::clamp(s - dy / h, lo, hi); },
                        0.25);
}

Mapping sf_modulation_map(double w) {
  return offset_mapping([w](double s, double dx, double) { return std::clamp(s + 2 * dx / w, -1.0, 1.0); },
                        1.0 / 6.0);
}

Mapping sf_controllers_map(double h) {
  return offset_mapping([h](double s, double, double dy) { return std::clamp(s - dy / h, 0.0, 1.0); }, 0.25);
}

Mapping sf_env_time_map(const dsp::ParamSpec& spec, double w, double k) {
  return offset_mapping(
      [lo = spec.min, hi = spec.max, w, k](double s, double dx, double) {
        // The scale is fixed at 0..10000; the spec's bounds apply only to the final value. 1250
        // sits at 0.5, and with k = 1 a quarter of w to the right gives 0.75, or 4218.75.
        const double root = std::cbrt(static_cast<float>(s / 10000));
        const double n = std::clamp(static_cast<double>(static_cast<float>(root)) + (dx / w) * k, 0.0, 1.0);
        return std::clamp(10000 * n * n * n, lo, hi);
      },
      0.25);
}

Mapping sf_env_level_map(double h) { return sf_controllers_map(h); }

Mapping sf_mixer_map(double w) {
  return offset_mapping([w](double s, double dx, double) { return std::clamp(s + dx / w, 0.0, 1.0); }, 0.25);
}

Mapping sf_seq_value_map(const dsp::ParamSpec& spec, double w) {
  return offset_mapping(
      [lo = spec.min, hi = spec.max, w](double s, double dx, double) {
        return std::clamp(s + (dx / w) * (hi - lo), lo, hi);
      },
      0.25);
}

Mapping sf_seq_step_map(double h, double lower_bound) {
  return offset_mapping(
      [h, lower_bound](double s, double, double dy) {
        const double r = round_whole(s - 24 * dy / h);
        // A start already below the lower bound becomes the limit itself, so grabbing the handle
        // does not push it up. Taking min and max against 24 keeps clamp's limits in order even
        // when bound and start both exceed 24.
        const double a = std::min(lower_bound, s);
        return std::clamp(r, std::min(a, 24.0), std::max(a, 24.0));
      },
      1.0 / 3.0);
}

Mapping freq_axis_map(const kit::FreqAxis& axis) {
  return offset_mapping(
      [axis](double s, double dx, double) {
        return axis.freq_at(axis.x_of(std::max(s, 1.0)) + static_cast<float>(dx));
      },
      1.0);
}

Mapping exp_vertical_map() {
  return offset_mapping([](double s, double, double dy) { return s * std::exp(-0.012 * dy); }, 1.0);
}

Mapping comp_range_map(double top, double bottom, double height) {
  return offset_mapping([=](double s, double, double dy) { return s - dy * (top - bottom) / height; }, 0.25);
}

Mapping comp_x_map(double w) { return horizontal_map(1, w, 0.25); }
Mapping comp_x_neg_map(double w) { return horizontal_map(-2, w, 1.0); }

Mapping comp_ratio_map(double R, double k) {
  return offset_mapping(
      [R, k](double s, double, double dy) {
        // The handle moves linearly in R / ratio, not in the ratio. With R = 60 and k = 1, a ratio
        // of 2 sits at 30; 10 points down gives 20, a ratio of 3. For positive R, limiting the
        // quotient to R / 20..R holds the ratio to 1..20.
        return R / std::clamp(R / std::max(s, 1.0) - dy / k, R / 20, R);
      },
      1.0);
}

Mapping clipper_map(double curve_height, double k) {
  return offset_mapping(
      [curve_height, k](double s, double, double dy) {
        // The drag acts on linear amplitude, not decibels: from 0 dB, a change of -0.5 gives about
        // -6 dB. The floor of 0.063 keeps the logarithm's argument positive and stops the value
        // near -24 dB.
        const double a = std::pow(10.0, s / 20) - (dy / curve_height) * k;
        return 20 * std::log10(std::max(a, 0.063));
      },
      0.25);
}

Mapping sknob_map(double lo, double hi, Curve curve, double span) {
  const auto map = [lo, hi, curve](double s, double dy, double p) {
    const double c = std::clamp(s, lo, hi);
    const double lin = (c - lo) / std::max(hi - lo, 1e-12);
    // Log divides by lo, so it needs lo above zero. With Square over 0..100, a start of 25 sits at
    // 0.5, and a quarter span upward gives 0.75, or 56.25.
    const double n = curve == Curve::Log      ? std::log(c / lo) / std::log(hi / lo)
                     : curve == Curve::Square ? std::sqrt(lin)
                                              : lin;
    const double m = std::clamp(n - dy / p, 0.0, 1.0);
    if (curve == Curve::Log) return lo * std::pow(hi / lo, m);
    if (curve == Curve::Square) return lo + m * m * (hi - lo);
    return lo + m * (hi - lo);
  };
  // Shift changes the span itself (to 1000 points) whatever the caller's span.
  return [map, span](double s, ImVec2 press, ImVec2 now, bool fine) {
    return map(s, static_cast<double>(now.y - press.y), fine ? 1000.0 : span);
  };
}

Mapping list_map(std::span<const double> entries, double per_entry) {
  return offset_mapping(
      [list = std::vector<double>(entries.begin(), entries.end()), per_entry](double s, double, double dy) {
        size_t nearest = 0;
        // The strict comparison gives ties to the earlier entry. With 1, 2, 4, 8 and a start of 3,
        // index 1 wins; dragging up by two entries then reaches index 3, the value 8.
        for (size_t i = 1; i < list.size(); ++i)
          if (std::fabs(list[i] - s) < std::fabs(list[nearest] - s)) nearest = i;
        const double moved = round_whole(static_cast<double>(nearest) - dy / per_entry);
        const double last = static_cast<double>(list.size()) - 1;
        return list[static_cast<size_t>(std::clamp(moved, 0.0, last))];
      },
      per_entry / 60.0);
}

Mapping tn_mic_map(const dsp::ParamSpec& spec) {
  return offset_mapping(
      [lo = spec.min, hi = spec.max](double s, double, double dy) {
        return std::clamp(s - (dy / 190) * (hi - lo), lo, hi);
      },
      0.19);
}

Mapping tn_knob_map(const dsp::ParamSpec& spec, std::string_view field) {
  enum class Round { None, Tune, Whole } rounding = Round::None;
  if (field == "tune_st")
    rounding = Round::Tune;
  else if (field == "cents" || field == "choke")
    rounding = Round::Whole;
  return [spec, rounding](double s, ImVec2 press, ImVec2 now, bool fine) {
    const double dy = static_cast<double>(now.y - press.y) * (fine ? 0.19 : 1.0);
    const double v = denorm_f(spec, norm_f(spec, s) - dy / 190);
    // Shift refines the rounding as well as the travel: 2.34 becomes 2.3 with it and 2 without.
    if (rounding == Round::Tune) return fine ? round_whole(v * 10) / 10 : round_whole(v);
    if (rounding == Round::Whole) return round_whole(v);
    return v;
  };
}

Mapping tn_eq_map(const kit::FreqAxis& axis, double G, double graph_height, double gain_lo, double gain_hi,
                  double freq_lo, double freq_hi) {
  return offset_mapping(
      [=](double s, double dx, double dy) {
        // Unpacks the pair: 440044 is frequency 440 and gain 44 - 50 = -6. This works only while
        // the frequency is whole and the gain is at least -50 and below 950.
        const double freq = std::floor(s / 1000);
        const double gain = (s - freq * 1000) - 50;
        const double gain2 = std::clamp(gain - dy * G / (graph_height / 2 - 6), gain_lo, gain_hi);
        const double moved = axis.freq_at(axis.x_of(freq) + static_cast<float>(dx));
        // The packing needs this rounding: a fractional frequency times 1000 would spill into the
        // gain.
        const double freq2 = round_whole(std::clamp(moved, freq_lo, freq_hi));
        return freq2 * 1000 + gain2 + 50;
      },
      0.25);
}

Mapping tn_start_map(double width, double k) {
  return offset_mapping(
      [width, k](double s, double dx, double) { return std::clamp(s + (dx / width) * k * 1000, 0.0, 500.0); },
      1.0);
}

}  // namespace plenvor::panels::param
