/*
 * Filters a stereo block in place with a state-variable, ladder, comb or formant filter, and
 * separately computes the gain of these types at one frequency. prepare must come first, since it
 * sets the rate and allocates the comb line. Each process call turns the settings into a target
 * Ramp, glides to it from the previous block's target and hands the block to the loop for the
 * type. Integrators, delay line and damping memory carry over between blocks until reset clears
 * them. response_db uses none of that state: it repeats the loops' constants in closed form, so a
 * changed constant must be changed in both.
 */
#include "dsp/ulvo/filter.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "dsp/ulvo/tables.h"

namespace plenvor::dsp::ulvo::filter {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr float PI_F = 3.14159265358979323846f;
constexpr float SQRT2 = 1.41421356237309505f;

// The upper limit stays below half the rate, where the tangent in process would run off to
// infinity; at 48000 Hz it is 22080 Hz. response_db uses the same limits.
float cutoff_of(const Settings& s, float sr) { return std::clamp(s.cutoff, 16.0f, 0.46f * sr); }

// The meaning of k depends on the type. For ladder and comb it is feedback, kept below 4 and 1,
// where the loops would sustain themselves. For the others it is damping, which falls as resonance
// rises: from 1.41 to 0.035 for the state-variable types and from 0.25 to 0.05 for the formants.
float k_of(uint64_t type, float r) {
  switch (type) {
    case LADDER: return 3.9f * r;
    case COMB: return 0.985f * r;
    case FORMANT: return 1.0f / (16.0f * r + 4.0f);
    default: return type > FORMANT ? 1.0f / (16.0f * r + 4.0f) : 1.0f / (0.707f * std::pow(40.0f, r));
  }
}

// Odd saturator t (t^2 + 27) / (9 t^2 + 27) on t held to [-3, 3]: 1 at 3, slope 1 at 0.
inline float soft(float t) {
  // Without the clamp the curve would not level off: for large t the quotient grows like t / 9.
  t = std::clamp(t, -3.0f, 3.0f);
  const float t2 = t * t;
  return t * (t2 + 27.0f) / (9.0f * t2 + 27.0f);
}

// The three formant frequencies of a vowel morph, scaled by fc / 1000 and held to [30, 0.45 sr].
std::array<float, 3> formants(float morph, float fc, float sr) {
  const float m = std::clamp(morph, 0.0f, 1.0f);
  // Morph spans five table rows. The row stops at 3 so that row + 1 exists; at morph 1 the
  // fraction is then 1 and lands on the last row. Morph 0.6 gives 2.4: row 2, fraction 0.4.
  const size_t row = std::min(static_cast<size_t>(4.0f * m), size_t{3});
  const float f = 4.0f * m - static_cast<float>(row);
  std::array<float, 3> out{};
  for (size_t i = 0; i < 3; ++i) {
    const float a = tables::VOWELS[row][i], b = tables::VOWELS[row + 1][i];
    out[i] = std::clamp((a + f * (b - a)) * fc / 1000.0f, 30.0f, 0.45f * sr);
  }
  return out;
}

// The coefficients of a state-variable section for g and k.
struct Coefs {
  float a1, a2, a3;
};
inline Coefs coefs(float g, float k) {
  // This division solves the section's feedback within the same sample, so no unit delay is needed
  // in the loop. With g and k not negative the divisor is at least 1.
  const float a1 = 1.0f / (1.0f + g * (g + k));
  const float a2 = g * a1;
  return {a1, a2, g * a2};
}

// One state-variable section step: answers band and low, updates the two integrators.
struct Svf {
  float band, low;
};
inline Svf svf_step(float e, const Coefs& c, float& s1, float& s2) {
  const float t = e - s2;
  const float band = c.a1 * s1 + c.a2 * t;
  const float low = s2 + c.a2 * s1 + c.a3 * t;
  // Both outputs are computed from the old states, so the integrators are updated only afterwards.
  // The doubled form is the trapezoidal rule, which keeps the section stable while g and k move.
  s1 = 2.0f * band - s1;
  s2 = 2.0f * low - s2;
  return {band, low};
}

// The driven input of a frame: with drive, the saturator at (1 + 7d) x scaled back by sqrt(1 + 7d).
inline float driven(float x, float d, bool drive) {
  // A drive of 0 must bypass the saturator, since soft bends the signal even at gain 1: an input
  // of 1 would come out as 0.78.
  if (!drive) return x;
  const float a = 1.0f + 7.0f * d;
  return soft(a * x) / std::sqrt(a);
}

}  // namespace

