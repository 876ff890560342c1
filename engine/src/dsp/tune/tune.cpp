/*
 * Corrects the pitch of a voice by replaying it as overlapping grains, each centred on a pitch
 * mark of the input and spaced by the wanted period. Each frame is stored in three rings at
 * position t_, which the detector, the marks and the grains all share. On frames where something
 * is due, schedule starts the engine, plans the next grain or places it; the frames between run in
 * passes that render the grains and blend them with the delayed dry signal. The settings are
 * written by set_params and set_param_real, and prepare sizes the rings before process may run.
 */
#include "dsp/tune/tune.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "dsp/flush.h"
#include "dsp/lanes.h"
#include "dsp/level.h"
#include "dsp/channel_messages.h"
#include "dsp/tune/tune_params.h"

namespace plenvor::dsp::tune {
namespace {

constexpr float NOT_SET = std::numeric_limits<float>::quiet_NaN();
// A one-pole fraction: the time constant is 1 / 0.004 = 250 samples, about 5 ms at 48 kHz.
constexpr float SMOOTHING = 0.004f;  // per sample, for the mix and the output gain
constexpr float MIN_STEP = 8.0f;     // shortest period or grain step, samples
constexpr float HYSTERESIS = 0.15f;  // semitones a new target must be nearer by

// Expects u within 0 ... 1. Since smoothstep(u) + smoothstep(1 - u) = 1, a fall and a rise of
// equal length that start together sum to one.
float smoothstep(float u) { return u * u * (3.0f - 2.0f * u); }
float unit(float v) { return std::fmin(std::fmax(v, 0.0f), 1.0f); }  // NaN gives 0
float held(float v, float lo, float hi) { return std::fmin(std::fmax(v, lo), hi); }
// A position as a double; positions stay far below 2^63, and the signed conversion is one
// instruction where the unsigned one takes several.
double frame_time(uint64_t t) { return double(int64_t(t)); }
// The remainder keeps the sign of the note in C++, so -1 gives -1 first and 11 after the
// correction.
int pitch_class(int note) { return ((note % 12) + 12) % 12; }
float median(float a, float b, float c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

}  // namespace

// Creates every entry of key_map_ once and keeps pointers to the values, so later changes write
// straight through key_slots_ without a lookup. No entry may be erased from key_map_ while the
// pointers are in use. The settings are filled before prepare, because its reset copies the mix
// and the gain from them.
Tune::Tune() {
  traces_.signed_trace(TRACE_DETECTED).signed_trace(TRACE_SUNG_OUT).signed_trace(TRACE_TARGET);
  for (size_t i = 0; i < TUNE_PARAM_COUNT; ++i) key_slots_[i] = &key_map_[std::string(TUNE_PARAMS[i].name)];
  key_slots_[TUNE_PARAM_COUNT] = &key_map_["_pkey"];
  key_slots_[TUNE_PARAM_COUNT + 1] = &key_map_["_pscale"];
  set_params({});
  prepare(48000.0f, 0);
  // The first settings handed over are taken at once, as after a reset, not glided to from these.
  gains_started_ = false;
}

void Tune::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  // The length has to be a power of two for mask_ to wrap positions: 0.3 s at 48 kHz is 14400
  // samples, which becomes 16384.
  const size_t n = std::max<size_t>(8192, std::bit_ceil(size_t(0.3f * sample_rate)));
  left_.assign(n, 0.0f);
  right_.assign(n, 0.0f);
  mono_.assign(n, 0.0f);
  mask_ = n - 1;
  detector_.configure(sample_rate, 90.0f, 720.0f);
  shifted_dc_pole_ = dc_pole(10.0f, sample_rate);
  traces_.prepare(sample_rate);
  reset();
}

void Tune::set_params(const ParamMap& params) {
  values_.read(params);
  // A row the map lacks holds the list's default, which reads as the row's absence does.
  for (size_t i = 0; i < TUNE_PARAM_COUNT; ++i) *key_slots_[i] = values_[i];
  // NaN stands for an absent entry: it fails the >= 0 tests of project_from_map just as a missing
  // one does, so the two slots can stay in the map for good.
  const auto given = [&params](std::string_view name) {
    const auto it = params.find(name);
    return it == params.end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
  };
  *key_slots_[TUNE_PARAM_COUNT] = given("_pkey");
  *key_slots_[TUNE_PARAM_COUNT + 1] = given("_pscale");
  apply_key_map();
}

// Changes one parameter without a whole map; false means that the value list refused it and
// nothing else was touched.
bool Tune::set_param_real(uint32_t index, double value) {
  if (!values_.set(index, value)) return false;
  // The other branch keeps the voice, the mask and the latency as they are, so a parameter that
  // any of these depends on has to lie in one of the two index ranges.
  if (index <= TUNE_SCALE_LAST || (index >= TUNE_NOTE_FIRST && index <= TUNE_NOTE_LAST)) {
    *key_slots_[index] = values_[index];
    apply_key_map();
  } else {
    apply_values(settings_.latency);
  }
  return true;
}

// Works out what depends on several parameters at once. voice_ comes first because apply_values
// picks the detector's range by it, and the latency depends on the sample rate, so a new rate
// reaches it with the next call.
void Tune::apply_key_map() {
  voice_ = voice_of(key_map_);
  // The same rule the panels show: the project's key and scale when followed, the custom switches
  // for the custom scale.
  settings_.mask = resolve_mask(key_map_, project_from_map(key_map_));
  apply_values(latency_of(key_map_, sample_rate_));
}

void Tune::apply_values(uint32_t latency) {
  const LastValues<TUNE_PARAM_COUNT>& v = values_;
  TuneSettings& s = settings_;
  const unsigned voice = voice_;
  // Hard tuning overrides four controls: with no retune time and no humanizing the glide in
  // plan_next is 0 ms, and each grain takes the full correction at once.
  if (v.on(TUNE_HARD)) {
    s.retune_ms = s.humanize = s.vibrato_keep = 0.0f;
    s.amount = 1.0f;
  } else {
    s.retune_ms = std::fmax(v[TUNE_SPEED], 0.0f);
    s.humanize = unit(v[TUNE_HUMANIZE]);
    s.vibrato_keep = unit(v[TUNE_VIBRATO]);
    s.amount = unit(v[TUNE_AMOUNT]);
  }
  s.vib_depth = std::fmax(v[TUNE_VIB_DEPTH], 0.0f);
  s.vib_rate = v[TUNE_VIB_RATE];
  s.vib_delay = v[TUNE_VIB_DELAY];
  // Cents become semitones, the unit of all the note arithmetic: 25 cents give 0.25.
  s.tolerance = std::fmax(v[TUNE_TOLERANCE], 0.0f) / 100.0f;
  s.transpose = v[TUNE_TRANSPOSE] + v[TUNE_FINE] / 100.0f;
  // How far the target grid lies above A = 440 Hz, in semitones: a reference of 442 Hz gives about
  // 0.079. plan_next subtracts it from the detected note, so that whole numbers are notes of the
  // shifted grid, and adds it back for the displayed target.
  s.grid_offset =
      12.0f * std::log2(held(v[TUNE_REFERENCE], 400.0f, 480.0f) / 440.0f) + v[TUNE_DETUNE] / 100.0f;
  s.formant_ratio = std::exp2(held(v[TUNE_FORMANT], -12.0f, 12.0f) / 12.0f);
  s.formant_follow = v.on(TUNE_FORMANT_FOLLOW);
  s.mix = unit(v[TUNE_MIX]);
  s.output_gain = db_to_linear(v[TUNE_OUTPUT]);
  // Later changes are glided to by mix, sample by sample.
  if (!gains_started_) {
    smoothed_mix_ = s.mix;
    smoothed_gain_ = s.output_gain;
    gains_started_ = true;
  }
  s.midi_target = v.on(TUNE_MIDI_TARGET);
  s.range_low = v[TUNE_RANGE_LOW];
  s.range_high = v[TUNE_RANGE_HIGH];
  detector_.set_range(VOICES[voice].low_hz, VOICES[voice].high_hz);

  if (latency != s.latency) {
    // The dry path and the grains move to the new delay at once: start again from dry.
    s.latency = latency;
    // With tracking off, the next analysis that finds the detector locked seeds a new mark list,
    // which walks back over the new look-ahead.
    marks_.tracking = false;
    for (Grain& g : grains_) g.active = false;
    running_ = false;
    pending_.pending = false;
    mix_state_ = DRY;
  }
  traces_.set_meter(METER_LATENCY, float(latency));
}

// Returns to silence and the dry signal while keeping the settings. The smoothed mix and gain jump
// to their targets, so that playback does not begin with a glide. Held MIDI notes are left as they
// are.
void Tune::reset() {
  std::fill(left_.begin(), left_.end(), 0.0f);
  std::fill(right_.begin(), right_.end(), 0.0f);
  std::fill(mono_.begin(), mono_.end(), 0.0f);
  t_ = 4 * (mask_ + 1);  // every look-back stays positive
  detector_.reset();
  marks_.clear();
  target_ = TargetState{};
  target_.recent.fill(NOT_SET);
  for (Grain& g : grains_) g.active = false;
  for (DcBlocker& d : shifted_dc_) d.reset();
  running_ = false;
  pending_.pending = false;
  mix_state_ = DRY;
  smoothed_mix_ = settings_.mix;
  smoothed_gain_ = settings_.output_gain;
}

void Tune::seed(float period) { marks_.seed(period, mono_view(), t_, settings_.latency); }

std::optional<PeriodFound> Tune::period_at(int64_t position, int direction, float period) {
  return marks_.period_at(position, direction, period, mono_view(), t_);
}

// Keeps the set of held keys and a count per pitch class. With C3 and C4 both down the count for C
// is 2, so releasing one still leaves C as a target.
void Tune::apply_midi(std::span<const MidiEvent> events) {
  for (const MidiEvent& e : events) {
    const ChannelMessage m = read_message(e);
    // The held_ test keeps the counts true: a repeated note-on adds nothing, and a note-off
    // without its note-on cannot take a count below zero.
    if (m.kind == Message::NOTE_ON && !held_[m.number]) {
      held_[m.number] = true;
      ++held_classes_[m.number % 12];
      ++held_count_;
    } else if (m.kind == Message::NOTE_OFF && held_[m.number]) {
      held_[m.number] = false;
      --held_classes_[m.number % 12];
      --held_count_;
    } else if (m.ends_all()) {
      held_.fill(false);
      held_classes_.fill(0);
      held_count_ = 0;
    }
  }
}

// A bypassed note is allowed here as well: it can win as the nearest note, and plan_next then
// leaves it uncorrected. While MIDI notes steer, the mask plays no part.
bool Tune::allowed(int note, bool midi_mode) const {
  const int pc = pitch_class(note);
  return midi_mode ? held_classes_[pc] > 0 : settings_.mask[pc] != NOTE_OFF;
}

size_t Tune::take_slot() {
  for (size_t k = 0; k < grains_.size(); ++k)
    if (!grains_[k].active) return k;
  // With all slots sounding one has to be cut off; taking the slot after the last one used spares
  // the newest grain when there is more than one slot.
  return (last_slot_ + 1) % grains_.size();
}

// Moves the engine one decision further, and runs after the current sample was stored and the
// marks were stepped. A running engine alternates between two waits: for the last grain's centre,
// where the next grain is planned, and for the start of the planned grain's rise, where it is
// placed.
void Tune::schedule() {
  const double now = double(t_);
  if (!running_) {
    // A restart waits until the fade back to dry has ended, which dry_weight reports by setting
    // DRY.
    if (marks_.tracking && mix_state_ == DRY) start_engine();
    return;
  }
  if (pending_.pending) {
    if (now >= pending_.centre - pending_.length) place_pending();
    return;
  }
  // Planning waits for the centre because the last grain's fall is not used before it and can
  // still be fitted to the next grain.
  if (now < last_centre_) return;
  if (!marks_.tracking) {
    // The voice is gone: the last grain fades over a period and the dry signal comes back.
    const float fall = std::max(analysis_period_, MIN_STEP);
    grains_[last_slot_].fall = fall;
    mix_state_ = FADING_OUT;
    fade_length_ = fall;
    // The dry signal rises from the same centre and over the same length as the grain falls, so
    // their weights complement each other for a grain of gain 1.
    fade_start_ = last_centre_;
    running_ = false;
    return;
  }
  plan_next();
  // When the new length equals the step, the rise begins at the centre just reached, so the grain
  // has to be placed in this same frame.
  if (now >= pending_.centre - pending_.length) place_pending();
}

// Starts from dry with one unshifted grain whose centre lies at least a period ahead. With a
// period of 100, no latency, now = 1000 and a last mark at 950, the lookup at 1200 extrapolates to
// 1150, and the grain rises over the 150 frames up to there.
void Tune::start_engine() {
  const double now = double(t_), latency = settings_.latency;
  const float p = marks_.predicted;
  const MarkAt at = marks_.lookup(now - latency + 2.0 * p);
  double mark = at.mark;
  while (mark < now - latency + p) mark += std::max(at.period, MIN_STEP);

  // The correction starts from zero, so the voice leaves its own pitch by the glide and not by a
  // jump.
  target_.has_target = false;
  target_.applied = target_.note_time = 0.0f;
  target_.inside = false;
  target_.recent.fill(NOT_SET);
  analysis_period_ = synthesis_step_ = at.period;

  const size_t slot = take_slot();
  Grain& g = grains_[slot];
  g.centre = mark + latency;
  g.offset = latency;
  g.rise = float(std::max(g.centre - now, 1.0));
  // Provisional: plan_next, or the fade out, sets the real fall when the centre is reached.
  g.fall = at.period;
  g.rate = g.gain = 1.0f;
  g.active = true;
  g.shifted = false;
  last_slot_ = slot;
  last_centre_ = g.centre;
  last_offset_ = g.offset;
  mix_state_ = FADING_IN;
  // The same start and length as the grain's rise, which makes the crossfade sum to one.
  fade_length_ = g.rise;
  fade_start_ = now;
  running_ = true;
  pending_.pending = false;
}

// Decides the next grain once the last one's centre is reached: it finds the input period, picks
// the target note, updates the correction, and turns the total shift into the step, length, read
// rate and gain held in pending_. It also sets the last grain's fall to match the new rise.
void Tune::plan_next() {
  const TuneSettings& s = settings_;
  const double latency = s.latency;
  const double centre = last_centre_, offset = last_offset_, input = centre - offset;
  const float pa = analysis_period_;

  // The input mark one period on from the last grain's.
  MarkAt at = marks_.lookup(input + 1.5 * pa);
  // The lookup returns the mark at or before 1.5 periods on, so a good one lies 0.5 to 1.5 periods
  // ahead. From 1000 with a period of 100 a mark at 1102 is taken, while one still at 1000 is
  // replaced by 1100.
  if (at.mark <= input + 0.5 * pa) at = {input + pa, pa};
  const float p = std::max(at.period, MIN_STEP);

  // The MIDI note number, with fractions: 220 Hz gives 69 - 12 = 57.
  const float detected = 69.0f + 12.0f * std::log2(sample_rate_ / p / 440.0f);
  const float n = detected - s.grid_offset;
  auto& h = target_.recent;
  // After a reset the history takes the first value, so the median is usable at once. Later it
  // hides a single stray period: 60.1, 72.1, 60.2 gives 60.2.
  if (std::isnan(h[0])) h[1] = h[2] = n;
  const float m = median(h[1], h[2], n);
  h = {h[1], h[2], n};

  // The allowed note nearest the sung pitch, then hysteresis against the note held.
  const bool midi_mode = s.midi_target && held_count_ > 0;
  // Eleven semitones to either side reach every pitch class. The strict comparison keeps the lower
  // note on a tie, so 60.5 picks 60 when both neighbours are allowed.
  const int c = int(std::lround(m));
  bool has_candidate = false;
  int candidate = c;
  for (int k = c - 11; k <= c + 11; ++k)
    if (allowed(k, midi_mode) &&
        (!has_candidate || std::fabs(m - float(k)) < std::fabs(m - float(candidate))))
      candidate = k, has_candidate = true;
  TargetState& ts = target_;
  // Restarts the note's clock and trackers. The slow deviation begins at the present one, so the
  // distance to the new note is not mistaken for vibrato.
  const auto start_note = [&](int reference) {
    ts.note_time = 0.0f;
    ts.sung = n;
    ts.slow = n - float(reference);
    ts.vibrato = 0.0f;
    ts.inside = false;
  };
  if (has_candidate) {
    int chosen = candidate;
    // With 60 held, a pitch of 60.55 stays, as 0.55 is within 0.45 + 0.15, while 60.6 moves on to
    // 61. A held note that is no longer allowed is left at once.
    if (ts.has_target && allowed(ts.target, midi_mode) &&
        std::fabs(m - float(ts.target)) <= std::fabs(m - float(candidate)) + HYSTERESIS)
      chosen = ts.target;
    if (!ts.has_target || chosen != ts.target) start_note(chosen);
    ts.has_target = true;
    ts.target = chosen;
  } else if (ts.has_target) {
    // Runs once when the last allowed note goes; while there is none, the following grains skip
    // both branches and the trackers keep running.
    ts.has_target = false;
    start_note(c);
  }
  const float target = has_candidate ? float(ts.target) : float(c);

  // The time since the last grain, in seconds. The smoothing factors below are derived from it, so
  // their time constants do not depend on the pitch.
  const float dt = synthesis_step_ / sample_rate_;
  ts.note_time += dt;
  ts.sung += (1.0f - std::exp(-dt / 0.15f)) * (n - ts.sung);
  const bool bypassed = !midi_mode && s.mask[pitch_class(int(target))] == NOTE_BYPASS;
  // The range is compared with the detected note itself, before the grid offset, and is widened by
  // half a semitone at both ends.
  const bool correct =
      has_candidate && !bypassed && detected >= s.range_low - 0.5f && detected <= s.range_high + 0.5f;

  const float err = std::fabs(target - ts.sung);
  // Leaving the tolerance takes more than entering it, which stops flicker at the edge: with 0.2
  // semitones, it is entered at 0.2 and left above 0.33.
  ts.inside = s.tolerance > 0.0f && err <= (ts.inside ? 1.5f * s.tolerance + 0.03f : s.tolerance);

  // The singer's deviation: a slow part (below 2.5 Hz) and the vibrato (up to 10 Hz).
  const float dev = n - target;
  ts.slow += (1.0f - std::exp(-2.0f * float(M_PI) * 2.5f * dt)) * (dev - ts.slow);
  ts.vibrato += (1.0f - std::exp(-2.0f * float(M_PI) * 10.0f * dt)) * ((dev - ts.slow) - ts.vibrato);

  // The shift aimed at, in semitones: a sung 60.3 on target 60 at full amount gives -0.3. Within
  // the tolerance, or without correction, it stays 0 and the applied shift glides back.
  float wanted = 0.0f;
  if (correct && !ts.inside) {
    // Kept vibrato fades in between 60 and 210 ms into the note, after the trackers have had time
    // to settle.
    const float comeback = smoothstep(unit((ts.note_time - 0.06f) / 0.15f));
    wanted = s.amount * (target + s.vibrato_keep * held(comeback * ts.vibrato, -1.0f, 1.0f) - n);
  }
  // Humanizing slows the glide on held notes: from 120 to 520 ms into the note it grows by up to
  // 300 ms, so 20 ms with humanize at 0.5 ends at 170 ms.
  const float glide_ms = s.retune_ms + smoothstep(unit((ts.note_time - 0.12f) / 0.4f)) * s.humanize * 300.0f;
  if (glide_ms >= 0.5f)
    ts.applied += (1.0f - std::exp(-1000.0f * dt / glide_ms)) * (wanted - ts.applied);
  else
    ts.applied = wanted;
  // An exponential approach would linger just off zero; ending it lets the unshifted path below
  // read the voice unchanged.
  if (std::fabs(ts.applied) < 0.0002f && wanted == 0.0f) ts.applied = 0.0f;

  ts.vib_phase += dt * s.vib_rate;
  // Subtracting the floor keeps the phase within one cycle, for negative rates too.
  ts.vib_phase -= std::floor(ts.vib_phase);
  float vibrato = 0.0f;
  if (s.vib_depth > 0.0f)
    vibrato = std::sin(2.0f * float(M_PI) * ts.vib_phase) * s.vib_depth / 100.0f *
              smoothstep(unit((1000.0f * ts.note_time - s.vib_delay) / 300.0f));

  detected_note_ = detected;
  // Zero stands for no target, which publish_meters relies on.
  target_note_ = correct ? s.grid_offset + target : 0.0f;
  total_shift_ = ts.applied + vibrato + s.transpose;

  // The grain's step and length: the new period, and the read rate that places the formants.
  const float rho = held(std::exp2(total_shift_ / 12.0f), 0.45f, 2.3f);
  // The speed at which a grain reads the input: 1 leaves the formants in place, and following
  // multiplies in the pitch ratio, so that they move with the pitch.
  const float rate = held(s.formant_ratio * (s.formant_follow ? rho : 1.0f), 0.5f, 2.0f);
  const bool unity = std::fabs(total_shift_) < 0.0005f && std::fabs(rate - 1.0f) < 1e-6f;
  bool exact = false;
  double step = 0.0;
  float length = 0.0f;
  // Centred exactly on the mark plus the latency, the grain reads the same delayed input as the
  // dry path.
  if (unity && std::fabs(offset - latency) < 0.5) {
    exact = true;
    step = std::max(at.mark + latency - centre, double(MIN_STEP));
    length = float(step);
  } else if (unity) {
    // Unshifted, but the offset has crept: shorten or lengthen the step a little until the grains
    // read at the latency again.
    const double d = offset - latency;
    // For a period of 200 and an excess of 30, the step is 199.3 and the offset loses 0.7 per
    // grain. Past half a period it is quicker to grow: at 150 the step is about 200.7, until the
    // excess fills a whole period and the next mark can be used.
    step =
        d <= p / 2.0 ? p - std::min(d, 0.0035 * p) : p + std::min(std::max(p - d, 0.0), 0.0035 * p) + 0.001;
    step = std::max(step, double(MIN_STEP));
    length = float(step);
  } else {
    // An octave up halves the step: a period of 200 with rho = 2 gives 100.
    step = std::max(double(p / rho), double(MIN_STEP));
    // The window is no longer than the step or than one input period at the read rate, so a large
    // downward shift leaves gaps between grains and does not repeat part of a cycle.
    length = std::max(std::min(float(step), p / rate), 6.0f);
  }
  grains_[last_slot_].fall = length;
  analysis_period_ = p;
  synthesis_step_ = float(step);
  // The gain makes up for the sparser grains: a step of 400 with a length of 200 gives the square
  // root of 2, about 1.41.
  pending_ = {centre + step, length, rate, std::sqrt(float(step) / length), true, exact, unity};
}

// Chooses the input mark for the planned grain. This waits until the rise begins, so that the
// newest marks are known.
void Tune::place_pending() {
  const double latency = settings_.latency;
  double offset = latency;
  if (!pending_.exact) {
    // The latest input position the grain may be centred on. A read rate other than 1 runs ahead
    // of the plain delay by up to |rate - 1| times the length, and the kernel needs four samples
    // beyond the position. With rate 1.2, length 200 and no latency, q lies about 48 samples
    // before the centre.
    const double q = pending_.centre - (pending_.unity ? latency : latency + 4.0) -
                     1.1 * std::fabs(pending_.rate - 1.0f) * pending_.length + 0.001;
    offset = std::max(pending_.centre - marks_.lookup(q).mark, latency);
  }
  const size_t slot = take_slot();
  // Rise and fall both start as the planned length; the fall is set again once this grain's centre
  // is reached.
  grains_[slot] = {pending_.centre, offset, pending_.length, pending_.length, pending_.rate,
                   pending_.gain,   true,   !pending_.unity};
  last_slot_ = slot;
  last_centre_ = pending_.centre;
  last_offset_ = offset;
  pending_.pending = false;
}

// Reads both channels at a fractional position, rounded to the nearest of 256 kernel phases. A
// phase of 0 or 256 falls on a stored sample, which is returned unaltered.
void Tune::read(double position, int64_t now, float& left, float& right) const {
  // Positions stay far above zero (reset starts at four buffer lengths), so truncation floors.
  const int64_t i = int64_t(position);
  const double f = position - double(i);
  const int q = int(256.0 * f + 0.5);
  if (q >= 256) {
    left = left_[uint64_t(i + 1) & mask_];
    right = right_[uint64_t(i + 1) & mask_];
    return;
  }
  const uint64_t at = uint64_t(i) & mask_;
  if (q == 0) {
    left = left_[at];
    right = right_[at];
    return;
  }
  // The kernel reads the samples i - 3 ... i + 4; when the last of them is not in yet, a straight
  // line between two stored samples takes its place.
  if (i + 4 > now) {
    const uint64_t next = uint64_t(std::min(i + 1, now)) & mask_;
    left = left_[at] + float(f) * (left_[next] - left_[at]);
    right = right_[at] + float(f) * (right_[next] - right_[at]);
    return;
  }
  const uint64_t first = uint64_t(i - 3) & mask_;
  if (first + SincKernel::TAPS <= left_.size()) {
    left = kernel_.read(left_.data() + first, size_t(q));
    right = kernel_.read(right_.data() + first, size_t(q));
    return;
  }
  float around_l[SincKernel::TAPS], around_r[SincKernel::TAPS];  // the eight samples wrap around the end
  for (size_t k = 0; k < SincKernel::TAPS; ++k) {
    around_l[k] = left_[(first + k) & mask_];
    around_r[k] = right_[(first + k) & mask_];
  }
  left = kernel_.read(around_l, size_t(q));
  right = kernel_.read(around_r, size_t(q));
}

namespace {

// The first of the n frames from `start` whose distance from c, double(frame) - c, passes `edge`
// (or reaches it, with `reach`); n when none does. The distance grows with the frame, so a guess
// from the edge is corrected by a step or two in the exact comparison.
size_t first_past(uint64_t start, size_t n, double c, double edge, bool reach) {
  // Rises and falls share these comparisons, so the frames on either side of an edge are split the
  // same way wherever a run begins.
  const auto past = [&](size_t j) {
    const double d = frame_time(start + j) - c;
    return reach ? d >= edge : d > edge;
  };
  const double guess = std::ceil(c + edge - frame_time(start));
  // The guess is held to 0 ... n before the cast. With start 1000, c = 1010.5 and edge 0 it is 11,
  // frame 1011.
  size_t j = !(guess > 0.0) ? 0 : guess >= double(n) ? n : size_t(guess);
  while (j > 0 && past(j - 1)) --j;
  while (j < n && !past(j)) ++j;
  return j;
}

}  // namespace

void Tune::read_moving(const Grain& g, uint64_t at, size_t m, float* in_l, float* in_r) const {
  // The read positions first; four frames whose eight samples all lie before the newest four and
  // inside the ring then go through the kernel together, any others one at a time.
  uint64_t first[CHUNK + 4];
  uint32_t phase[CHUNK + 4];
  bool whole[CHUNK + 4];
  double position[CHUNK + 4];
  // At the centre the position is the centre minus the offset, and from there it moves by the
  // rate: at 1.25, 40 frames later it is 50 samples on.
  const double slope = double(g.rate) - 1.0;
  for (size_t j = 0; j < m; ++j) {
    const double now = frame_time(at + j), dt = now - g.centre;
    const double p = std::min(now - g.offset + slope * dt, now);
    const int64_t i = int64_t(p);
    const int q = int(256.0 * (p - double(i)) + 0.5);
    position[j] = p;
    first[j] = uint64_t(i - 3) & mask_;
    phase[j] = uint32_t(q);
    whole[j] = q > 0 && q < 256 && i + 4 <= int64_t(at + j) && first[j] + SincKernel::TAPS <= left_.size();
  }
  // A last group of fewer than four frames is filled with copies of the last one; the surplus
  // results land in the four spare places of the output arrays.
  for (size_t j = m; j < whole_lanes(m); ++j)
    first[j] = first[m - 1], phase[j] = phase[m - 1], whole[j] = whole[m - 1];
  for (size_t j = 0; j < m; j += 4) {
    if (whole[j] && whole[j + 1] && whole[j + 2] && whole[j + 3]) {
      kernel_.read_four(left_.data(), right_.data(), first + j, phase + j, in_l + j, in_r + j);
      continue;
    }
    for (size_t k = j; k < std::min(j + 4, m); ++k) read(position[k], int64_t(at + k), in_l[k], in_r[k]);
  }
}

// Adds every active grain's part of the n frames to the sums and marks the frames it covers.
// Unshifted grains go to the wet sum and shifted ones to their own, which process sends through
// the DC blockers; the result tells whether any of the latter sounded.
bool Tune::render_grains(uint64_t start, size_t n, float* wet_l, float* wet_r, float* shifted_l,
                         float* shifted_r, uint8_t* sounding) {
  float weight[CHUNK], in_l[CHUNK + 4], in_r[CHUNK + 4];
  bool shifted = false;
  for (Grain& g : grains_) {
    if (!g.active) continue;
    // It sounds from the frame after its rise begins to the one its fall ends at.
    const size_t from = first_past(start, n, g.centre, -double(g.rise), false);
    const size_t to = first_past(start, n, g.centre, double(g.fall), true);
    // The fall ends within this run, so the slot is freed now although its last frames are still
    // added below.
    if (to < n) g.active = false;
    if (from >= to) continue;
    const size_t m = to - from;
    const uint64_t at = start + from;

    // The window: rising before the centre, falling from it.
    const double inv_rise = 1.0 / double(g.rise), inv_fall = 1.0 / double(g.fall);
    const size_t centre = first_past(at, m, g.centre, 0.0, true);
    const double time = frame_time(at);  // frame j's is time + j (32-bit j converts four at a time)
    for (uint32_t j = 0; j < centre; ++j)
      weight[j] = g.gain * (1.0f - smoothstep(float((g.centre - (time + double(j))) * inv_rise)));
    for (uint32_t j = uint32_t(centre); j < m; ++j)
      weight[j] = g.gain * (1.0f - smoothstep(float((time + double(j) - g.centre) * inv_fall)));

    // At the voice's own rate the read position keeps its fraction: one kernel phase for the run.
    bool done = false;
    if (g.rate == 1.0f) {
      const double p = frame_time(at) - g.offset;
      const int64_t i = int64_t(p);
      const int q = int(256.0 * (p - double(i)) + 0.5);
      const uint64_t first = uint64_t(i - 3) & mask_;
      const bool inside = first + m + 7 <= left_.size();
      // The read position and the newest sample advance together at this rate, so when the first
      // frame's kernel fits behind the newest sample, those of the whole run do.
      if (q > 0 && q < 256 && i + 4 <= int64_t(at) && g.offset >= 0.0 && inside) {
        kernel_.read_run(left_.data() + first + 3, size_t(q), m, in_l);
        kernel_.read_run(right_.data() + first + 3, size_t(q), m, in_r);
        done = true;
      }
    }
    if (!done) read_moving(g, at, m, in_l, in_r);
    shifted |= g.shifted;
    float* const sum_l = g.shifted ? shifted_l : wet_l;
    float* const sum_r = g.shifted ? shifted_r : wet_r;
    for (size_t j = 0; j < m; ++j) {
      sum_l[from + j] += weight[j] * in_l[j];
      sum_r[from + j] += weight[j] * in_r[j];
      sounding[from + j] = 1;
    }
  }
  return shifted;
}

// The dry signal's share at frame `now`. It also ends a fade by moving mix_state_ on, so it has to
// be called in frame order.
float Tune::dry_weight(uint64_t now) {
  if (mix_state_ == DRY) return 1.0f;
  if (mix_state_ == WET) return 0.0f;
  const float u = float((frame_time(now) - fade_start_) / fade_length_);
  if (u >= 1.0f) {
    mix_state_ = mix_state_ == FADING_IN ? WET : DRY;
    return mix_state_ == WET ? 0.0f : 1.0f;
  }
  const float rise = smoothstep(std::fmax(u, 0.0f));
  return mix_state_ == FADING_IN ? 1.0f - rise : rise;
}

// Counts the frames from t_ on that need no decision, up to `limit`; 0 means that t_ itself has to
// be handled alone. Every event that process must stop for has to be a bound here, or a run would
// pass over it.
size_t Tune::quiet_frames(size_t limit) const {
  size_t quiet = std::min<size_t>(limit, detector_.feeds_before_analysis());
  if (marks_.tracking) quiet = std::min<size_t>(quiet, marks_.next_search > t_ ? marks_.next_search - t_ : 0);
  if (!running_) {
    // Waiting for the marks (changed only by control frames), or for the fade out to end.
    return marks_.tracking ? 0 : quiet;
  }
  const double due = pending_.pending ? pending_.centre - pending_.length : last_centre_;
  // Rounded up to agree with the >= tests in schedule: due at 1000.3 from t_ = 990 gives 11 quiet
  // frames, and frame 1001 decides.
  const double ahead = std::ceil(due - double(t_));
  return !(ahead > 0.0) ? 0 : ahead < double(quiet) ? size_t(ahead) : quiet;
}

void Tune::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  // All events of the block take effect before its first frame, wherever in the block they fall.
  apply_midi(ctx.midi);
  const TuneSettings& s = settings_;
  const RingView mono = mono_view();
  float peak = 0.0f;
  float detected[CHUNK], sung_out[CHUNK], target[CHUNK], input[CHUNK];
  float wet_l[CHUNK], wet_r[CHUNK], shifted_l[CHUNK], shifted_r[CHUNK];
  uint8_t sounding[CHUNK];
  const size_t frames = std::min(left.size(), right.size());
  for (size_t at = 0; at < frames; at += CHUNK) {
    const size_t n = std::min(CHUNK, frames - at);
    float* const io_l = left.data() + at;
    float* const io_r = right.data() + at;
    std::fill_n(wet_l, n, 0.0f);
    std::fill_n(wet_r, n, 0.0f);
    std::fill_n(shifted_l, n, 0.0f);
    std::fill_n(shifted_r, n, 0.0f);
    std::fill_n(sounding, n, uint8_t{0});
    for (size_t i = 0; i < n;) {
      // A frame that ends an analysis, is due a mark or plans a grain has its decisions made first;
      // then it and the stretch of frames after it with nothing to decide run in passes.
      const uint64_t start = t_;
      size_t run = 0;
      if (quiet_frames(n - i) == 0) {
        // The order matters: the detector reads the sample just stored, the marks use its
        // analysis, and schedule uses the marks. t_ moves on only afterwards, as they all take it
        // for the newest stored position.
        store(io_l + i, io_r + i, 1, input + i);
        const bool analysed = detector_.feed(mono_[start & mask_]);
        marks_.step(detector_, analysed, mono, t_, s.latency);
        schedule();
        run = 1;
        t_ = start + 1;
      }
      const size_t quiet = quiet_frames(n - i - run);
      store(io_l + i + run, io_r + i + run, quiet, input + i + run);
      const uint64_t w = t_ & mask_;
      // The detector takes contiguous samples, so a stretch that crosses the ring's end is fed in
      // two parts.
      const size_t before_end = std::min<size_t>(quiet, mono_.size() - w);
      detector_.feed_quiet(mono_.data() + w, before_end);
      detector_.feed_quiet(mono_.data(), quiet - before_end);
      run += quiet;
      const bool shifted =
          render_grains(start, run, wet_l + i, wet_r + i, shifted_l + i, shifted_r + i, sounding + i);
      // The blockers keep running after the last shifted grain until they are at rest, so their
      // tail decays and is not cut off.
      if (shifted || !shifted_dc_[0].at_rest() || !shifted_dc_[1].at_rest()) {
        shifted_dc_[0].run(shifted_l + i, run, shifted_dc_pole_);
        shifted_dc_[1].run(shifted_r + i, run, shifted_dc_pole_);
        for (size_t j = i; j < i + run; ++j) {
          wet_l[j] += shifted_l[j];
          wet_r[j] += shifted_r[j];
        }
      }
      // Overwrites the input in place, which is possible because store has already copied these
      // frames to the rings.
      mix(start, run, io_l + i, io_r + i, wet_l + i, wet_r + i, sounding + i);
      // The decisions change only on the first frame of a run, so each trace is constant across
      // it.
      std::fill_n(detected + i, run, running_ ? detected_note_ : 0.0f);
      std::fill_n(sung_out + i, run, running_ ? detected_note_ + total_shift_ : 0.0f);
      std::fill_n(target + i, run, running_ ? target_note_ : 0.0f);
      t_ = start + run;
      i += run;
    }
    for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::max(std::fabs(io_l[i]), std::fabs(io_r[i])));
    traces_.push_block(TRACE_DETECTED, {detected, n});
    traces_.push_block(TRACE_SUNG_OUT, {sung_out, n});
    traces_.push_block(TRACE_TARGET, {target, n});
    traces_.push_block(TRACE_INPUT, {input, n});
  }
  publish_meters(peak);
}

