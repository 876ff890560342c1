#include "dsp/builtin/reverb.h"

#include <algorithm>
#include <cmath>

#include "dsp/envelope.h"
#include "dsp/flush.h"
#include "dsp/param_list.h"

namespace plenvor::dsp::builtin {

namespace {

// Delay lengths in samples at 44.1 kHz, in processing order; the right channel's are longer by
// the stereo spread.
constexpr size_t COMB_TUNING[Reverb::COMBS] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr size_t ALLPASS_TUNING[Reverb::ALLPASSES] = {556, 441, 341, 225};
constexpr size_t STEREO_SPREAD = 23;
constexpr float TUNING_RATE = 44100.0f;
constexpr float MEAN_COMB = 1378.0f;  // samples at 44.1 kHz
constexpr float INPUT_GAIN = 0.015f, WET_GAIN = 3.0f, ALLPASS_FEEDBACK = 0.5f;

// The names set_params reads and their defaults (no ranges: the owner passes sensible values).
constexpr ParamSpec SETTINGS[] = {
    {"size", "", "", 0.0, 0.0, 0.6},         {"damping", "", "", 0.0, 0.0, 0.4},
    {"predelay_ms", "", "", 0.0, 0.0, 20.0}, {"low_cut", "", "", 0.0, 0.0, 200.0},
    {"width", "", "", 0.0, 0.0, 1.0},        {"mix", "", "", 0.0, 0.0, 0.2},
};
constexpr size_t SIZE = param_index(SETTINGS, "size");
constexpr size_t DAMPING = param_index(SETTINGS, "damping");
constexpr size_t PREDELAY = param_index(SETTINGS, "predelay_ms");
constexpr size_t LOW_CUT = param_index(SETTINGS, "low_cut");
constexpr size_t WIDTH = param_index(SETTINGS, "width");
constexpr size_t MIX = param_index(SETTINGS, "mix");

size_t scaled(float scale, size_t tuning) {
  const size_t n = static_cast<size_t>(scale * static_cast<float>(tuning));
  return n > 0 ? n : 1;
}

float feedback_of(float size) { return 0.28f * size + 0.7f; }

// One comb over a run: each frame reads the line, filters it into the loop, writes the input and
// the loop back, and adds what it read to `sum`. Runs up to the line's end need no wrap test.
void run_comb(Comb& comb, const float* in, float* sum, size_t frames, float feedback, float damp) {
  float* line = comb.buffer.data();
  const size_t n = comb.buffer.size();
  size_t index = comb.index;
  float store = comb.filter_store;
  const float pass = 1.0f - damp;
  for (size_t k = 0; k < frames;) {
    const size_t run = std::min(frames - k, n - index);
    for (size_t end = k + run; k < end; ++k, ++index) {
      const float y = line[index];
      store = pass * y + damp * store;
      line[index] = flush_small(in[k] + feedback * store);
      sum[k] += y;
    }
    if (index == n) index = 0;
  }
  comb.index = index;
  comb.filter_store = recovered(store);
}

void run_allpass(Allpass& allpass, float* v, size_t frames) {
  float* line = allpass.buffer.data();
  const size_t n = allpass.buffer.size();
  size_t index = allpass.index;
  for (size_t k = 0; k < frames;) {
    const size_t run = std::min(frames - k, n - index);
    for (size_t end = k + run; k < end; ++k, ++index) {
      const float b = line[index];
      line[index] = flush_small(v[k] + ALLPASS_FEEDBACK * b);
      v[k] = b - v[k];
    }
    if (index == n) index = 0;
  }
  allpass.index = index;
}

}  // namespace

float reverb_rt60(float size, float damping, float sample_rate, float frequency) {
  const double d = 0.4 * std::clamp(static_cast<double>(damping), 0.0, 1.0);
  const double f = std::clamp(static_cast<double>(frequency), 1.0, 0.49 * sample_rate);
  const double feedback = 0.28 * std::clamp(static_cast<double>(size), 0.0, 1.0) + 0.7;
  const double w = 2.0 * M_PI * f / sample_rate;
  const double g =
      std::clamp(feedback * (1.0 - d) / std::sqrt(d * d + 1.0 - 2.0 * d * std::cos(w)), 0.001, 0.9995);
  return static_cast<float>(-3.0 * (MEAN_COMB / TUNING_RATE) / std::log10(g));
}

Reverb::Reverb() : tap_(std::make_shared<FxTap>(0, 0)) {}

void Reverb::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  const float scale = sample_rate / TUNING_RATE;
  for (int c = 0; c < 2; ++c) {
    const size_t spread = c == 0 ? 0 : STEREO_SPREAD;
    std::vector<Comb> combs(COMBS);
    for (size_t i = 0; i < COMBS; ++i) combs[i].buffer.assign(scaled(scale, COMB_TUNING[i] + spread), 0.0f);
    std::vector<Allpass> allpasses(ALLPASSES);
    for (size_t i = 0; i < ALLPASSES; ++i)
      allpasses[i].buffer.assign(scaled(scale, ALLPASS_TUNING[i] + spread), 0.0f);
    combs_[c].swap(combs);
    allpasses_[c].swap(allpasses);
  }
  std::vector<float>(static_cast<size_t>(sample_rate * 0.25f), 0.0f).swap(predelay_line_);
  predelay_write_ = 0;
}