// The drive flag looks at both ends, so a glide to or from zero drive stays on the saturator for
// the whole block. n must not be 0; process returns before that.
Filter::Glide::Glide(const Ramp& a, const Ramp& b, size_t n) : from(a), drive(a.d > 0.0f || b.d > 0.0f) {
  const float inv = 1.0f / static_cast<float>(n);
  step = {(b.g - a.g) * inv, (b.k - a.k) * inv, (b.d - a.d) * inv, (b.w - a.w) * inv,
          (b.delay - a.delay) * inv};
}

Filter::Ramp Filter::Glide::at(size_t i) const {
  // Counting from 1 makes the last frame reach the target, which is where the next block starts.
  // With 4 frames the shares are 1/4, 2/4, 3/4 and 1.
  const float f = static_cast<float>(i + 1);
  return {from.g + f * step.g, from.k + f * step.k, from.d + f * step.d, from.w + f * step.w,
          from.delay + f * step.delay};
}

void Filter::prepare(float sample_rate) {
  sample_rate_ = sample_rate;
  size_t length = 1;
  const size_t least = static_cast<size_t>(std::floor(sample_rate / 25.0f)) + 7;
  while (length <= least) length *= 2;
  // One buffer serves both channels, each with its own half as a ring.
  line_.assign(length, 0.0f);
  reset();
}

void Filter::reset() {
  std::fill(line_.begin(), line_.end(), 0.0f);
  for (auto& s : svf_) s.fill(0.0f);
  for (auto& s : ladder_) s.fill(0.0f);
  feedback_.fill(0.0f);
  write_ = 0;
  initialised_ = false;
}

void Filter::process(const Settings& s, float* left, float* right, size_t n) {
  // Never prepared: no rate and no comb line, so the input passes unchanged.
  if (n == 0 || !(sample_rate_ > 0.0f) || line_.size() < 8) return;
  const float sr = sample_rate_;
  const float fc = cutoff_of(s, sr);
  const float r = std::clamp(s.resonance, 0.0f, 1.0f);
  // Type numbers past the last are treated as FORMANT, here and in response_db.
  const uint64_t type = std::min<uint64_t>(s.type, FORMANT);
  const float half = static_cast<float>(line_.size() / 2);
  const Ramp to{std::tan(PI_F * fc / sr), k_of(type, r), std::clamp(s.drive, 0.0f, 1.0f),
                std::clamp(s.mix, 0.0f, 1.0f), std::clamp(sr / fc, 2.0f, half - 2.0f)};
  // The first block after a reset starts at its own target, so nothing glides up from zero.
  const Glide glide(initialised_ ? previous_ : to, to, n);
  previous_ = to;
  initialised_ = true;

  float* io[2] = {left, right};
  if (type == FORMANT) {
    // The formant frequencies are set once per block and do not glide; only k, drive and mix do.
    const std::array<float, 3> f = formants(s.morph, fc, sr);
    const std::array<float, 3> g = {std::tan(PI_F * f[0] / sr), std::tan(PI_F * f[1] / sr),
                                    std::tan(PI_F * f[2] / sr)};
    for (size_t ch = 0; ch < 2; ++ch) process_formant(glide, g, io[ch], ch, n);
  } else if (type == COMB) {
    for (size_t ch = 0; ch < 2; ++ch) process_comb(glide, std::clamp(s.morph, 0.0f, 1.0f), io[ch], ch, n);
    // process_comb reads write_ as the start of the block for both channels, so it moves on only
    // after the second one.
    write_ = (write_ + n) % (line_.size() / 2);
  } else if (type == LADDER) {
    for (size_t ch = 0; ch < 2; ++ch) process_ladder(glide, io[ch], ch, n);
  } else {
    run_svf(type, glide, left, right, n);
  }
}

// The state-variable types run both channels in one pass: the two chains are independent, so
// their steps overlap, and a gliding setting's divisions are made once per frame for both.
template <uint64_t TYPE>
void Filter::process_svf(const Glide& glide, float* left, float* right, size_t n) {
  auto& sl = svf_[0];
  auto& sr = svf_[1];
  // Steady g and k (no setting changed) need the divisions once per block.
  const bool steady = glide.step.g == 0.0f && glide.step.k == 0.0f;
  // The second section of the 24 dB types has the fixed damping SQRT2, so resonance acts in the
  // first section alone. For a steady block these values hold throughout.
  Coefs c1 = coefs(glide.from.g, glide.from.k), c2 = coefs(glide.from.g, SQRT2);
  const auto out = [&](float e, const Svf& a, float k, float& s3, float& s4) {
    // TYPE is a template constant, so the choice is settled at compile time and costs nothing per
    // frame.
    switch (TYPE) {
      case LP12: return a.low;
      case LP24: return svf_step(a.low, c2, s3, s4).low;
      case HP12: return e - k * a.band - a.low;
      case HP24: {
        const float h = e - k * a.band - a.low;
        const Svf b = svf_step(h, c2, s3, s4);
        return h - SQRT2 * b.band - b.low;
      }
      case BP: return k * a.band;
      case NOTCH: return e - k * a.band;
      // The input is high + k * band + low, so this equals low minus high.
      default: return k * a.band + 2.0f * a.low - e;  // peak
    }
  };
  for (size_t i = 0; i < n; ++i) {
    const Ramp v = glide.at(i);
    const float k = v.k, w = v.w;
    if (!steady) {
      c1 = coefs(v.g, k);
      c2 = coefs(v.g, SQRT2);
    }
    const float el = driven(left[i], v.d, glide.drive), er = driven(right[i], v.d, glide.drive);
    const Svf al = svf_step(el, c1, sl[0], sl[1]), ar = svf_step(er, c1, sr[0], sr[1]);
    const float yl = out(el, al, k, sl[2], sl[3]), yr = out(er, ar, k, sr[2], sr[3]);
    // Dry and wet are mixed here: w = 0 leaves the sample as it was and w = 1 replaces it.
    left[i] += w * (yl - left[i]);
    right[i] += w * (yr - right[i]);
  }
}