// Writes n frames into the rings from t_ on, without moving t_, and gives the mono signal's
// magnitude for the input trace.
void Tune::store(const float* in_l, const float* in_r, size_t n, float* magnitude) {
  for (size_t done = 0; done < n;) {
    // In stretches that do not wrap around the rings' end, four frames at a time.
    const uint64_t w = (t_ + done) & mask_;
    const size_t k = std::min<size_t>(n - done, left_.size() - w);
    float *l = left_.data() + w, *r = right_.data() + w, *m = mono_.data() + w;
    const float *a = in_l + done, *b = in_r + done;
    float* mag = magnitude + done;
    size_t j = 0;
    for (; j + 4 <= k; j += 4) {
      const Lanes x = flush_small(load_lanes(a + j)), y = flush_small(load_lanes(b + j));
      const Lanes mid = 0.5f * (x + y);
      store_lanes(l + j, x);
      store_lanes(r + j, y);
      store_lanes(m + j, mid);
      store_lanes(mag + j, abs_lanes(mid));
    }
    for (; j < k; ++j) {
      l[j] = flush_small(a[j]);
      r[j] = flush_small(b[j]);
      m[j] = 0.5f * (l[j] + r[j]);
      mag[j] = std::fabs(m[j]);
    }
    done += k;
  }
}

