#include "dsp/tovrin/rig/tovrin.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "held/held_samples.h"
#include "dsp/lanes.h"
#include "dsp/tovrin/cab/cab.h"
#include "dsp/tovrin/voicing.h"
#include "dsp/value_range.h"

namespace plenvor::tovrin::rig {
namespace {

// The larger magnitude of both sides, four frames at a time: a maximum is exact, so taking it in
// lanes gives what one running maximum gives (a NaN is passed over either way).
float input_peak(std::span<const float> left, std::span<const float> right) {
  const size_t n = left.size();
  dsp::Lanes lanes{};
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const dsp::Lanes l = dsp::abs_lanes(dsp::load_lanes(&left[i])), r = dsp::abs_lanes(dsp::load_lanes(&right[i]));
    lanes = lanes < l ? l : lanes;
    lanes = lanes < r ? r : lanes;
  }
  float peak = std::max({lanes[0], lanes[1], lanes[2], lanes[3]});
  for (; i < n; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
  return peak;
}

// The ranges a rig's amp values play within (the record keeps them as written). The gain and the
// tight corner reach as far as the amp's own knobs can take them (whatever lies beyond plays the
// same); the others bound what would otherwise make a gain, a filter or the supply sag run
// without limit. (The cabinet curve is bounded where its filter is designed.)
constexpr dsp::ValueRange RIG_GAIN_DB{-36.0, 104.0, 0.0};
constexpr dsp::ValueRange RIG_TIGHT_HZ{0.0, 1500.0, 0.0};
constexpr dsp::ValueRange RIG_PUSH_DB{-24.0, 24.0, 0.0};
constexpr dsp::ValueRange RIG_SAG{0.0, 4.0, 0.0};
constexpr dsp::ValueRange RIG_LOW_CLEAN{0.0, 1.0, 0.0};
constexpr dsp::ValueRange RIG_LEVEL_DB{-96.0, 36.0, 0.0};

constexpr size_t PARAM_COUNT = std::size(TOVRIN_PARAMS);

float db_gain(float db) { return std::pow(10.0f, db / 20.0f); }

// Calls f on each of the 13 values of two knob records, pairwise.
template <class F>
void each_knob(Knobs& a, const Knobs& b, F f) {
  f(a.input, b.input), f(a.gain_db, b.gain_db), f(a.tight_hz, b.tight_hz), f(a.push_db, b.push_db);
  f(a.sag, b.sag), f(a.low_clean, b.low_clean), f(a.bass, b.bass), f(a.mid, b.mid);
  f(a.treble, b.treble), f(a.presence, b.presence), f(a.cab, b.cab), f(a.level, b.level);
  f(a.drive, b.drive);
}

// Whether a new rig can play on the running state: the same cabinet, voicing, instrument and
// networks (the amp values reach the sound through the knobs and their smoothing).
bool same_sound_path(const Rig& a, const Rig& b) {
  return a.cab_db == b.cab_db && a.voicing == b.voicing && a.instrument == b.instrument &&
         a.learned == b.learned && a.nam == b.nam;
}

}  // namespace

std::unique_ptr<Prepared> prepared(Rig rig, float rate) {
  auto p = std::make_unique<Prepared>();
  const auto taps = cab::min_phase(rig.cab_db, cab::fir_taps(rig.instrument, rate), rate);
  for (Cabinet& c : p->cabs) c = Cabinet::make(taps);
  p->learned = LearnedRt::make(rig, rate);
  if (rig.target) p->target = target_get(*rig.target);
  p->rig = std::make_unique<Rig>(std::move(rig));
  return p;
}

Goal retarget(const Rig& rig, const dsp::LastValues<PARAM_COUNT>& params) {
  const bool capture = rig.nam || (rig.learned && rig.learned->solo);
  const float tight = params[P_TIGHT];
  // With a capture the knob only tightens (1x to 16x); otherwise 0.35x to 2.83x.
  const float k = capture ? std::exp2(std::max(tight, 0.0f) * 4.0f) : std::exp2(tight * 1.5f);
  // The rig's own values as written, each played within its range.
  auto ranged = [](double v, const dsp::ValueRange& r) { return static_cast<float>(dsp::in_range(v, r)); };
  const float g = params[P_GAIN] + ranged(rig.gain_db, RIG_GAIN_DB);
  Goal goal;
  Knobs& kn = goal.knobs;
  kn.input = db_gain(params[P_INPUT]);
  kn.gain_db = std::clamp(g, -12.0f, 80.0f);
  kn.tight_hz = std::clamp(k * ranged(rig.tight_hz, RIG_TIGHT_HZ), 15.0f, 500.0f);
  kn.push_db = ranged(rig.push_db, RIG_PUSH_DB);
  kn.sag = ranged(rig.sag, RIG_SAG);
  kn.low_clean = ranged(rig.low_clean, RIG_LOW_CLEAN);
  kn.bass = params[P_BASS];
  kn.mid = params[P_MID];
  kn.treble = params[P_TREBLE];
  kn.presence = params[P_PRESENCE];
  kn.cab = std::clamp(params[P_CAB_BLEND], 0.0f, 1.0f);
  kn.level = db_gain(params[P_LEVEL] + ranged(rig.level_db, RIG_LEVEL_DB));
  kn.drive = db_gain(std::min(std::max(g, -24.0f), 36.0f));
  goal.ab = params[P_AB] > 0.5f ? 1.0f : 0.0f;
  return goal;
}

Tovrin::Tovrin()
    : chans_{Chan(48000.0f), Chan(48000.0f)},
      rig_(std::make_unique<Rig>(starter(Instrument::guitar, "crunch"))),
      voicing_(&voicing_of(*rig_)) {
  retarget_goal();
  smoothed_ = goal_.knobs;
}

void Tovrin::prepare(float sample_rate, uint32_t) {
  const float old = sample_rate_;
  sample_rate_ = sample_rate;
  traces_.prepare(sample_rate);
  if (sample_rate != old) {
    chans_[0] = Chan(sample_rate);
    chans_[1] = Chan(sample_rate);
  }
  // A rig still waiting is rebuilt for this rate and installed at once.
  Rig rig = pending_ ? std::move(*pending_->rig) : *rig_;
  pending_.reset();
  const auto p = prepared(std::move(rig), sample_rate);
  latency_.store(p->learned ? p->learned->latency() : 0, std::memory_order_relaxed);
  install_at_once(*p);
  fresh_ = true;
}

void Tovrin::set_params(const dsp::ParamMap& map) {
  const dsp::ParamValues v(map, TOVRIN_PARAMS);
  for (size_t i = 0; i < PARAM_COUNT; ++i) {
    const dsp::ParamSpec& s = TOVRIN_PARAMS[i];
    params_.set(static_cast<uint32_t>(i), v.held(i, static_cast<float>(s.min), static_cast<float>(s.max)));
  }
  retarget_goal();
}

bool Tovrin::set_param_real(uint32_t index, double value) {
  if (index >= PARAM_COUNT) return true;
  const dsp::ParamSpec& s = TOVRIN_PARAMS[index];
  const auto x = static_cast<float>(value);
  const float lo = static_cast<float>(s.min), hi = static_cast<float>(s.max);
  params_.set(index, x > lo ? (x < hi ? x : hi) : lo);
  retarget_goal();
  return true;
}

void Tovrin::set_state(std::optional<std::string_view> text) {
  retired_.reset();
  const bool unchanged = state_text_ ? (text && *text == *state_text_) : !text;
  if (unchanged) {
    if (!target_ && rig_->target) target_ = target_get(*rig_->target);
    return;
  }
  state_text_ = text ? std::optional<std::string>(*text) : std::nullopt;
  std::optional<Rig> parsed = parse_rig(text);
  Rig rig = parsed ? std::move(*parsed) : starter(Instrument::guitar, "crunch");
  if (!pending_ && same_sound_path(rig, *rig_)) {
    target_ = rig.target ? target_get(*rig.target) : nullptr;
    *rig_ = std::move(rig);
    retarget_goal();
    return;
  }
  pending_ = prepared(std::move(rig), sample_rate_);
  latency_.store(pending_->learned ? pending_->learned->latency() : 0, std::memory_order_relaxed);
  // Nothing has played yet: the rig goes in now rather than after a fade from one never heard.
  if (fresh_) {
    install_at_once(*pending_);
    pending_.reset();
  }
}

// [main-thread, nothing playing] Installs with no fade, the knobs at their goals from the first
// frame.
void Tovrin::install_at_once(Prepared& p) {
  install(p);
  fade_ = 1.0f;
  snap_ = true;
}

// [audio-thread] Swaps the prepared rig in; the record leaves holding the old rig, cabinets and
// target.
void Tovrin::install(Prepared& p) {
  rig_.swap(p.rig);
  voicing_ = &voicing_of(*rig_);
  for (size_t side = 0; side < 2; ++side) {
    std::swap(chans_[side].fir(), p.cabs[side]);
    chans_[side].clear(true);
  }
  target_.swap(p.target);
  // The old runtime leaves with the record, to be released off the audio thread.
  learned_.swap(p.learned);
  if (learned_) learned_->clear(true);
  retarget_goal();
  smoothed_ = goal_.knobs;
  target_pos_ = 0;
}

void Tovrin::smooth(size_t n) {
  if (snap_) {
    smoothed_ = goal_.knobs;
    snap_ = false;
    return;
  }
  if (smoothed_ == goal_.knobs) return;
  const float a = 1.0f - std::exp(-static_cast<float>(n) / (0.025f * sample_rate_));
  each_knob(smoothed_, goal_.knobs, [a](float& v, float goal) {
    v += (goal - v) * a;
    if (std::fabs(v - goal) < (std::fabs(goal) + 1.0f) * 0.00001f) v = goal;
  });
}

// The network runtime's channels at their own rate: straight through at the host rate, else one
// bridge per side handing the channel its network-rate samples in runs.
void Tovrin::play_network(std::span<float> left, std::span<float> right, bool mono, const Knobs& before) {
  const Instrument instrument = rig_->instrument;
  LearnedRt& rt = *learned_;
  const Voicing& voicing = *voicing_;
  if (!mono && rt.bridges.empty()) {
    // Both sides at the host rate: side by side, as the parametric channels play.
    for (Chan& ch : rt.chans) {
      ch.configure(smoothed_, voicing, instrument);
      ch.reset_drive_peak();
    }
    Chan::run_pair(rt.chans[0], rt.chans[1], left, right, before, smoothed_, voicing);
    for (Chan& ch : rt.chans) ch.flush_tiny();
    return;
  }
  for (int side = 0; side < (mono ? 1 : 2); ++side) {
    Chan& ch = rt.chans[side];
    ch.configure(smoothed_, voicing, instrument);
    ch.reset_drive_peak();
    const std::span<float> io = side == 0 ? left : right;
    if (rt.bridges.empty()) {
      ch.run(io, before, smoothed_, voicing);
    } else {
      rt.bridges[side].process_run(
          io, [&](std::span<float> steps) { ch.run(steps, smoothed_, smoothed_, voicing); });
    }
    ch.flush_tiny();
  }
}

void Tovrin::play_sides(std::span<float> left, std::span<float> right, bool mono, const Knobs& before) {
  if (learned_) {
    play_network(left, right, mono, before);
    return;
  }
  const Instrument instrument = rig_->instrument;
  for (int side = 0; side < (mono ? 1 : 2); ++side) {
    chans_[side].configure(smoothed_, *voicing_, instrument);
    chans_[side].reset_drive_peak();
  }
  if (mono)
    chans_[0].run(left, before, smoothed_, *voicing_);
  else
    Chan::run_pair(chans_[0], chans_[1], left, right, before, smoothed_, *voicing_);
  for (int side = 0; side < (mono ? 1 : 2); ++side) chans_[side].flush_tiny();
}

// The switch fade, one step a sample: down while a rig waits to be installed, up otherwise.
void Tovrin::apply_fade(std::span<float> left, std::span<float> right, bool mono) {
  const bool down = pending_ != nullptr;
  if (!down && fade_ >= 1.0f) return;
  const float step = (down ? -1.0f : 1.0f) / (0.006f * sample_rate_);
  float fade = fade_;
  for (size_t i = 0; i < left.size(); ++i) {
    fade = std::clamp(fade + step, 0.0f, 1.0f);
    left[i] *= fade;
    if (!mono) right[i] *= fade;
  }
  fade_ = fade;
}

void Tovrin::follow_loudness(std::span<const float> left, std::span<const float> right) {
  const size_t n = left.size();
  // Four sums in turn, so each addition need not wait for the one before.
  double sums[4] = {};
  size_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (size_t j = 0; j < 4; ++j) {
      const float mid = (left[i + j] + right[i + j]) * 0.5f;
      sums[j] += static_cast<double>(mid) * mid;
    }
  double sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);
  for (; i < n; ++i) {
    const float mid = (left[i] + right[i]) * 0.5f;
    sum += static_cast<double>(mid) * mid;
  }
  const auto m = static_cast<float>(sum / static_cast<double>(n));
  if (m <= 1e-7f) return;
  out_ms_ = out_ms_ <= 0.0f
                ? m
                : out_ms_ + (m - out_ms_) * (1.0f - std::exp(-static_cast<float>(n) / (1.5f * sample_rate_)));
}

