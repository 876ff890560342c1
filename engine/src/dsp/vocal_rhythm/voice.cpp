/*
 * Shifts a voice by translating the shifter's settings into those of an embedded tune, which works
 * on the audio in place, and then shapes the result. Parameter changes refill the tune's entries
 * or move the targets of three smoothed gains. Processing first copies the dry input into a ring
 * buffer, then runs the tune, then applies saturation, mix and trim in short runs when they have
 * an effect. The dry read lies latency_ samples back, so that value is read again whenever the
 * tune receives settings. Preparing sizes the ring and ends with a reset.
 */
#include "dsp/vocal_rhythm/voice.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "dsp/approx.h"
#include "dsp/flush.h"
#include "dsp/lanes.h"
#include "dsp/level.h"
#include "dsp/run_math.h"
#include "dsp/tune/tune_params.h"
#include "dsp/vocal_rhythm/voice_params.h"

namespace plenvor::dsp::vocal_rhythm::voice {
namespace {

constexpr float DRIVE_ON = 1e-4f;  // dB: below this the saturation is off
constexpr float LN2 = 0.69314718f;

// NaN fails the first comparison and comes out as lo: a NaN drive becomes 0, which is off.
float held(float x, float lo, float hi) { return x >= lo ? (x <= hi ? x : hi) : lo; }

// The names the tune is handed, in the order of the entries below; every other name of the tune
// takes its default there.
enum Inner : size_t {
  HARD_TUNE,
  VOICE,
  KEY,
  SCALE,
  FOLLOW,
  PKEY,
  PSCALE,
  SPEED,
  HUMANIZE,
  VIBRATO,
  AMOUNT,
  TOLERANCE,
  TRANSPOSE,
  DETUNE,
  FORMANT,
  MIX,
  MODE,
  NOTE_C,
  // NOTE_C is 17, so twelve note switches bring the count to 29, the array size the class
  // declares.
  INNER_COUNT = NOTE_C + 12
};
constexpr std::array<std::string_view, INNER_COUNT> INNER_NAMES = {
    "hard_tune", "voice",   "key",     "scale",     "follow_project", "_pkey",  "_pscale", "speed_ms",
    "humanize",  "vibrato", "amount",  "tolerance", "transpose",      "detune", "formant", "mix",
    "mode",      "note_c",  "note_cs", "note_d",    "note_ds",        "note_e", "note_f",  "note_fs",
    "note_g",    "note_gs", "note_a",  "note_as",   "note_b"};

// Each entry's position in the tune's list; the project's key and scale are not in it.
constexpr size_t NOT_LISTED = SIZE_MAX;
// Resolves names at compile time, so single changes reach the tune by position. A name without a
// match keeps NOT_LISTED.
consteval std::array<size_t, INNER_COUNT> tune_positions() {
  std::array<size_t, INNER_COUNT> at{};
  for (size_t i = 0; i < INNER_COUNT; ++i) {
    at[i] = NOT_LISTED;
    for (size_t k = 0; k < tune::TUNE_PARAM_COUNT; ++k)
      if (tune::TUNE_PARAMS[k].name == INNER_NAMES[i]) at[i] = k;
  }
  return at;
}
constexpr std::array<size_t, INNER_COUNT> TUNE_POSITION = tune_positions();
static_assert(TUNE_POSITION[PKEY] == NOT_LISTED && TUNE_POSITION[NOTE_C + 11] != NOT_LISTED);

}  // namespace

void tanh_antialiased(const float* x, float previous, float* out, size_t n) {
  // L(u) = log(1 + e^(-2|u|)), so that log cosh u = |u| + L(u) - ln 2; the quotient takes |x| - |xp|
  // and L(x) - L(xp) apart, so that large levels do not cancel away its precision.
  float shifted[VOICE_RUN + 4], l[VOICE_RUN + 8];
  // With the previous sample in front, shifted[i] precedes shifted[i + 1], so one table of L
  // serves both ends of the difference.
  shifted[0] = previous;
  std::copy(x, x + n, shifted + 1);
  const size_t m = whole_lanes(n + 1);
  for (size_t i = n + 1; i < m; ++i) shifted[i] = 0.0f;
  for (size_t i = 0; i < m; i += 4) {
    const Lanes a = abs_lanes(load_lanes(shifted + i));
    // 2.8853901 is 2 / ln 2, which turns a base-2 exponential into a natural one; LN2 later undoes
    // the base-2 logarithm likewise.
    store_lanes(l + i, 1.0f + exp2_lanes(a * -2.8853901f));  // 1 + e^(-2|u|)
  }
  log2_run({l, m});
  for (size_t i = 0; i < whole_lanes(n); i += 4) {
    const Lanes xs = load_lanes(shifted + i + 1), xp = load_lanes(shifted + i);
    const Lanes dx = xs - xp;
    // From 0 to 1 this gives 1 + (0.1269 - 0.6931) = 0.4338, the mean of tanh over the step, where
    // tanh(1) is 0.7616.
    const Lanes quotient =
        ((abs_lanes(xs) - abs_lanes(xp)) + LN2 * (load_lanes(l + i + 1) - load_lanes(l + i))) / dx;
    const Lanes mid = tanh_lanes(0.5f * (xs + xp));
    // Equal neighbours make the quotient 0 / 0; the lane select discards it for the midpoint.
    store_lanes(out + i, abs_lanes(dx) < 1e-4f ? mid : quotient);
  }
}

Voice::Voice() {
  for (size_t i = 0; i < INNER_COUNT; ++i) entries_[i] = {INNER_NAMES[i], 0.0};
  dry_l_.assign(8192, 0.0f);
  dry_r_.assign(8192, 0.0f);
  dry_mask_ = 8191;
  drive_.value = 0.0f;
  mix_.value = gain_.value = 1.0f;
  set_params({});
  // The first settings handed over are taken at once, as after a reset, not glided to from these.
  for (Smoothed* s : {&drive_, &mix_, &gain_}) s->unstart();
}

void Voice::set_params(const ParamMap& params) {
  values_.read(params);
  // Without _pkey the previous project key and scale stay in force; _pkey without _pscale puts the
  // scale back to 2.
  if (const auto k = params.find(std::string_view("_pkey")); k != params.end()) {
    project_key_ = k->second;
    const auto s = params.find(std::string_view("_pscale"));
    project_scale_ = s != params.end() ? s->second : 2.0;
  }
  fill_entries(entries_);
  inner_.fill(entries_);
  // Single changes are written through these pointers, so they are taken again after the map is
  // filled. The names must be in it by then, as the result of find is used directly.
  for (size_t i = 0; i < INNER_COUNT; ++i) inner_slots_[i] = &inner_.map.find(INNER_NAMES[i])->second;
  tune_.set_params(inner_.map);
  latency_ = tune_.latency();
  set_gains();
}

bool Voice::set_param_real(uint32_t index, double value) {
  if (!values_.set(index, value)) return false;
  if (index == VOICE_DRIVE || index == VOICE_MIX || index == VOICE_OUTPUT) {
    set_gains();
    return true;
  }
  // Only the tune's entries that moved are handed over; the tune takes the whole map when it
  // declines one.
  std::array<ParamEntry, INNER_COUNT> next = entries_;
  // With quantize on, pitch going from 0 to 3 moves transpose to 3 and detune to -300; with
  // quantize and robot off, transpose alone moves.
  fill_entries(next);
  bool declined = false;
  for (size_t i = 0; i < INNER_COUNT; ++i) {
    const double v = next[i].second;
    if (v == entries_[i].second) continue;
    entries_[i].second = v;
    *inner_slots_[i] = v;
    declined |= TUNE_POSITION[i] == NOT_LISTED || !tune_.set_param_real(uint32_t(TUNE_POSITION[i]), v);
  }
  // The map already holds the new values, written through the slots, so the full handover agrees
  // with entries_.
  if (declined) tune_.set_params(inner_.map);
  latency_ = tune_.latency();
  return true;
}

void Voice::set_gains() {
  const LastValues<VOICE_PARAM_COUNT>& v = values_;
  drive_.set(held(v[VOICE_DRIVE], 0.0f, 36.0f));
  mix_.set(held(v[VOICE_MIX], 0.0f, 1.0f));
  gain_.set(db_to_linear(v[VOICE_OUTPUT]));
}

void Voice::fill_entries(std::array<ParamEntry, INNER_COUNT>& e) const {
  const LastValues<VOICE_PARAM_COUNT>& v = values_;
  const float pitch = held(v[VOICE_PITCH], -12.0f, 12.0f);
  const bool quantize = v.on(VOICE_QUANTIZE), robot = v.on(VOICE_ROBOT);
  e[PKEY].second = project_key_;
  e[PSCALE].second = project_scale_;
  e[VOICE].second = v[VOICE_VOICE];
  e[MODE].second = v[VOICE_MODE];
  e[TRANSPOSE].second = pitch;
  e[FORMANT].second = held(v[VOICE_FORMANT], -12.0f, 12.0f);
  // The tune stays fully wet, because post mixes in the dry voice itself.
  e[MIX].second = 1.0;
  e[TOLERANCE].second = 0.0;
  e[HUMANIZE].second = 0.0;
  // The tune measures notes against a grid moved by -pitch: its targets lie near the shifted voice.
  const bool correcting = robot || quantize;
  // At pitch 3 the detune is -300, 100 per semitone: a note corrected to the lowered grid lands on
  // the key once it is transposed up by 3.
  e[DETUNE].second = correcting ? -100.0 * pitch : 0.0;
  e[AMOUNT].second = correcting ? 1.0 : 0.0;
  e[FOLLOW].second = v[VOICE_FOLLOW];
  e[KEY].second = v[VOICE_KEY];
  e[SCALE].second = held(v[VOICE_SCALE], 0.0f, 12.0f);
  // This has to follow the general assignments, since it overrides follow and scale. With
  // robot_note 9, the switch at NOTE_C + 9, note_a, is the one left on.
  if (robot) {
    e[HARD_TUNE].second = 1.0;
    e[SPEED].second = 0.0;
    e[VIBRATO].second = 0.0;
    e[FOLLOW].second = 0.0;
    e[SCALE].second = double(tune::CUSTOM);
    const int note = v.choice(VOICE_ROBOT_NOTE, 0, 11);
    for (int c = 0; c < 12; ++c) e[NOTE_C + c].second = c == note ? 1.0 : 0.0;
  } else {
    // The note switches are not written here and keep their last values.
    e[HARD_TUNE].second = 0.0;
    e[SPEED].second = quantize ? 12.0 : 0.0;
    e[VIBRATO].second = 1.0;
  }
}

void Voice::prepare(float sample_rate, uint32_t max_block) {
  sample_rate_ = sample_rate;
  tune_.prepare(sample_rate, max_block);
  tune_.set_params(inner_.map);
  latency_ = tune_.latency();
  const size_t look_ahead = size_t(0.025f * sample_rate);
  const size_t length = std::max<size_t>(4096, std::bit_ceil(look_ahead + max_block));
  dry_l_.assign(length, 0.0f);
  dry_r_.assign(length, 0.0f);
  dry_mask_ = length - 1;
  // A chunk plus the look-ahead must fit the ring, or new input overwrites dry samples still to be
  // read. At 48 kHz with blocks of 512, the length is 4096 and the chunk 4096 - 1200 = 2896.
  chunk_ = length - look_ahead;
  const float coef = 1.0f - std::exp(-1.0f / std::fmax(0.02f * sample_rate, 1.0f));
  for (Smoothed* s : {&drive_, &mix_, &gain_}) s->coef = coef;
  reset();
}

void Voice::reset() {
  tune_.reset();
  std::fill(dry_l_.begin(), dry_l_.end(), 0.0f);
  std::fill(dry_r_.begin(), dry_r_.end(), 0.0f);
  write_ = 0;
  memory_[0] = memory_[1] = 0.0f;
  for (Smoothed* s : {&drive_, &mix_, &gain_}) s->jump();
}

// The post stage over one run: saturation, the mix against the delayed dry voice, the trim.
void Voice::post(float* left, float* right, size_t n, size_t first) {
  float drive[RUN + 4], mix[RUN], gain[RUN], g[RUN + 4], norm[RUN + 4], x[RUN + 4], shaped[RUN + 4];
  drive_.ramp(drive, n);
  mix_.ramp(mix, n);
  gain_.ramp(gain, n);
  bool driven = false;
  for (size_t i = 0; i < n; ++i) driven |= drive[i] > DRIVE_ON;
  const size_t whole = whole_lanes(n);
  if (driven) {
    pad_lanes(drive, n);
    db_to_linear_run(drive, g, whole);
    for (size_t i = 0; i < whole; ++i) norm[i] = 0.25f * g[i];
    tanh_run({norm, whole});
    // Makes an input of 0.25 come out at 0.25 whatever the drive: at 12 dB, g is 3.98, tanh(0.995)
    // is 0.76 and norm is 0.329.
    for (size_t i = 0; i < whole; ++i) norm[i] = 0.25f / norm[i];
  }
  float* channels[2] = {left, right};
  const std::vector<float>* dry[2] = {&dry_l_, &dry_r_};
  for (size_t c = 0; c < 2; ++c) {
    float* y = channels[c];
    if (driven) {
      for (size_t i = 0; i < n; ++i) x[i] = drive[i] > DRIVE_ON ? g[i] * y[i] : 0.0f;
      tanh_antialiased(x, memory_[c], shaped, n);
      for (size_t i = 0; i < n; ++i) {
        // Fades the saturation in over the first 6 dB, so 3 dB blends half of it and switching on
        // makes no step.
        const float amount = drive[i] < 6.0f ? drive[i] / 6.0f : 1.0f;
        shaped[i] = drive[i] > DRIVE_ON ? y[i] + amount * (shaped[i] * norm[i] - y[i]) : y[i];
      }
      // Carries the last driven sample into the next run, whose first difference needs it.
      memory_[c] = x[n - 1];
    } else {
      std::copy(y, y + n, shaped);
      memory_[c] = 0.0f;
    }
    const float* d = dry[c]->data();
    // Adding the ring length keeps the unsigned subtraction from going below zero: 4096 + 100 -
    // 960 = 3236.
    const size_t back = dry_mask_ + 1 + first - latency_;
    for (size_t i = 0; i < n; ++i) {
      const float dry_sample = d[(back + i) & dry_mask_];
      y[i] = gain[i] * (dry_sample + mix[i] * (shaped[i] - dry_sample));
    }
  }
}

void Voice::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  // Chunks after the first get no MIDI, so one block's events are not played again.
  ProcessCtx later = ctx;
  later.midi = {};
  for (size_t at = 0; at < left.size(); at += chunk_) {
    const size_t n = std::min(chunk_, left.size() - at);
    const auto l = left.subspan(at, n), r = right.subspan(at, n);
    // The dry delay line holds no subnormal or non-finite values: they enter as 0.
    for (size_t i = 0; i < n; ++i) {
      dry_l_[(write_ + i) & dry_mask_] = flush_small(l[i]);
      dry_r_[(write_ + i) & dry_mask_] = flush_small(r[i]);
    }
    tune_.process(l, r, at == 0 ? ctx : later);
    // The gliding values are tested along with the targets, so a glide back to neutral finishes
    // before the stage is skipped.
    const bool post_stage = drive_.target > 0.0f || drive_.value > DRIVE_ON || mix_.target < 1.0f ||
                            mix_.value < 0.999999f || std::fabs(gain_.target - 1.0f) > 1e-6f ||
                            std::fabs(gain_.value - 1.0f) > 1e-6f;
    if (post_stage)
      for (size_t k = 0; k < n; k += RUN) post(l.data() + k, r.data() + k, std::min(RUN, n - k), write_ + k);
    // Advanced after post, which finds its dry samples relative to the old position.
    write_ = (write_ + n) & dry_mask_;
  }
}

}  // namespace plenvor::dsp::vocal_rhythm::voice