void Filter::run_svf(uint64_t type, const Glide& glide, float* left, float* right, size_t n) {
  switch (type) {
    case LP12: return process_svf<LP12>(glide, left, right, n);
    case LP24: return process_svf<LP24>(glide, left, right, n);
    case HP12: return process_svf<HP12>(glide, left, right, n);
    case HP24: return process_svf<HP24>(glide, left, right, n);
    case BP: return process_svf<BP>(glide, left, right, n);
    case NOTCH: return process_svf<NOTCH>(glide, left, right, n);
    default: return process_svf<PEAK>(glide, left, right, n);
  }
}

void Filter::process_ladder(const Glide& glide, float* x, size_t ch, size_t n) {
  auto& s = ladder_[ch];
  for (size_t i = 0; i < n; ++i) {
    const Ramp v = glide.at(i);
    const float g = v.g, k = v.k, w = v.w;
    const float e = driven(x[i], v.d, glide.drive);
    const float G = 1.0f / (1.0f + g), H = g * G, H2 = H * H;
    // S is what the four stages would give for a zero input, from their states alone. The whole
    // ladder is then H^4 times its input plus S, which lets the next line solve the feedback
    // without a sample of delay.
    const float S = G * (s[3] + H * s[2] + H2 * s[1] + H2 * H * s[0]);
    // The factor 1 + k / 2 makes up part of the level that feedback takes from the lows: at k =
    // 3.9 the gain at 0 Hz is 2.95 / 4.9 = 0.6 instead of 0.2.
    float in = soft(((1.0f + 0.5f * k) * e - k * S) / (1.0f + k * H2 * H2));
    for (float& st : s) {
      // This v hides the frame's Ramp; what is still needed from it was copied to w above.
      const float v = H * (in - st);
      in = st + v;
      st += 2.0f * v;
    }
    x[i] += w * (in - x[i]);
  }
}

void Filter::process_comb(const Glide& glide, float morph, float* x, size_t ch, size_t n) {
  const size_t half = line_.size() / 2;
  float* line = line_.data() + ch * half;
  float& p = feedback_[ch];
  const float a = 0.9f * morph;
  const float h = static_cast<float>(half);
  for (size_t i = 0; i < n; ++i) {
    const Ramp v = glide.at(i);
    const float k = v.k, w = v.w, D = v.delay;
    const float e = driven(x[i], v.d, glide.drive);
    const size_t at = (write_ + i) % half;
    // Adding h keeps the position positive before the wrap. In a ring of 1024, writing at 5 with a
    // delay of 10.25 reads at 1018.75: a quarter of entry 1018 and three quarters of entry 1019.
    // The delay is at least 2, so both entries are written already.
    const float q = static_cast<float>(at) + h - D;
    const float qf = std::floor(q);
    const float frac = q - qf;
    const size_t i0 = static_cast<size_t>(qf) % half;
    const size_t i1 = (i0 + 1) % half;
    const float tap = line[i0] + frac * (line[i1] - line[i0]);
    // One-pole damping inside the loop: morph 0 passes the tap unchanged, and a higher morph makes
    // the highs die sooner.
    p = tap + a * (p - tap);
    // The tiny offset keeps a decaying loop from sinking into denormal numbers, which are slow to
    // compute.
    const float value = e + k * p + 1e-20f;
    line[at] = value;
    x[i] += w * ((1.0f - 0.5f * k) * value - x[i]);
  }
}