// The target section mixed in at matched loudness, looping with faded ends.
void Tovrin::mix_target(std::span<float> left, std::span<float> right) {
  if (goal_.ab <= 0.0f && ab_mix_ <= 0.0f) return;
  if (!target_ || target_->samples.empty()) {
    ab_mix_ = 0.0f;
    return;
  }
  const std::vector<float>& samples = target_->samples;
  const size_t len = samples.size();
  const float step = std::clamp(goal_.ab - ab_mix_, -1.0f, 1.0f) / (0.02f * sample_rate_);
  const float r = out_ms_ > 0.0f ? std::sqrt(out_ms_) : 0.1f;
  const float gain = std::clamp(r / target_->rms, 0.05f, 8.0f);
  const size_t edge = std::max<size_t>(std::min(static_cast<size_t>(0.02f * sample_rate_), len / 4), 1);
  for (size_t i = 0; i < left.size(); ++i) {
    ab_mix_ = std::clamp(ab_mix_ + step, 0.0f, 1.0f);
    const size_t p = target_pos_;
    const float ends = std::min(static_cast<float>(std::min(p, len - 1 - p)) / static_cast<float>(edge), 1.0f);
    const float t = std::clamp(ends * gain * samples[p], -1.0f, 1.0f);
    left[i] = (1.0f - ab_mix_) * left[i] + ab_mix_ * t;
    right[i] = (1.0f - ab_mix_) * right[i] + ab_mix_ * t;
    target_pos_ = p + 1 == len ? 0 : p + 1;
  }
  traces_.set_meter(METER_TARGET_POS, static_cast<float>(target_pos_) / static_cast<float>(len));
}