void Reverb::set_params(const ParamMap& params) {
  const ParamValues v(params, SETTINGS);
  size_ = v[SIZE];
  damping_ = v[DAMPING];
  width_ = v[WIDTH];
  mix_ = v[MIX];
  // 0 ms (and anything under a sample, negative or not a number) is one sample; the line bounds
  // the rest.
  const size_t longest = std::max<size_t>(predelay_line_.size(), 2) - 1;
  const float samples = v[PREDELAY] * 0.001f * sample_rate_;
  predelay_length_ = !(samples >= 1.0f)                       ? 1
                     : samples >= static_cast<float>(longest) ? longest
                                                              : static_cast<size_t>(samples);
  for (Biquad& f : low_cut_) f.set(FilterKind::HighPass, sample_rate_, v[LOW_CUT], 0.707f, 0.0f);
}

void Reverb::reset() {
  for (int c = 0; c < 2; ++c) {
    for (Comb& comb : combs_[c]) {
      std::fill(comb.buffer.begin(), comb.buffer.end(), 0.0f);
      comb.filter_store = 0.0f;
    }
    for (Allpass& allpass : allpasses_[c]) std::fill(allpass.buffer.begin(), allpass.buffer.end(), 0.0f);
    low_cut_[c].reset();
  }
  std::fill(predelay_line_.begin(), predelay_line_.end(), 0.0f);
}

void Reverb::process(std::span<float> left, std::span<float> right, const ProcessCtx& /*ctx*/) {
  if (left.empty() || predelay_line_.empty()) return;
  const float feedback = feedback_of(size_), damp = 0.4f * damping_;
  const float wet1 = 0.5f + 0.5f * width_, wet2 = 0.5f - 0.5f * width_;
  const float dry = 1.0f - mix_;
  const size_t line_length = predelay_line_.size();
  // A prepare for a lower rate after the last set_params may leave the length beyond the new line.
  const size_t predelay = std::min(predelay_length_, std::max<size_t>(line_length, 2) - 1);
  float* io[2] = {left.data(), right.data()};
  for (size_t at = 0; at < left.size(); at += CHUNK) {
    const size_t frames = std::min(CHUNK, left.size() - at);
    const float* l = io[0] + at;
    const float* r = io[1] + at;
    float delayed[CHUNK], sums[2][CHUNK] = {};
    // The pre-delay: each frame reads its entry before the mono input is written; a non-finite
    // input enters as silence, so that it cannot circulate in the network.
    size_t write = predelay_write_;
    size_t read = (write + line_length - predelay) % line_length;
    for (size_t k = 0; k < frames; ++k) {
      delayed[k] = predelay_line_[read];
      predelay_line_[write] = flush_small((l[k] + r[k]) * INPUT_GAIN);
      read = read + 1 == line_length ? 0 : read + 1;
      write = write + 1 == line_length ? 0 : write + 1;
    }
    predelay_write_ = write;
    for (int c = 0; c < 2; ++c) {
      for (Comb& comb : combs_[c]) run_comb(comb, delayed, sums[c], frames, feedback, damp);
      for (Allpass& allpass : allpasses_[c]) run_allpass(allpass, sums[c], frames);
      Biquad& cut = low_cut_[c];
      for (size_t k = 0; k < frames; ++k) sums[c][k] = cut.tick(sums[c][k]);
      cut.recover();
    }
    for (size_t k = 0; k < frames; ++k) {
      const float y_l = sums[0][k], y_r = sums[1][k];
      const float wet_l = wet1 * y_l + wet2 * y_r, wet_r = wet1 * y_r + wet2 * y_l;
      io[0][at + k] = dry * l[k] + mix_ * wet_l * WET_GAIN;
      io[1][at + k] = dry * r[k] + mix_ * wet_r * WET_GAIN;
    }
  }
}

}  // namespace plenvor::dsp::builtin