void Filter::process_formant(const Glide& glide, const std::array<float, 3>& g, float* x, size_t ch,
                             size_t n) {
  auto& st = svf_[ch];
  // Only k can change the coefficients within a block, as g is fixed for it.
  const bool steady = glide.step.k == 0.0f;
  std::array<Coefs, 3> c = {coefs(g[0], glide.from.k), coefs(g[1], glide.from.k), coefs(g[2], glide.from.k)};
  for (size_t i = 0; i < n; ++i) {
    const Ramp v = glide.at(i);
    const float k = v.k, w = v.w;
    const float e = driven(x[i], v.d, glide.drive);
    if (!steady) c = {coefs(g[0], k), coefs(g[1], k), coefs(g[2], k)};
    const float b1 = svf_step(e, c[0], st[0], st[1]).band;
    const float b2 = svf_step(e, c[1], st[2], st[3]).band;
    const float b3 = svf_step(e, c[2], st[4], st[5]).band;
    // k * band peaks at 1 at each formant, so the three weigh 2, 1.2 and 0.7, the weights
    // response_db uses.
    const float y = 2.0f * k * (b1 + 0.6f * b2 + 0.35f * b3);
    x[i] += w * (y - x[i]);
  }
}

float response_db(const Settings& s, float sample_rate, float frequency) {
  using C = std::complex<double>;
  const double sr = sample_rate;
  const double fc = cutoff_of(s, sample_rate);
  const double f = std::clamp<double>(frequency, 1.0, 0.499 * sr);
  const double tf = std::tan(PI * f / sr);
  // Both frequencies pass through the tangent as in the filter, so W is exactly 1 at the cutoff.
  // LP12 without resonance has k = 1.41 there, which gives a power of 0.5, or -3 dB.
  const double W = tf / std::tan(PI * fc / sr);
  const double r = std::clamp<double>(s.resonance, 0.0, 1.0);
  const double k = 1.0 / (0.707 * std::pow(40.0, r));
  const double W2 = W * W;
  const double D = (1.0 - W2) * (1.0 - W2) + (W * k) * (W * k);
  // The power denominator of the second section, whose squared damping is 2.
  const double second = (1.0 - W2) * (1.0 - W2) + 2.0 * W2;
  double h2 = 0.0;
  switch (std::min<uint64_t>(s.type, FORMANT)) {
    case LP12: h2 = 1.0 / D; break;
    case LP24: h2 = 1.0 / second / D; break;
    case HP12: h2 = W2 * W2 / D; break;
    case HP24: h2 = W2 * W2 / second * W2 * W2 / D; break;
    case BP: h2 = (W * k) * (W * k) / D; break;
    case NOTCH: h2 = (1.0 - W2) * (1.0 - W2) / D; break;
    case PEAK: h2 = (1.0 + W2) * (1.0 + W2) / D; break;
    case LADDER: {
      const double q = 3.9 * r;
      // Four equal one-pole stages, 1 / (1 + iW) each, written as magnitude and phase.
      const C G = std::pow(1.0 + W2, -2.0) * std::exp(C(0.0, -4.0 * std::atan(W)));
      h2 = (1.0 + q / 2.0) * (1.0 + q / 2.0) * std::norm(G) / std::norm(1.0 + q * G);
      break;
    }
    case COMB: {
      const double q = 0.985 * r;
      const double a = 0.9 * std::clamp<double>(s.morph, 0.0, 1.0);
      const double w = 2.0 * PI * f / sr;
      const C lp = (1.0 - a) / (1.0 - a * std::exp(C(0.0, -w)));
      const double delay = std::max(sr / fc, 2.0);
      const double N = std::ceil(delay);
      const double phi = N - delay;
      // The same two-entry interpolation as in process_comb: a delay of 10.25 takes a quarter at
      // 11 frames and three quarters at 10.
      const C Z = (1.0 - phi) * std::exp(C(0.0, -w * N)) + phi * std::exp(C(0.0, -w * (N - 1.0)));
      h2 = (1.0 - q / 2.0) * (1.0 - q / 2.0) / std::norm(1.0 - q * lp * Z);
      break;
    }
    default: {
      const std::array<float, 3> F = formants(s.morph, static_cast<float>(fc), sample_rate);
      const double kf = 1.0 / (16.0 * r + 4.0);
      const double weights[3] = {2.0, 1.2, 0.7};
      C sum = 0.0;
      for (size_t i = 0; i < 3; ++i) {
        const double Wi = tf / std::tan(PI * F[i] / sr);
        sum += weights[i] * C(0.0, Wi * kf) / C(1.0 - Wi * Wi, Wi * kf);
      }
      h2 = std::norm(sum);
      break;
    }
  }
  const double w = std::clamp<double>(s.mix, 0.0, 1.0);
  // The floors keep the logarithm away from zero, so the lowest answer is -180 dB.
  return static_cast<float>(20.0 *
                            std::log10(std::max((1.0 - w) + w * std::sqrt(std::max(h2, 1e-18)), 1e-9)));
}

}  // namespace plenvor::dsp::ulvo::filter