// Blends the grains with the dry signal, read from the rings `latency` samples back, and applies
// the output gain.
void Tune::mix(uint64_t start, size_t n, float* io_l, float* io_r, const float* wet_l, const float* wet_r,
               const uint8_t* sounding) {
  const TuneSettings& s = settings_;
  const bool steady =
      (mix_state_ == DRY || mix_state_ == WET) && smoothed_mix_ == s.mix && smoothed_gain_ == s.output_gain;
  if (steady) {
    // Nothing glides: the same sums with the mix, the gain and the dry weight held.
    const float weight = mix_state_ == DRY ? 1.0f : 0.0f, m = s.mix, gain = s.output_gain;
    for (size_t done = 0; done < n;) {
      const uint64_t d = (start + done - s.latency) & mask_;
      const size_t k = std::min<size_t>(n - done, left_.size() - d);
      const float *dry_l = left_.data() + d, *dry_r = right_.data() + d;
      for (size_t j = done; j < done + k; ++j) {
        // With no grain and the full dry weight, the sample skips the blend and is only scaled by
        // the gain.
        const bool wet = sounding[j] || weight < 1.0f;
        const float a = dry_l[j - done], b = dry_r[j - done];
        io_l[j] = (wet ? a + (wet_l[j] + a * weight - a) * m : a) * gain;
        io_r[j] = (wet ? b + (wet_r[j] + b * weight - b) * m : b) * gain;
      }
      done += k;
    }
    return;
  }
  for (size_t j = 0; j < n; ++j) {
    const uint64_t d = (start + j - s.latency) & mask_;
    float out_l = left_[d], out_r = right_[d];
    const float weight = dry_weight(start + j);
    if (sounding[j] || weight < 1.0f) {
      // The mix glides only on frames where something wet is heard; the gain glides on every
      // frame.
      smoothed_mix_ += (s.mix - smoothed_mix_) * SMOOTHING;
      out_l += (wet_l[j] + out_l * weight - out_l) * smoothed_mix_;
      out_r += (wet_r[j] + out_r * weight - out_r) * smoothed_mix_;
    }
    smoothed_gain_ += (s.output_gain - smoothed_gain_) * SMOOTHING;
    // Settling exactly on the target lets the equality test for the steady path succeed.
    if (std::fabs(s.output_gain - smoothed_gain_) <= 1e-6f) smoothed_gain_ = s.output_gain;
    io_l[j] = out_l * smoothed_gain_;
    io_r[j] = out_r * smoothed_gain_;
  }
}

