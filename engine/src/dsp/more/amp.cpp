/*
 * Runs stereo audio through alternating filters and tanh curves. apply_values() turns the stored
 * parameters into gains and filter designs, and process() works through short runs held in a
 * scratch buffer, one pass per stage. The curves handle four frames of one channel at a time,
 * while the filters, whose state depends on the frame before, take both channels of one frame
 * together. The tone stack and cabinet tables also feed amp_filters(), so the drawn response and
 * the sound share the same settings.
 */
#include "dsp/more/amp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "dsp/lanes.h"
#include "dsp/level.h"
#include "dsp/more/amp_params.h"
#include "dsp/tanh_lanes.h"

namespace plenvor::dsp::more {

namespace {

// Per model: clean, crunch, high gain.
constexpr float INPUT_HIGH_PASS_HZ[3] = {90.0f, 90.0f, 140.0f};
constexpr float VOICING_DB[3] = {2.0f, 6.0f, 9.0f};
constexpr float POST_LOW_PASS_HZ[3] = {9000.0f, 7500.0f, 6500.0f};
constexpr float SECOND_STAGE_GAIN[3] = {0.0f, 2.5f, 6.0f};  // 0: no second stage

// Each row is kind, frequency, Q and dB. The row count must equal Amp::CABINET, which bounds the
// design loop, and process() names the six sections one by one. The two low-passes in series
// steepen the top-end roll-off.
constexpr AmpFilter CABINET_FILTERS[] = {
    {FilterKind::HighPass, 85.0f, 0.9f, 0.0f},  {FilterKind::Peak, 115.0f, 1.2f, 3.0f},
    {FilterKind::Peak, 420.0f, 1.0f, -3.5f},    {FilterKind::Peak, 2700.0f, 1.3f, 4.0f},
    {FilterKind::LowPass, 5200.0f, 0.8f, 0.0f}, {FilterKind::LowPass, 6000.0f, 0.6f, 0.0f},
};

// Used for both the audio sections and the drawn list, so a change here reaches both. Its size
// must match Amp::TONE_STACK.
std::array<AmpFilter, 4> tone_stack(float bass, float mid, float treble, float presence) {
  return {{{FilterKind::LowShelf, 130.0f, 0.707f, bass},
           {FilterKind::Peak, 650.0f, 0.7f, mid},
           {FilterKind::HighShelf, 3200.0f, 0.707f, treble},
           {FilterKind::Peak, 4200.0f, 0.9f, presence}}};
}

// Frames run through each pass at once.
constexpr size_t RUN = 64;

}  // namespace

std::vector<AmpFilter> amp_filters(bool cab, float bass, float mid, float treble, float presence) {
  const auto stack = tone_stack(bass, mid, treble, presence);
  std::vector<AmpFilter> out(stack.begin(), stack.end());
  if (cab) out.insert(out.end(), std::begin(CABINET_FILTERS), std::end(CABINET_FILTERS));
  return out;
}

// The bias makes the curve lopsided: with 0.15, an input of 1 gives about 0.67 and -1 gives about
// -0.84. Subtracting tanh(bias) keeps silence at zero.
float amp_tube(float x, float bias) { return std::tanh(x + bias) - std::tanh(bias); }

Amp::Amp() { set_params(defaults_of(AMP_PARAMS)); }

void Amp::prepare(float sample_rate, uint32_t) {
  sample_rate_ = sample_rate;
  traces_.prepare(sample_rate);
}

void Amp::set_params(const ParamMap& params) {
  values_.read(params);
  // An absent level falls back to -6 dB.
  const ParamValues given(params, AMP_PARAMS);
  // Has to come after read(), which would otherwise replace the fallback.
  values_.set(AMP_LEVEL, given.or_absent(AMP_LEVEL, -6.0f));
  apply_values();
}

// A refused index returns false before any gain or filter is touched.
bool Amp::set_param_real(uint32_t index, double value) {
  if (!values_.set(index, value)) return false;
  apply_values();
  return true;
}

void Amp::apply_values() {
  const auto& v = values_;
  model_ = static_cast<uint8_t>(v.choice(AMP_MODEL, 0, 2));
  drive_ = db_to_linear(v[AMP_GAIN]);
  cab_on_ = v.on(AMP_CAB);
  level_ = db_to_linear(v[AMP_LEVEL]);
  const auto stack = tone_stack(v[AMP_BASS], v[AMP_MID], v[AMP_TREBLE], v[AMP_PRESENCE]);
  const float sr = sample_rate_;
  // Designs one biquad and copies it to lanes 0 and 1, so both channels get the same filter.
  auto design = [sr](BiquadLanes& lanes, FilterKind kind, float hz, float q, float db) {
    Biquad b;
    b.set(kind, sr, hz, q, db);
    lanes.set_lane(0, b);
    lanes.set_lane(1, b);
  };
  Sections& s = sections_;
  design(s.input_high_pass, FilterKind::HighPass, INPUT_HIGH_PASS_HZ[model_], 0.707f, 0.0f);
  design(s.voicing, FilterKind::Peak, 750.0f, 0.6f, VOICING_DB[model_]);
  design(s.post_high_pass, FilterKind::HighPass, 160.0f, 0.707f, 0.0f);
  design(s.post_low_pass, FilterKind::LowPass, POST_LOW_PASS_HZ[model_], 0.707f, 0.0f);
  design(s.second_high_pass, FilterKind::HighPass, 60.0f, 0.707f, 0.0f);
  for (size_t i = 0; i < TONE_STACK; ++i)
    design(s.tone_stack[i], stack[i].kind, stack[i].hz, stack[i].q, stack[i].db);
  for (size_t i = 0; i < CABINET; ++i) {
    const AmpFilter& f = CABINET_FILTERS[i];
    design(s.cabinet[i], f.kind, f.hz, f.q, f.db);
  }
}

// Runs of frames in passes, both channels at once in the lanes of the filters: the input stage,
// the preamp curve four frames at a time, the post-tube filters, the second stage, then the tone
// stack and cabinet. Each sample meets the same operations in the same order as in a
// sample-by-sample loop.
void Amp::process(std::span<float> left, std::span<float> right, const ProcessCtx&) {
  // With spans of unequal length, the extra frames of the longer one are left as they are.
  const size_t n = std::min(left.size(), right.size());
  const float second_gain = SECOND_STAGE_GAIN[model_];
  const bool high_gain = model_ == MODEL_HIGH_GAIN;
  Sections& s = sections_;
  float input_peak = 0.0f, drive_peak = 0.0f, output_peak = 0.0f;
  // Zeroed because curve() works in fours and may read past m: a run of 5 frames processes 8
  // values. RUN is a multiple of four, so this stays inside the buffer, and the surplus is never
  // output.
  float ch[2][RUN] = {}, mono[RUN];

  // A tanh pass over both channels' values of the run: a x + bias, then tanh, plus offset.
  auto curve = [&](size_t m, float a, float bias, float offset) {
    for (int c = 0; c < 2; ++c)
      for (size_t k = 0; k < m; k += 4)
        store_lanes(ch[c] + k, tanh_lanes(a * load_lanes(ch[c] + k) + bias) + offset);
  };
  // An IIR pass over the run through the given sections, in order.
  auto filter = [&](size_t m, std::initializer_list<BiquadLanes*> chain) {
    // Frames must go in order because each section feeds on its own past. Chaining sections within
    // a frame gives the same result as a separate pass for each.
    for (size_t k = 0; k < m; ++k) {
      Lanes y = {ch[0][k], ch[1][k], 0.0f, 0.0f};
      for (BiquadLanes* b : chain) y = b->tick(y);
      ch[0][k] = y[0];
      ch[1][k] = y[1];
    }
  };

  for (size_t at = 0; at < n; at += RUN) {
    const size_t m = std::min(RUN, n - at);
    // A section whose state stopped being finite starts again: a bad sample costs only its run.
    for (BiquadLanes& b : s.cabinet) b.recover();
    for (BiquadLanes& b : s.tone_stack) b.recover();
    for (BiquadLanes* b :
         {&s.input_high_pass, &s.voicing, &s.post_high_pass, &s.post_low_pass, &s.second_high_pass})
      b->recover();
    for (size_t k = 0; k < m; ++k) {
      const Lanes x = {left[at + k], right[at + k], 0.0f, 0.0f};
      // The running peak comes first in the list, so a NaN sample compares false and leaves it
      // unchanged.
      input_peak = std::max({input_peak, std::fabs(x[0]), std::fabs(x[1])});
      // Low end is cut and the voicing applied before the drive, so both shape what the curve
      // distorts. The drive peak is taken ahead of the curve and can exceed 1.
      const Lanes p = drive_ * s.voicing.tick(s.input_high_pass.tick(x));
      drive_peak = std::max({drive_peak, std::fabs(p[0]), std::fabs(p[1])});
      ch[0][k] = p[0];
      ch[1][k] = p[1];
    }
    // The last argument is -tanh(0.15) worked out beforehand; a new bias needs a new offset, or
    // silence would come out as a constant level.
    curve(m, 1.0f, 0.15f, -0.14888504f);  // amp_tube(p, 0.15)
    if (second_gain > 0.0f) {
      // These filters need a pass of their own here, since the next curve is nonlinear and must
      // see their finished output. The clean model has no such curve and runs all its remaining
      // filters in one pass.
      filter(m, {&s.post_high_pass, &s.post_low_pass});
      curve(m, second_gain, -0.1f, 0.0996680f);  // amp_tube(k y, -0.1)
      // Also removes the constant level that a lopsided curve adds to a loud signal.
      filter(m, {&s.second_high_pass});
      // With no bias this curve is symmetric and needs no offset.
      if (high_gain) curve(m, 2.5f, 0.0f, 0.0f);
      if (cab_on_)
        filter(m, {&s.tone_stack[0], &s.tone_stack[1], &s.tone_stack[2], &s.tone_stack[3], &s.cabinet[0],
                   &s.cabinet[1], &s.cabinet[2], &s.cabinet[3], &s.cabinet[4], &s.cabinet[5]});
      else
        filter(m, {&s.tone_stack[0], &s.tone_stack[1], &s.tone_stack[2], &s.tone_stack[3]});
    } else if (cab_on_) {
      filter(m, {&s.post_high_pass, &s.post_low_pass, &s.tone_stack[0], &s.tone_stack[1], &s.tone_stack[2],
                 &s.tone_stack[3], &s.cabinet[0], &s.cabinet[1], &s.cabinet[2], &s.cabinet[3], &s.cabinet[4],
                 &s.cabinet[5]});
    } else {
      filter(m, {&s.post_high_pass, &s.post_low_pass, &s.tone_stack[0], &s.tone_stack[1], &s.tone_stack[2],
                 &s.tone_stack[3]});
    }
    for (size_t k = 0; k < m; ++k) {
      const float ol = level_ * ch[0][k], orr = level_ * ch[1][k];
      left[at + k] = ol;
      right[at + k] = orr;
      output_peak = std::max({output_peak, std::fabs(ol), std::fabs(orr)});
      // The trace gets the average of both channels, after the level: 0.4 and 0.2 give 0.3.
      mono[k] = (ol + orr) * 0.5f;
    }
    traces_.push_audio_block(0, {mono, m});
  }
  traces_.set_meter(METER_INPUT, input_peak);
  traces_.set_meter(METER_DRIVE, drive_peak);
  traces_.set_meter(METER_OUTPUT, output_peak);
}

// Clears the sections that the current model or cabinet switch bypasses too, so no old sound
// returns when they come into use.
void Amp::reset() {
  Sections& s = sections_;
  for (BiquadLanes& b : s.cabinet) b.reset();
  for (BiquadLanes& b : s.tone_stack) b.reset();
  for (BiquadLanes* b :
       {&s.input_high_pass, &s.voicing, &s.post_high_pass, &s.post_low_pass, &s.second_high_pass})
    b->reset();
}

}  // namespace plenvor::dsp::more
