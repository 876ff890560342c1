// The recipe wavetables: fifteen parametric synthesis methods and the rows that set them.
#include "dsp/ulvo/recipes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/ulvo/partials.h"

namespace plenvor::dsp::ulvo::recipes {
namespace {

using namespace partials;
using tables::unit_hash;

// Computes wavetable spectra from a method name, six numbers and a position p that sweeps the
// sound from one end of a table to the other. The public render picks a method by name; some
// methods write partials straight into the bins, while others build a waveform in time and have it
// transformed. Those share the buffers in Transforms and overwrite them, so one Transforms must
// not serve two renders at once. RECIPES holds the rows whose numbers arrive as q, and q means
// something different in each method. Random-looking values come from hashes of fixed seeds and
// partial numbers, so rendering the same row at the same p repeats exactly.
float kf(size_t k) { return static_cast<float>(k); }
uint32_t u32(size_t k) { return static_cast<uint32_t>(k); }
// The whole part of a parameter, toward zero.
int whole(float x) { return static_cast<int>(std::trunc(x)); }
uint32_t seed_of(float x) { return static_cast<uint32_t>(std::max(std::trunc(x), 0.0f)); }
// The last bin a kind writes, plus one.
size_t end_of(std::span<Bin> bins) { return std::min(bins.size(), tables::BINS); }

// Rows of VOWELS.
constexpr std::array<std::array<uint8_t, 5>, 10> VOWEL_SEQS = {{
    {0, 1, 2, 3, 4}, {0, 3, 4}, {2, 1, 0}, {4, 2, 4}, {3, 0, 1},
    {4, 0, 4}, {2, 1, 0, 3}, {0, 2}, {3, 2, 3, 0}, {1, 4, 0, 2, 3},
}};
// Counts the real entries in each row of VOWEL_SEQS, whose short rows are padded with zeros. Since
// 0 is also a valid vowel, the padding can't be told apart by value. Keep each length at 2 or
// more, because vocal subtracts 2 from it without a check.
constexpr std::array<uint8_t, 10> VOWEL_SEQ_LENGTHS = {5, 3, 3, 3, 3, 3, 4, 2, 4, 5};

// Drawbar settings from 0 to 8, which organ divides by 8. Columns follow DRAWBAR_HARMONICS, not
// rising pitch: the second column sounds harmonic 3 and the third harmonic 2. The row count is
// tied to the limit of 7 in organ.
constexpr std::array<std::array<uint8_t, 9>, 8> REGISTRATIONS = {{
    {8, 0, 0, 0, 0, 0, 0, 0, 0},
    {8, 8, 0, 0, 0, 0, 0, 0, 0},
    {8, 8, 8, 0, 0, 0, 0, 0, 0},
    {8, 0, 8, 8, 0, 0, 0, 0, 4},
    {8, 8, 8, 8, 8, 8, 8, 8, 8},
    {0, 8, 0, 8, 0, 6, 0, 4, 2},
    {8, 4, 8, 0, 0, 0, 6, 0, 8},
    {6, 8, 6, 6, 4, 3, 5, 6, 7},
}};
// The harmonic each drawbar sounds at.
constexpr std::array<size_t, 9> DRAWBAR_HARMONICS = {1, 3, 2, 4, 6, 8, 10, 12, 16};

// High share of the pulse cycle. The last branch of chip blends entry i with entry i + 1, so
// adding a width also means changing the factor 3 and the cap of 2 there.
constexpr std::array<float, 4> DUTIES = {0.5f, 0.25f, 0.125f, 0.0625f};

using Params = std::array<float, 6>;

// Trial division up to the square root is enough, since a composite number has a divisor no larger
// than that: 9 is caught at d = 3 because 3 * 3 <= 9.
bool is_prime(size_t k) {
  if (k < 2) return false;
  for (size_t d = 2; d * d <= k; ++d)
    if (k % d == 0) return false;
  return true;
}

// Sums up to 400 sine partials. q[0] is the partial count, q[1] the exponent of the falloff over
// k, q[2] which partials are kept, q[3] how p moves their levels, and q[4] the seed used by the
// last shape.
void additive(const Params& q, std::span<Bin> b, float p) {
  const float count = std::clamp(q[0], 2.0f, 400.0f);
  // The loop stops at TOP, but the level formulas go on using the unclipped count, so their sweep
  // keeps its proportions.
  const size_t last = std::min<size_t>(static_cast<size_t>(count), TOP);
  const int set = whole(q[2]);
  const int shape = whole(q[3]);
  const uint32_t n = seed_of(q[4]);
  for (size_t k = 1; k <= last; ++k) {
    bool kept = true;
    // Set 1 keeps odd partials, 2 powers of two, 3 the primes plus the fundamental, 4 the
    // fundamental and multiples of 3 or 4; other values keep all. The power test clears the lowest
    // set bit: 8 & 7 is 0 and passes, 6 & 5 is 4 and fails.
    if (set == 1) kept = k % 2 == 1;
    else if (set == 2) kept = (k & (k - 1)) == 0;
    else if (set == 3) kept = k <= 2 || is_prime(k);
    else if (set == 4) kept = k == 1 || k % 3 == 0 || k % 4 == 0;
    if (!kept) continue;
    float a = 0.0f;
    if (shape == 0) {
      // Partials enter from the bottom, each fading in over one step of p * count. With count 64,
      // partial 10 starts when p * 64 passes 8.5 and is full at 9.5. At p = 0 the fundamental
      // already stands at 0.5, so the first frame isn't silent.
      a = clamp01(p * count - kf(k) + 1.5f);
    } else if (shape == 1) {
      // A bell of partials slides from 1 to count. For count 48 its centre is 24.5 at p = 0.5 and
      // its width about 7.9. The extra 0.6 on partial 1 keeps the pitch audible once the bell has
      // moved away.
      const float c = (count - 1.0f) * p + 1.0f;
      const float w = count / 7.0f + 1.0f;
      const float d = (kf(k) - c) / w;
      a = std::exp(-d * d) + (k == 1 ? 0.6f : 0.0f);
    } else if (shape == 2) {
      // Three crests lie across the series and move up by exactly one crest spacing as p goes from
      // 0 to 1, so the last frame equals the first. With count 64 the crests are about 21.3
      // partials apart. The 0.15 floor stops the gaps from emptying.
      const float c = 0.5f + 0.5f * std::cos(TWO_PI * (3.0f * kf(k) / count - p));
      a = 0.15f + 0.85f * c * c;
    } else if (shape == 3) {
      // Odd partials fall from 1 to 0.1 while even ones rise from 0.1 to 1; at p = 0.5 both stand
      // at 0.55.
      a = k % 2 ? 1.0f - 0.9f * p : 0.1f + 0.9f * p;
    } else {
      // Every kept partial gets its own starting point and speed. For hash values between 0 and 1
      // the sine turns through 1 to 4 half turns over the sweep, and squaring makes each half turn
      // one swell. The unsigned products may wrap, which is well defined.
      const float ua = unit_hash((n + 29 * u32(k)) * 0x9E3779B9u);
      const float ub = unit_hash((n + 13 * u32(k)) * 0x9E3779B9u);
      const float s = std::sin(PI * (ua + p * (1.0f + 3.0f * ub)));
      a = s * s + (k == 1 ? 0.5f : 0.0f);
    }
    // The phase depends on k and the seed but not on p, so a partial keeps its phase from frame to
    // frame and only its level moves.
    const float phi = shape == 4 ? TWO_PI * unit_hash((5 * u32(k) + n) * 0x9E3779B9u) : 0.0f;
    phased(b, k, a / std::pow(kf(k), q[1]), phi);
  }
}

// Slides a bell-shaped group of partials from q[0] to q[1], with width q[2], seed q[3] and falloff
// exponent q[4]. Levels and phases are hashed per partial and don't depend on p, so the bell
// passes over a fixed random pattern instead of reshuffling it in each frame.
void band(const Params& q, std::span<Bin> b, float p) {
  const float from = std::max(q[0], 1.0f);
  const float c = from + p * (std::max(q[1], 1.0f) - from);
  const float w = std::max(q[2], 0.5f);
  const uint32_t n = seed_of(q[3]);
  for (size_t k = 1; k <= TOP; ++k) {
    const float d = (kf(k) - c) / w;
    const float g = std::exp(-d * d);
    // Skips partials more than about 3 widths from the centre, where the bell is below 0.0001:
    // with width 4, those over 12 bins away.
    if (g <= 0.0001f) continue;
    phased(b, k, g * (0.4f + 0.6f * unit_hash(u32(k) * 0xDAA66D2Bu + n * 0x9E3779B9u)) / std::pow(kf(k), q[4]),
           TWO_PI * unit_hash(u32(k) * 0x9E3779B9u + n * 0xD1B78B09u));
  }
}

// Imitates hard sync: an inner wave runs r times faster and restarts with each cycle. q[0] picks
// the wave, q[1] and q[2] are the ratio at either end of the sweep, and q[3] blends from a hard to
// a soft window.
void sync(const Params& q, std::span<Bin> b, float p, tables::Transforms& t) {
  const float from = std::max(q[1], 1.0f);
  const float r = from + p * (std::max(q[2], 1.0f) - from);
  const float s = clamp01(q[3]);
  const int wave = whole(q[0]);
  from_time(b, t, [&](float time) {
    // Phase of the inner wave. At ratio 2.5 and time 0.6 it has run 1.5 turns, so c is 0.5; the
    // cycle ends in the middle of a turn, and that cut gives sync its edge.
    const float c = frac(r * time);
    float v = 1.0f - 2.0f * c;
    if (wave == 1) v = c < 0.5f ? 1.0f : -1.0f;
    else if (wave == 2) v = std::sin(TWO_PI * c);
    else if (wave == 3) v = 1.0f - 4.0f * std::fabs(c - 0.5f);
    // Fades only the last 1/24 of the cycle to zero, so time 0.98 gives 0.48. Softness s moves
    // from this window towards the raised cosine below, which is zero at both ends and removes the
    // jump at the restart.
    const float e = std::min(24.0f * (1.0f - time), 1.0f);
    const float h = 0.5f - 0.5f * std::cos(TWO_PI * time);
    return v * (e + s * (h - e));
  });
}

// Phase modulation with up to two modulators in series. q[0] is the carrier ratio, q[1] and q[2]
// the ratio and depth of the first modulator, q[3] and q[4] those of the one feeding it, and q[5]
// the carrier's feedback. A ratio of 0 in q[3] switches the inner modulator off.
void fm(const Params& q, std::span<Bin> b, float p, tables::Transforms& t) {
  const float carrier = q[0];
  const float m1 = q[1];
  const float m2 = q[3];
  // The sign of q[2] chooses what p sweeps. At 5, the outer depth runs from 0 to 5 and the inner
  // depth stays at q[4]; at -2.5, the outer depth stays at 2.5 and the inner one runs from 0 to
  // q[4].
  const float i1 = q[2] >= 0.0f ? p * q[2] : -q[2];
  const float i2 = q[2] >= 0.0f ? q[4] : p * q[4];
  const float fb = 0.5f * p * q[5];
  // A view into the transform's own buffer: what is written to y is what long_cycle_to_bins reads
  // afterwards.
  const std::span<float> y = t.long_cycle().signal();
  // Rows with feedback also come through here at p = 0, because fb scales with p.
  if (!(fb > 0.0f)) {
    // No feedback: every sample stands alone, so the sines run over whole cycles.
    std::vector<float> m(y.size());
    if (m2 > 0.0f) {
      for (size_t n = 0; n < m.size(); ++n) m[n] = m2 * (TWO_PI * long_t(n));
      sines(m);
      // m already holds the inner modulator's sine here and is reused for the phase of the outer
      // one, so the order of these loops and sines calls matters.
      for (size_t n = 0; n < m.size(); ++n) m[n] = m1 * (TWO_PI * long_t(n)) + i2 * m[n];
    } else {
      for (size_t n = 0; n < m.size(); ++n) m[n] = m1 * (TWO_PI * long_t(n));
    }
    sines(m);
    for (size_t n = 0; n < y.size(); ++n) y[n] = carrier * (TWO_PI * long_t(n)) + i1 * m[n];
    sines(y);
    tables::long_cycle_to_bins(t, b);
    return;
  }
  // With feedback, each sample depends on the two before it, so the first samples depend on the
  // end of the cycle. Repeating the cycle lets y1 and y2 carry over and settle; each pass
  // overwrites y, and only the last one is used.
  const size_t passes = 3;
  float y1 = 0.0f;
  float y2 = 0.0f;
  for (size_t pass = 0; pass < passes; ++pass) {
    for (size_t n = 0; n < y.size(); ++n) {
      const float th = TWO_PI * long_t(n);
      const float m = m2 > 0.0f ? std::sin(m1 * th + i2 * std::sin(m2 * th)) : std::sin(m1 * th);
      // fb already contains the factor 0.5, so this feeds back the mean of the last two outputs,
      // scaled by p * q[5].
      const float v = std::sin(carrier * th + i1 * m + fb * (y1 + y2));
      // Has to come before y1 is replaced, or both would hold the newest sample and the averaging
      // would be lost.
      y2 = y1;
      y1 = v;
      y[n] = v;
    }
  }
  tables::long_cycle_to_bins(t, b);
}

// Walks through a sequence of vowels by moving three resonance peaks over a harmonic series. q[0]
// picks the sequence, q[1] is the assumed fundamental in Hz, q[2] the peak sharpness, q[3] the
// falloff exponent and q[4] how far phases scatter.
void vocal(const Params& q, std::span<Bin> b, float p) {
  const size_t seq = static_cast<size_t>(seed_of(q[0])) % VOWEL_SEQS.size();
  const size_t length = VOWEL_SEQ_LENGTHS[seq];
  const float x = clamp01(p) * static_cast<float>(length - 1);
  // Capped so that entry i + 1 exists at the end of the sweep. For three vowels, p = 1 gives x =
  // 2, then i = 1 and f = 1, which lands exactly on the last vowel.
  const size_t i = std::min(static_cast<size_t>(x), length - 2);
  const float f = x - static_cast<float>(i);
  // The smoothstep on f has zero slope at both ends, so the sweep eases into and out of each vowel
  // instead of turning sharply there.
  const std::array<float, 3> fm = formants(VOWEL_SEQS[seq][i], VOWEL_SEQS[seq][i + 1], f * f * (3.0f - 2.0f * f));
  const float f0 = std::clamp(q[1], 40.0f, 600.0f);
  const float sharp = std::clamp(q[2], 2.0f, 30.0f);
  for (size_t k = 1; k <= TOP; ++k) {
    const float hz = f0 * kf(k);
    // The series ends at 12 kHz at the assumed pitch: at 82 Hz, partial 146 is the last one
    // written.
    if (hz > 12000.0f) break;
    // Each width is the formant divided by sharp, so peaks stay equally narrow in relative terms:
    // sharp 10 gives a tenth of the formant frequency.
    const float a = bump(hz, fm[0], fm[0] / sharp) + 0.6f * bump(hz, fm[1], fm[1] / sharp) +
                    0.35f * bump(hz, fm[2], fm[2] / sharp);
    // q[4] = 0 leaves all phases at zero, and 1 spreads them by up to a full turn for hash values
    // up to 1.
    phased(b, k, a / std::pow(kf(k), q[3]), TWO_PI * q[4] * unit_hash(0xA708A81Eu + u32(k - 1) * 0xDAA66D2Bu));
  }
}

// Drives a basic wave into a folder or clipper. q[0] is the wave, q[1] and q[2] the drive at
// either end, q[3] an offset and q[4] the folder. The drive never goes below 0.05, so the wave
// can't vanish or flip its sign.
void fold_kind(const Params& q, std::span<Bin> b, float p, tables::Transforms& t) {
  const float drive = std::max(q[1] + p * (q[2] - q[1]), 0.05f);
  const int wave = whole(q[0]);
  const int folder = whole(q[4]);
  from_time(b, t, [&](float time) {
    float w = std::sin(TWO_PI * time);
    if (wave == 1) w = 1.0f - 4.0f * std::fabs(time - 0.5f);
    else if (wave == 2) w = 1.0f - 2.0f * time;
    // The offset grows with p, so the sweep starts symmetric and then becomes lopsided, which
    // brings in even harmonics.
    const float h = w * drive + q[3] * p;
    // Turns back instead of clipping: h = 1 reaches the top, and h = 2 is back at 0.
    if (folder == 1) return std::sin(h * PI / 2.0f);
    if (folder == 2) return std::tanh(h);
    // Wraps h into -1 to 1 with a jump: h = 1.5 comes out as -0.5.
    if (folder == 3) return 2.0f * frac(0.5f * h + 0.5f) - 1.0f;
    return fold(h + 1.0f);
  });
}

// Phase distortion: reads a sine or cosine through a bent time axis. q[0] is the mode, q[1] the
// greatest amount of bend and q[2] the resonance ratio, which only mode 1 uses.
void pd(const Params& q, std::span<Bin> b, float p, tables::Transforms& t) {
  const float a = p * clamp01(q[1]);
  const int mode = whole(q[0]);
  from_time(b, t, [&](float time) {
    if (mode == 1) {
      // A faster sine under a decaying window. The window reaches zero at the end of the cycle, so
      // a fractional ratio still joins without a step. With q[1] = 1 and q[2] = 14, the ratio runs
      // from 1 to 15 as p rises, while the plain sine below fades out.
      return std::pow(1.0f - time, 1.0f + 2.0f * a) * std::sin(TWO_PI * time * (1.0f + a * std::max(q[2], 1.0f))) +
             0.3f * (1.0f - a) * std::sin(TWO_PI * time);
    }
    if (mode == 2) {
      const float d = 0.5f - 0.46f * a;
      const float u = 2.0f * time;
      const float c = frac(u);
      // Maps 0 to d onto the first half of the phase and the rest onto the second. With d = 0.5 it
      // changes nothing; smaller d rushes the first half. It runs twice per cycle, each run
      // covering half a turn of the cosine, which is why floor(u) is added.
      const float knee = c < d ? 0.5f * c / d : 0.5f + 0.5f * (c - d) / (1.0f - d);
      return std::cos(PI * (std::floor(u) + knee));
    }
    // At full bend d is 0.02, so the wave climbs from -1 to 1 in the first 2 % of the cycle and
    // falls back over the rest, close to a saw. The limit of 0.48 keeps d above zero for the
    // division.
    const float d = 0.5f - 0.48f * a;
    const float knee = time < d ? 0.5f * time / d : 0.5f + 0.5f * (time - d) / (1.0f - d);
    return -std::cos(TWO_PI * knee);
  });
}

// Blends two source spectra, q[0] and q[1]. Mode q[2] selects a shift, a smear, a stretch or a
// plain crossfade, and q[3] sets how strongly p acts, with 0 meaning 1. The crossfade doesn't use
// that strength.
void morph(const Params& q, std::span<Bin> b, float p) {
  Spectrum sa(tables::BINS);
  Spectrum sb(tables::BINS);
  source(seed_of(q[0]), sa);
  source(seed_of(q[1]), sb);
  const float s = q[3] == 0.0f ? p : p * q[3];
  const float w = 12.0f * s + 1.0f;
  // Blends magnitudes only, dropping phase; the smear and stretch modes set their own phases
  // later.
  const auto mix = [&](size_t j) { return std::abs(sa[j]) + p * (std::abs(sb[j]) - std::abs(sa[j])); };
  // Takes a signed index because the shift reads below bin 1; anything outside 1 to TOP counts as
  // silence.
  const auto a_at = [&](long j) { return j >= 1 && j <= static_cast<long>(TOP) ? sa[static_cast<size_t>(j)] : Bin{}; };
  const int mode = whole(q[2]);
  const size_t end = end_of(b);
  for (size_t k = 1; k < end; ++k) {
    Bin v;
    if (mode == 1) {
      // Bin k reads from 24 * s bins lower, which moves the first source upward. At s = 0.5, bin
      // 30 takes what was at 18. Fractional positions are shared between two neighbouring bins,
      // and the second source comes in at up to half level.
      const float e = kf(k) - 24.0f * s;
      const auto j = static_cast<long>(std::trunc(e));
      const float f = e - static_cast<float>(j);
      v = a_at(j) * (1.0f - f) + a_at(j + 1) * f + 0.5f * p * sb[k];
    } else if (mode == 2) {
      // Limited to 1 before the cast, since a negative float can't be converted to size_t.
      const auto lo = static_cast<size_t>(std::max(kf(k) - 2.0f * w, 1.0f));
      const size_t hi = std::min(static_cast<size_t>(kf(k) + 2.0f * w), TOP);
      float m = 0.0f;
      if (lo <= hi) {
        float sum = 0.0f;
        float weights = 0.0f;
        for (size_t j = lo; j <= hi; ++j) {
          const float d = (kf(j) - kf(k)) / w;
          const float g = std::exp(-d * d);
          sum += g * mix(j);
          weights += g;
        }
        // Dividing by the weights actually used keeps the level steady at the ends of the series,
        // where part of the window is cut off.
        m = sum / std::max(weights, 1e-6f);
      }
      const float phi = TWO_PI * p * unit_hash(u32(k) * 0x81AF1549u);
      v = Bin(m * std::cos(phi), m * std::sin(phi));
    } else if (mode == 3) {
      // Inverse of the stretch: partial j ends up near j to the power 1 + 0.6 * s, so at s = 1
      // partial 4 moves to about 9.2. Partial 1 stays where it is, which keeps the pitch.
      const float e = std::pow(kf(k), 1.0f / (1.0f + 0.6f * s));
      const auto j = static_cast<size_t>(e);
      const float f = e - kf(j);
      const float m1 = j >= 1 && j <= TOP ? mix(j) : 0.0f;
      const float m2 = j + 1 <= TOP ? mix(j + 1) : 0.0f;
      // A purely imaginary, negative bin is a sine in the usual transform convention, so all
      // stretched partials start at zero phase.
      v = Bin(0.0f, -((1.0f - f) * m1 + f * m2));
    } else {
      v = sa[k] * (1.0f - p) + sb[k] * p;
    }
    b[k] = v;
  }
}

// Lowers amplitude and time resolution of a basic wave. q[1] to q[2] sweeps the bits and q[3] to
// q[4] the steps per cycle. q[0] is numbered differently from fold_kind: 0 is the saw here, and
// values beyond 2 give the sine.
void crush(const Params& q, std::span<Bin> b, float p, tables::Transforms& t) {
  const float bits = std::clamp(q[1] + p * (q[2] - q[1]), 1.0f, 12.0f);
  // Steps per unit of amplitude: 2 bits give 2, so the output can only be -1, -0.5, 0, 0.5 or 1.
  const float levels = std::pow(2.0f, bits) / 2.0f;
  const float steps = std::max(q[3] + p * (q[4] - q[3]), 2.0f);
  const int wave = whole(q[0]);
  from_time(b, t, [&](float time) {
    // Samples the wave at the middle of each held step. With 4 steps, time 0.3 falls in the second
    // one and reads the wave at 0.375.
    const float c = std::floor(time * steps) / steps + 0.5f / steps;
    float v = std::sin(TWO_PI * c);
    if (wave == 0) v = 1.0f - 2.0f * c;
    else if (wave == 1) v = c < 0.5f ? 1.0f : -1.0f;
    else if (wave == 2) v = 1.0f - 4.0f * std::fabs(c - 0.5f);
    return std::round(v * levels) / levels;
  });
}

// Fills the bins from a source shape, then scales them in place, so source has to run first. q[1]
// to q[2] is the tooth spacing in partials and q[3] the sharpness.
void comb(const Params& q, std::span<Bin> b, float p) {
  source(seed_of(q[0]), b);
  const float from = std::max(q[1], 1.5f);
  const float spacing = from + p * (std::max(q[2], 1.5f) - from);
  const float e = std::max(q[3], 0.2f);
  const size_t end = end_of(b);
  // Teeth sit at multiples of the spacing: at 24, partial 24 is scaled by 1.08 and partial 12,
  // midway, by only 0.08. A higher exponent narrows the teeth, and the 0.08 keeps a trace of the
  // source between them.
  for (size_t k = 1; k < end; ++k)
    b[k] *= std::pow(0.5f + 0.5f * std::cos(TWO_PI * kf(k) / spacing), e) + 0.08f;
}

// Lets each partial's level follow its own smooth random curve. q[0] is the seed, q[1] the partial
// count, q[2] the falloff exponent and q[3] the speed: at speed 1, p crosses four random points.
void walk(const Params& q, std::span<Bin> b, float p) {
  const auto count = static_cast<size_t>(std::clamp(q[1], 4.0f, 300.0f));
  const uint32_t n = seed_of(q[0]);
  const float v = 4.0f * p * std::max(q[3], 0.2f);
  for (size_t k = 1; k <= count; ++k) {
    // The offset per partial starts neighbours at different fractions, so they don't all reach
    // their random points at the same p.
    const float x = v + 3.7f * kf(k);
    const auto i = static_cast<int32_t>(std::floor(x));
    const float f = x - static_cast<float>(i);
    const uint32_t a = n * 0x9E3779B9u + u32(k) * 0x6BE305FDu;
    const float u0 = unit_hash(a + static_cast<uint32_t>(i) * 0xDE500ECDu);
    const float u1 = unit_hash(a + static_cast<uint32_t>(i + 1) * 0xDE500ECDu);
    // Eases between the random values at i and i + 1. The curve is flat at each whole x, so moving
    // on to the next pair leaves no kink.
    const float u = u0 + f * f * (3.0f - 2.0f * f) * (u1 - u0);
    phased(b, k, u * u / std::pow(kf(k), q[2]), TWO_PI * unit_hash(n * 0x5384540Fu + u32(k) * 0x9E3779B9u));
  }
  sine(b, 1, 0.5f);
}

// Scatters hashed partials between q[2] and q[3] over a steady fundamental. q[0] is the seed, q[1]
// the count and q[4] how far the entries are staggered over the sweep.
void metal(const Params& q, std::span<Bin> b, float p) {
  sine(b, 1, 0.8f);
  const auto count = static_cast<uint32_t>(std::clamp(q[1], 2.0f, 60.0f));
  const float lo = std::max(q[2], 1.0f);
  const float hi = std::min(std::max(q[3], q[2] + 2.0f), 900.0f);
  const uint32_t n = seed_of(q[0]);
  for (uint32_t j = 0; j < count; ++j) {
    const float e = unit_hash(n * 0xF66349ABu + j * 0xC17C334Du);
    // Spreads partials evenly by ratio, not by number: from 2 to 40, e = 0.5 gives about 8.9 and
    // rounds to 9. Rounding is needed because a bin holds a whole harmonic, and two partials may
    // land on the same one.
    const float k = std::round(lo * std::pow(hi / lo, e));
    if (k < 1.0f || k >= static_cast<float>(b.size())) continue;
    const float share = static_cast<float>(j) / static_cast<float>(count);
    // Later partials open later, yet all are full at p = 1. With q[4] = 2, the partial halfway
    // down the list starts at p = 1/3 and is full at p = 2/3.
    const float o = clamp01(p * (q[4] + 1.0f) - q[4] * share);
    phased(b, static_cast<size_t>(k),
           std::pow(o, 0.7f) * (0.3f + 0.7f * unit_hash(n * 0x9E3779B9u + j * 0x5384540Fu)) / (1.0f + 1.5f * share),
           TWO_PI * unit_hash(0xDAA66D2Bu + j * 0xCC623AF3u));
  }
}

// Crossfades two drawbar registrations, q[0] and q[1], with numbers above 7 held at the last row.
// q[2] scales an added click.
void organ(const Params& q, std::span<Bin> b, float p) {
  const auto& ra = REGISTRATIONS[std::min<uint32_t>(seed_of(q[0]), 7)];
  const auto& rb = REGISTRATIONS[std::min<uint32_t>(seed_of(q[1]), 7)];
  for (size_t j = 0; j < 9; ++j) {
    const float level = static_cast<float>(ra[j]) + p * (static_cast<float>(rb[j]) - static_cast<float>(ra[j]));
    phased(b, DRAWBAR_HARMONICS[j], level / 8.0f, 0.4f * kf(j));
  }
  // The click is 14 weak partials, every third one from 20 to 59; q[2] = 0 gives them zero level.
  for (size_t j = 0; j <= 13; ++j) {
    const size_t k = 20 + 3 * j;
    phased(b, k, 0.03f * q[2], kf(k));
  }
}

// Places two moving peaks on a falling series and folds the result. q[0] picks one of eight paths
// for the peak centres, q[1] sets the fold strength and q[2] the level of the added fundamental.
void growl(const Params& q, std::span<Bin> b, float p, tables::Transforms& t) {
  float c1 = 0.0f;
  float c2 = 0.0f;
  // Zero at both ends of the sweep and 1 in the middle, for paths that go out and come back.
  const float s = std::sin(PI * p);
  switch (seed_of(q[0]) % 8) {
    case 0: c1 = 22.0f * p + 3.0f; c2 = 28.0f - 20.0f * p; break;
    case 1: c1 = 4.0f + 10.0f * s; c2 = 14.0f + 30.0f * p; break;
    case 2: c1 = 6.0f + 18.0f * p * p; c2 = 9.0f + 4.0f * std::sin(TWO_PI * p); break;
    case 3: c1 = 2.0f + 6.0f * p; c2 = 40.0f - 30.0f * std::sqrt(p); break;
    case 4: c1 = 5.0f + 3.0f * std::sin(4.0f * PI * p); c2 = 20.0f + 18.0f * std::cos(TWO_PI * p); break;
    case 5: c1 = 3.0f + 30.0f * p; c2 = 3.5f + 31.0f * p; break;
    case 6: c1 = 12.0f - 9.0f * p; c2 = 16.0f + 26.0f * p; break;
    default: c1 = 2.5f + 14.0f * s * s; c2 = 6.0f + 30.0f * (1.0f - p); break;
  }
  // Peak widths grow with their centres, and the added 0.2 leaves a quiet 1/k bed under them, so
  // the folder has material wherever the peaks go.
  for (size_t k = 1; k <= TOP; ++k)
    sine(b, k, (2.2f * bump(kf(k), c1, 0.07f * c1 + 0.9f) + 1.7f * bump(kf(k), c2, 0.06f * c2 + 1.2f) + 0.2f) / kf(k));
  // reshape reads and writes bins up to TOP, so shorter spans skip it. With q[1] = 1.5 the drive
  // runs from 1.6 to 3.1.
  if (b.size() >= tables::BINS) reshape(b, (p + 0.4f) * q[1] + 1.0f, 0.15f * q[1], t);
  // Added after the fold so that this part of the fundamental reaches the result undistorted.
  sine(b, 1, q[2]);
}

// Builds console-style waves in time. q[0] picks the mode: 1 stepped triangle, 2 stacked octave
// pulses, 3 shift-register pattern, 4 stepped saw, anything else a pulse of changing width.
void chip(const Params& q, std::span<Bin> b, float p, tables::Transforms& t) {
  const int mode = whole(q[0]);
  if (mode == 1) {
    const float n = std::round(16.0f - 12.0f * p);
    from_time(b, t, [&](float time) {
      const float tri = 1.0f - 4.0f * std::fabs(frac(time + 0.25f) - 0.5f);
      // Rounds to multiples of 2 / n: n = 16 gives steps of 0.125, and n = 4 steps of 0.5.
      return std::round(tri * n / 2.0f) / (n / 2.0f);
    });
  } else if (mode == 2) {
    // The base pulse drops from 1 to 0.4 to make room for the octave above, which grows to 0.6 and
    // narrows from half to quarter width. The pulse two octaves up joins only after p = 0.5.
    const float g = 1.0f - 0.6f * p;
    from_time(b, t, [&](float time) {
      return (frac(time) < 0.5f ? g : -g) + p * (frac(2.0f * time) < 0.5f - 0.25f * p ? 0.6f : -0.6f) +
             std::max(p - 0.5f, 0.0f) * (frac(4.0f * time) < 0.5f ? 0.25f : -0.25f);
    });
  } else if (mode == 3) {
    // a runs from 3 to 8 as p goes from 0 to 1, giving patterns of 8, 16, 32 and then 64 steps.
    // The cap at 6 keeps the mask inside the 64 stored levels; a = 7 and 8 still differ, because a
    // also seeds the register.
    const uint32_t a = static_cast<uint32_t>(std::trunc(5.0f * p)) + 3;
    const uint32_t mask = (1u << std::min<uint32_t>(a, 6)) - 1;
    // The register after i shifts, for every step of the cycle.
    std::array<float, 64> level{};
    // For a from 3 to 8 this is a nonzero value below 65536. Zero must be avoided, since the
    // register would then stay at zero and the wave would be constant.
    uint32_t s = 977 * a + 44257;
    for (size_t i = 0; i < level.size(); ++i) {
      level[i] = (s & 2u) ? 0.8f : -0.8f;
      s = (s >> 1) ^ ((s & 1u) ? 0xB400u : 0u);
    }
    // The mask repeats the first part of the pattern: with 8 steps it plays eight times per cycle.
    from_time(b, t, [&](float time) { return level[static_cast<uint32_t>(std::trunc(64.0f * time)) & mask]; });
  } else if (mode == 4) {
    const float q4 = 4.0f - 2.0f * p;
    from_time(b, t, [&](float time) { return std::round((1.0f - 2.0f * time) * q4) / q4; });
  } else {
    const float x = 3.0f * p;
    // Capped at 2 so that DUTIES[i + 1] exists at p = 1, where f becomes 1 and the last width is
    // reached exactly.
    const auto i = std::min<size_t>(static_cast<size_t>(x), 2);
    const float f = x - kf(i);
    // Cubing f makes each width linger before the move to the next. At p = 0.5, i is 1 and f is
    // 0.5, so the duty has only gone from 0.25 to about 0.234.
    const float d = DUTIES[i] + f * f * f * (DUTIES[i + 1] - DUTIES[i]);
    from_time(b, t, [&](float time) { return time < d ? 1.0f : -1.0f; });
  }
}

}  // namespace

// Starting spectra for morph and comb: 1 square, 2 triangle, 3 sine, 4 narrow pulse, 5 and 6 a
// brighter and a softer saw, 7 a saw with hashed phases. Other numbers, 0 included, give the plain
// saw.
void source(unsigned shape, std::span<Bin> b) {
  switch (shape) {
    case 1:
      for (size_t k = 1; k <= TOP; k += 2) sine(b, k, 1.0f / kf(k));
      break;
    case 2:
      // The sign alternates along the odd partials: 1 and 5 are positive, 3 and 7 negative.
      // Without that the wave would not form a triangle.
      for (size_t k = 1; k <= TOP; k += 2) sine(b, k, ((k & 2) ? -1.0f : 1.0f) / (kf(k) * kf(k)));
      break;
    case 3: sine(b, 1, 1.0f); break;
    case 4:
      for (size_t k = 1; k <= TOP; ++k) {
        // The Fourier series of a pulse that is high for 12 % of the cycle; the phase term makes
        // it start at the beginning of the cycle instead of being centred there.
        const float phi = 0.12f * kf(k) * PI;
        cosine(b, k, 2.0f * std::sin(phi) / kf(k), phi);
      }
      break;
    case 5:
      for (size_t k = 1; k <= TOP; ++k) sine(b, k, 1.0f / std::pow(kf(k), 0.7f));
      break;
    case 6:
      for (size_t k = 1; k <= TOP; ++k) sine(b, k, 1.0f / std::pow(kf(k), 1.6f));
      break;
    case 7:
      for (size_t k = 1; k <= TOP; ++k) phased(b, k, 1.0f / kf(k), TWO_PI * unit_hash(0x7C3C1176u + u32(k - 1) * 0x28B7BD67u));
      break;
    default:
      for (size_t k = 1; k <= TOP; ++k) sine(b, k, 1.0f / kf(k));
      break;
  }
}

// Turns the bins into one cycle, folds it and turns it back, replacing the bins. It uses the cycle
// buffers in transforms, so anything held there is lost. bins must reach at least index TOP.
void reshape(std::span<Bin> bins, float drive, float bias, tables::Transforms& transforms) {
  fft::RealTransform<float>& t = transforms.cycle();
  const std::span<Bin> cycle_bins = t.spectrum();
  cycle_bins[0] = 0.0f;
  for (size_t k = 1; k <= TOP; ++k) cycle_bins[k] = bins[k] * 0.5f;
  cycle_bins[tables::BINS] = 0.0f;
  t.inverse();
  const std::span<float> w = t.signal();
  // The tiny start value keeps the division below defined when the input is silent.
  float peak = 1e-9f;
  for (float v : w) peak = std::max(peak, std::fabs(v));
  // Dividing by the peak makes drive mean the same for loud and quiet spectra; at drive 2 the
  // folder's input spans up to 4 units before the offset.
  for (float& v : w) v = fold(v / peak * drive + bias + 1.0f);
  t.forward();
  // Undoes the growth of an unnormalised forward transform, in which a sine of amplitude 1 sums to
  // CYCLE / 2.
  const float scale = 2.0f / static_cast<float>(tables::CYCLE);
  // Bins from 700 up are cleared rather than left as they came in, so the result has no partials
  // above 699.
  for (size_t k = 1; k <= TOP; ++k) bins[k] = k < 700 ? cycle_bins[k] * scale : Bin{};
}

// The names here must match the kind field in RECIPES letter for letter. An unknown name returns
// false and leaves the bins untouched.
bool render(std::string_view kind, const Params& params, std::span<Bin> bins, float p,
            tables::Transforms& transforms) {
  if (kind == "additive") additive(params, bins, p);
  else if (kind == "band") band(params, bins, p);
  else if (kind == "sync") sync(params, bins, p, transforms);
  else if (kind == "fm") fm(params, bins, p, transforms);
  else if (kind == "vocal") vocal(params, bins, p);
  else if (kind == "fold") fold_kind(params, bins, p, transforms);
  else if (kind == "pd") pd(params, bins, p, transforms);
  else if (kind == "morph") morph(params, bins, p);
  else if (kind == "crush") crush(params, bins, p, transforms);
  else if (kind == "comb") comb(params, bins, p);
  else if (kind == "walk") walk(params, bins, p);
  else if (kind == "metal") metal(params, bins, p);
  else if (kind == "organ") organ(params, bins, p);
  else if (kind == "growl") growl(params, bins, p, transforms);
  else if (kind == "chip") chip(params, bins, p, transforms);
  else return false;
  return true;
}

// Builds the transforms anew for this single call. To render many positions, create one Transforms
// and pass it to the other overload.
bool render(std::string_view kind, const Params& params, std::span<Bin> bins, float p) {
  tables::Transforms transforms;
  return render(kind, params, bins, p, transforms);
}

// Each row gives name, category, description, the kind that render looks up, a number, and the six
// values read as q[0] to q[5]. For example, Drift A runs walk with seed 1, 24 partials, exponent
// 1.3 and speed 1. Zeros after the values a kind reads are just filler. RECIPE_TABLES has to match
// the number of rows: extra rows fail to compile, but missing ones would be filled in silently.
const std::array<Recipe, RECIPE_TABLES> RECIPES = {{
    {"Soft Saw Stack", "analog", "three saws an octave apart fading in from the bottom", "additive", 16, {64, 1.2f, 2, 0, 0, 0}},
    {"Triangle Saw", "analog", "triangle sharpening into a saw", "morph", 16, {2, 0, 0, 0, 0, 0}},
    {"Pulse Saw", "analog", "narrow pulse filling out into a saw: nasal to full", "morph", 16, {4, 0, 0, 0, 0, 0}},
    {"Square Tri", "analog", "square softening to a triangle", "morph", 16, {1, 2, 0, 0, 0, 0}},
    {"Warm Clip", "analog", "sine driven into soft clipping: sine to rounded square", "fold", 32, {0, 1, 9, 0, 2, 0}},
    {"Diode Saw", "analog", "saw pushed through an asymmetric clipper: gains bite and even harmonics", "fold", 32, {2, 1, 5, 0.5f, 2, 0}},
    {"Bright Saw", "analog", "soft saw at 0 opening past a normal saw into an edgy, fizzy one", "morph", 16, {6, 5, 0, 0, 0, 0}},
    {"Hollow Morph", "analog", "odd and even harmonics trade places: hollow to nasal and back", "additive", 32, {80, 1, 0, 3, 0, 0}},
    {"Soft Sync Saw", "sync", "saw sync with a soft window: smooth vocal sweep, no buzz", "sync", 64, {0, 1, 9, 1, 0, 0}},
    {"Triangle Sync", "sync", "synced triangle: woody and flute-like at the bottom, whistling at the top", "sync", 64, {3, 1, 10, 0.4f, 0, 0}},
    {"Deep Sync", "sync", "saw sync from ratio 2 to 16: tearing, aggressive lead sweep", "sync", 64, {0, 2, 16, 0, 0, 0}},
    {"Square Sync Soft", "sync", "synced square with soft edges: hollow resonant sweep", "sync", 64, {1, 1, 7, 0.7f, 0, 0}},
    {"Sine Sync Wide", "sync", "windowed sine sweeping to ratio 20: pure formant whistle", "sync", 64, {2, 1, 20, 1, 0, 0}},
    {"Half Sync", "sync", "saw sync between ratios 1 and 2.5: thick, detuned-sounding edge for bass", "sync", 32, {0, 1, 2.5f, 0, 0, 0}},
    {"Sync Formant", "sync", "square sync 3 to 12 with soft window: talking sweep", "sync", 64, {1, 3, 12, 1, 0, 0}},
    {"Sine Fold", "digital", "sine through a sine folder, drive 1 to 9: glassy to screaming", "fold", 64, {0, 1, 9, 0, 1, 0}},
    {"Triangle Wrap", "digital", "triangle wrapped around itself: clean to ripping saw stacks", "fold", 64, {1, 1, 7, 0, 3, 0}},
    {"Asym Fold", "digital", "sine folded off-centre: growing even harmonics, vocal honk", "fold", 64, {0, 1, 6, 0.9f, 0, 0}},
    {"Saw Fold", "digital", "saw through a triangle folder: dense, buzzing, metallic", "fold", 64, {2, 1, 8, 0, 0, 0}},
    {"Phase Knee", "digital", "phase distortion from cosine to a sharp saw-like edge", "pd", 32, {0, 1, 0, 0, 0, 0}},
    {"Resonant PD", "digital", "phase-distortion resonance sweep: the windowed whistle of 80s digital synths", "pd", 64, {1, 1, 14, 0, 0, 0}},
    {"Double Knee", "digital", "two-cycle phase distortion: hollow octave to hard pulse", "pd", 32, {2, 1, 0, 0, 0, 0}},
    {"Crushed Saw", "digital", "saw from 8 bits down to 2", "crush", 32, {0, 8, 2, 256, 256, 0}},
    {"Downsampled Sine", "digital", "sine held at fewer and fewer points per cycle: 64 steps to 4", "crush", 32, {3, 12, 12, 64, 4, 0}},
    {"Lofi Triangle", "digital", "triangle losing both bits and sample rate", "crush", 32, {2, 6, 2, 48, 8, 0}},
    {"Crushed Square", "digital", "square with a staircase creeping in", "crush", 16, {3, 5, 1.5f, 32, 6, 0}},
    {"Partial Shift", "digital", "a saw whose partials slide up the series: detuned-bell shimmer from a harmonic wave", "morph", 64, {0, 3, 1, 1, 0, 0}},
    {"Stretch", "digital", "square with its spectrum stretched upward", "morph", 32, {1, 5, 3, 1, 0, 0}},
    {"Window Sweep", "spectral", "a band of partials sliding up from the fundamental to the 48th", "additive", 64, {48, 0.3f, 0, 1, 0, 0}},
    {"Rotating Partials", "spectral", "emphasis rotating through the series: endless phaser-like motion", "additive", 64, {64, 0.9f, 0, 2, 0, 0}},
    {"Prime Partials", "spectral", "only prime harmonics, added in order: hollow, bell-edged, unusual", "additive", 32, {60, 0.8f, 3, 0, 0, 0}},
    {"Breathing Partials", "spectral", "each of 32 partials swells and fades on its own", "additive", 64, {32, 0.9f, 0, 4, 3, 0}},
    {"Odd Window", "spectral", "sliding band of odd partials: clarinet to glassy reed", "additive", 64, {60, 0.4f, 1, 1, 0, 0}},
    {"Thirds Build", "spectral", "partials at thirds and fourths stacking up: organ-like chord inside one note", "additive", 32, {48, 0.7f, 4, 0, 0, 0}},
    {"Shimmer Partials", "spectral", "200 high partials breathing independently: airy, glittering", "additive", 64, {200, 0.6f, 0, 4, 9, 0}},
    {"Smear", "spectral", "saw blurring into a noise-like smear of itself", "morph", 32, {0, 7, 2, 1, 0, 0}},
    {"Square Smear", "spectral", "square dissolving: hollow tone into hiss", "morph", 32, {1, 7, 2, 1.5f, 0, 0}},
    {"Comb Sweep", "spectral", "saw through a comb whose teeth close in: flanger frozen in the wave", "comb", 64, {0, 24, 3, 2, 0, 0}},
    {"Sharp Comb", "spectral", "bright saw through a very sharp comb: ringing, resonator-like", "comb", 64, {5, 40, 4, 8, 0, 0}},
    {"Hollow Comb", "spectral", "square through a slow comb", "comb", 64, {1, 6, 30, 1.5f, 0, 0}},
    {"Octave Window", "spectral", "octave partials lit one after another", "additive", 32, {128, 0.2f, 2, 1, 0, 0}},
    {"Drift A", "evolving", "slow random walk through 24 warm partials: a pad that never sits still", "walk", 64, {1, 24, 1.3f, 1, 0, 0}},
    {"Drift B", "evolving", "random walk, brighter and busier", "walk", 64, {7, 60, 1, 1.6f, 0, 0}},
    {"Drift C", "evolving", "dark random walk of the first dozen partials", "walk", 64, {13, 12, 1.5f, 0.8f, 0, 0}},
    {"Glass Drift", "evolving", "random walk with a flat tilt: glittering, glassy clouds", "walk", 64, {21, 120, 0.6f, 2, 0, 0}},
    {"Slow Ulvo", "evolving", "emphasis rolling slowly through soft partials", "additive", 64, {24, 1.4f, 0, 2, 0, 0}},
    {"Aurora", "evolving", "a wide band of scattered partials sweeping upward", "band", 64, {4, 60, 14, 5, 0.3f, 0}},
    {"Halo", "evolving", "high partials breathing over a sine: a built-in shimmer", "additive", 64, {96, 0.5f, 2, 4, 5, 0}},
    {"Morning", "evolving", "soft saw into scattered-phase saw: clear to diffuse", "morph", 64, {6, 7, 0, 0, 0, 0}},
    {"Deep Drift", "evolving", "very slow walk, steep tilt: sub-heavy movement for drones", "walk", 64, {33, 40, 1.8f, 0.5f, 0, 0}},
    {"Cloud Comb", "evolving", "scattered saw through a moving comb", "comb", 64, {7, 9, 31, 1.2f, 0, 0}},
    {"Bass Vowels", "vocal", "a-e-i-o-u from a deep voice", "vocal", 64, {0, 82, 10, 0.5f, 0, 0}},
    {"Alto Vowels", "vocal", "a-e-i-o-u from a higher, softer voice", "vocal", 64, {0, 220, 7, 0.9f, 0, 0}},
    {"Ah Oh Oo", "vocal", "a-o-u: opening to closing mouth", "vocal", 48, {1, 130, 9, 0.7f, 0, 0}},
    {"Ee Eh Ah", "vocal", "i-e-a: bright to open", "vocal", 48, {2, 150, 9, 0.6f, 0, 0}},
    {"Yoy", "vocal", "u-i-u: the yoy of a talking bass", "vocal", 64, {3, 90, 14, 0.4f, 0, 0}},
    {"Wow", "vocal", "u-a-u: wow", "vocal", 64, {5, 100, 12, 0.5f, 0, 0}},
    {"Yeah", "vocal", "i-e-a-o with sharp formants", "vocal", 64, {6, 110, 16, 0.45f, 0, 0}},
    {"Breath Choir", "vocal", "airy a-i with scattered phases: a breathy choir", "vocal", 48, {7, 190, 5, 1, 0.8f, 0}},
    {"Oh Ee Oh Ah", "vocal", "o-i-o-a: a little phrase", "vocal", 64, {8, 120, 11, 0.55f, 0, 0}},
    {"Vowel Scramble", "vocal", "e-u-a-i-o: jumps between distant vowels", "vocal", 64, {9, 105, 13, 0.5f, 0, 0}},
    {"Soprano", "vocal", "a-o-e from a high voice: few, strong partials", "vocal", 48, {4, 300, 8, 0.8f, 0.1f, 0}},
    {"Whisper Vowels", "vocal", "a-e-i-o-u almost all breath", "vocal", 48, {0, 140, 4, 0.3f, 1, 0}},
    {"FM 1:3 Stack", "fm", "two modulators in series: sine to dense, clangorous buzz", "fm", 64, {1, 1, 5, 3, 1.5f, 0}},
    {"FM 4:1", "fm", "modulator two octaves up: bright, hollow, organ to glass", "fm", 64, {1, 4, 7, 0, 0, 0}},
    {"FM 5:1", "fm", "modulator at the fifth harmonic: nasal reed to bell", "fm", 64, {1, 5, 6, 0, 0, 0}},
    {"FM 3:2", "fm", "carrier 3, modulator 2: sub-harmonic growl with a clear fifth", "fm", 64, {3, 2, 6, 0, 0, 0}},
    {"FM Brass", "fm", "1:1 with a little feedback: brassy, opens like a horn", "fm", 32, {1, 1, 4, 0, 0, 0.8f}},
    {"FM Clang", "fm", "carrier 3, modulator 7 with a second at 11: struck metal", "fm", 64, {3, 7, 4, 11, 1.2f, 0}},
    {"FM Sub Buzz", "fm", "carrier 4 over modulator 1: a low buzz under a high tone", "fm", 64, {4, 1, 9, 0, 0, 0}},
    {"FM Inner Sweep", "fm", "fixed 1:2 with the inner modulator sweeping: motion inside a steady tone", "fm", 64, {1, 2, -2.5f, 5, 3, 0}},
    {"FM Feedback Saw", "fm", "1:1 feedback pair: clean sine to a full analog-like saw to noise", "fm", 64, {1, 1, 1.5f, 0, 0, 1.6f}},
    {"FM Glass", "fm", "carrier 1, modulator 9: glass harmonica to icy clusters", "fm", 64, {1, 9, 3, 0, 0, 0}},
    {"FM Wood", "fm", "carrier 1, modulator 3.5-like pair 2:7 kept low: marimba and log drum", "fm", 32, {2, 7, 1.6f, 0, 0, 0}},
    {"FM Roar", "fm", "three-deep stack with feedback: a wall of moving mids", "fm", 64, {1, 2, 6, 3, 2.5f, 0.6f}},
    {"Growl A", "growl", "two formants crossing, folded: the standard talking growl", "growl", 64, {0, 1.5f, 0.3f, 0, 0, 0}},
    {"Growl B", "growl", "low formant bobbing while a high one rises: yai", "growl", 64, {1, 2, 0.3f, 0, 0, 0}},
    {"Growl C", "growl", "accelerating low formant under a wobbling mid: snarl", "growl", 64, {2, 2.5f, 0.3f, 0, 0, 0}},
    {"Growl D", "growl", "wide scissor of formants: screech down to throat", "growl", 64, {3, 1.2f, 0.4f, 0, 0, 0}},
    {"Growl E", "growl", "two cycles of mid wobble inside one sweep: chattering", "growl", 64, {4, 2.2f, 0.3f, 0, 0, 0}},
    {"Growl F", "growl", "twin formants rising together: a thick tearing sweep", "growl", 64, {5, 3, 0.3f, 0, 0, 0}},
    {"Growl G", "growl", "formants pulling apart: closed to wide open", "growl", 64, {6, 1.8f, 0.4f, 0, 0, 0}},
    {"Growl H", "growl", "low formant swelling in the middle, high one falling: wow-ow", "growl", 64, {7, 2.6f, 0.3f, 0, 0, 0}},
    {"Sub Growl", "growl", "gentle fold with a strong fundamental: growl that keeps its sub", "growl", 32, {0, 0.6f, 0.9f, 0, 0, 0}},
    {"Shred", "growl", "heavily folded twin formants: harsh, shredding top for dubstep", "growl", 64, {5, 5, 0.2f, 0, 0, 0}},
    {"Reese Spectrum", "growl", "saw into its own smear: the beating of a reese captured in one wave", "morph", 32, {0, 7, 2, 0.4f, 0, 0}},
    {"Hard Sub", "growl", "sine clipped into a square: a sub that cuts through", "fold", 32, {0, 1, 14, 0, 2, 0}},
    {"Bronze", "metallic", "12 scattered partials growing brighter: dark bronze bell", "metal", 32, {3, 12, 2, 40, 2, 0}},
    {"Chime", "metallic", "high, sparse chime partials", "metal", 32, {9, 9, 6, 90, 1.5f, 0}},
    {"Gong", "metallic", "dense low cluster: gong and tam-tam", "metal", 48, {17, 30, 2, 60, 3, 0}},
    {"Cymbal Wash", "metallic", "60 partials high in the series: cymbal wash when played high", "metal", 48, {23, 60, 20, 600, 2, 0}},
    {"Anvil", "metallic", "few strong mid partials: anvil, pipe, struck steel", "metal", 32, {31, 7, 3, 30, 1, 0}},
    {"Tin", "metallic", "thin, rattling upper partials", "metal", 32, {41, 20, 12, 200, 2.5f, 0}},
    {"Singing Bowl", "metallic", "three or four pure partials beating slowly", "metal", 32, {55, 4, 2, 14, 0.5f, 0}},
    {"Steel Plate", "metallic", "plate-like dense spectrum opening from the bottom", "metal", 48, {63, 45, 2, 300, 4, 0}},
    {"Flute to Full", "organ", "single drawbar to all nine", "organ", 16, {0, 4, 0, 0, 0, 0}},
    {"Jazz Organ", "organ", "first three drawbars into the classic jazz registration with click", "organ", 16, {2, 3, 0.6f, 0, 0, 0}},
    {"Hollow Organ", "organ", "octave pair to a hollow, odd registration", "organ", 16, {1, 5, 0, 0, 0, 0}},
    {"Gospel Organ", "organ", "gospel registration to full", "organ", 16, {6, 4, 0.3f, 0, 0, 0}},
    {"Theatre Organ", "organ", "full to a wide theatre registration", "organ", 16, {4, 7, 0, 0, 0, 0}},
    {"Low Band", "noise", "narrow noise band rising through the low partials: wind, breath", "band", 48, {3, 30, 4, 2, 0, 0}},
    {"High Band", "noise", "noise band from the mids to the very top: hiss sweep", "band", 48, {40, 400, 40, 8, 0, 0}},
    {"Wide Hiss", "noise", "wide band of scattered partials: steady pitched hiss", "band", 32, {150, 300, 120, 4, 0.2f, 0}},
    {"Rumble", "noise", "scattered low partials: rumble and thunder", "band", 32, {2, 10, 6, 6, 0.5f, 0}},
    {"Duty Steps", "chiptune", "pulse duty 50, 25, 12.5, 6.25 %: the four console pulse widths", "chip", 16, {0, 0, 0, 0, 0, 0}},
    {"Stepped Triangle", "chiptune", "16-step console triangle down to 4 steps", "chip", 16, {1, 0, 0, 0, 0, 0}},
    {"Octave Pulse", "chiptune", "pulse with octave pulses stacked on: fake chords from one channel", "chip", 32, {2, 0, 0, 0, 0, 0}},
    {"Shift Register", "chiptune", "periodic shift-register patterns: tonal noise channel", "chip", 16, {3, 0, 0, 0, 0, 0}},
}};

}  // namespace plenvor::dsp::ulvo::recipes