void Tune::publish_meters(float block_peak) {
  const bool showing = running_ && detected_note_ > 0.0f;
  const float detected = showing ? detected_note_ : 0.0f;
  const float target = showing ? target_note_ : 0.0f;
  traces_.set_meter(METER_DETECTED, detected);
  traces_.set_meter(METER_TARGET, target);
  traces_.set_meter(METER_CENTS, detected > 0.0f && target > 0.0f ? (detected - target) * 100.0f : 0.0f);
  traces_.set_meter(METER_ACTIVE, showing ? 1.0f : 0.0f);
  const auto& tap = *traces_.tap();
  // The peak is only ever raised here: a quieter block leaves the stored value.
  traces_.set_meter(METER_PEAK, std::max(tap.meter(METER_PEAK), block_peak));
  traces_.set_meter(METER_CORRECTION, showing ? target_.applied * 100.0f : 0.0f);
  traces_.set_meter(METER_SUNG_OUT, showing ? detected_note_ + total_shift_ : 0.0f);
  // One bit per pitch class: C and E held give 1 + 16 = 17.
  uint32_t classes = 0;
  for (size_t pc = 0; pc < 12; ++pc)
    if (held_classes_[pc] > 0) classes |= 1u << pc;
  traces_.set_meter(METER_HELD, float(classes));
  traces_.set_meter(METER_CONFIDENCE, detector_.confidence);
}

}  // namespace plenvor::dsp::tune