void Tovrin::publish(std::span<const float> left, std::span<const float> right, float input_peak) {
  if (!traces_.reading()) return;
  constexpr size_t CHUNK = 256;
  float mid[CHUNK];
  float peak = 0.0f;
  for (size_t at = 0; at < left.size(); at += CHUNK) {
    const size_t m = std::min(CHUNK, left.size() - at);
    for (size_t i = 0; i < m; ++i) {
      mid[i] = (left[at + i] + right[at + i]) * 0.5f;
      peak = std::max(peak, std::fabs(mid[i]));
    }
    traces_.push_audio_block(0, std::span<const float>(mid, m));
  }
  traces_.set_meter(METER_INPUT, input_peak);
  const Chan& metered = learned_ ? learned_->chans[0] : chans_[0];
  traces_.set_meter(METER_DRIVE, metered.drive_peak());
  traces_.set_meter(METER_OUTPUT, peak);
  traces_.set_meter(METER_SAG_DB, -20.0f * std::log10(std::max(metered.sag_gain(), 0.000001f)));
  traces_.set_meter(METER_AB, ab_mix_);
}

void Tovrin::process(std::span<float> left_in, std::span<float> right_in, const dsp::ProcessCtx& ctx) {
  const size_t n = std::min(left_in.size(), right_in.size());
  if (n == 0) return;
  const std::span<float> left = left_in.first(n), right = right_in.first(n);
  fresh_ = false;
  // More than a second of identical sides plays one channel and copies it.
  const bool same = std::equal(left.begin(), left.end(), right.begin());
  mono_run_ = same ? mono_run_ + n : 0;
  const bool mono = same && static_cast<double>(mono_run_) > static_cast<double>(sample_rate_);
  if (!mono && was_mono_) {
    chans_[1].copy_state(chans_[0]);
    if (learned_) {
      learned_->chans[1].copy_state(learned_->chans[0]);
      if (!learned_->bridges.empty()) learned_->bridges[1].copy_state(learned_->bridges[0]);
    }
  }
  was_mono_ = mono;

  // A block that snaps to the goal plays it from its first frame: no ramp from values that were
  // never heard.
  const Knobs before = snap_ ? goal_.knobs : smoothed_;
  smooth(n);
  const float peak = input_peak(left, right);
  play_sides(left, right, mono, before);
  apply_fade(left, right, mono);
  if (mono) std::copy(left.begin(), left.end(), right.begin());
  // Whatever a network produces, the host hears finite samples within the ceiling; a block that
  // was not finite starts the channels again from their settled state, as a reset does.
  const bool finite_left = held::hold_samples(left.data(), n, held::OUTPUT_LIMIT);
  if (!(held::hold_samples(right.data(), n, held::OUTPUT_LIMIT) && finite_left)) clear_channels();

  // The retired record is always empty here (set_state releases it before it can queue
  // another), so the audio thread never frees one.
  if (pending_ && fade_ <= 0.0f && !retired_) {
    install(*pending_);
    retired_ = std::move(pending_);
  }
  if (ctx.playing && !was_playing_) target_pos_ = 0;
  was_playing_ = ctx.playing;
  follow_loudness(left, right);
  mix_target(left, right);
  publish(left, right, peak);
}

void Tovrin::clear_channels() {
  for (Chan& c : chans_) c.clear(false);
  if (learned_) learned_->clear(false);
}

void Tovrin::reset() {
  clear_channels();
  target_pos_ = 0;
  mono_run_ = 0;
}

}  // namespace plenvor::tovrin::rig
