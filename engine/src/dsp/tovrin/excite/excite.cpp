/*
 * Synthesizes a fixed phrase and measures signal level. Each note of a table of entries is a
 * filtered noise burst fed into a decaying string loop, brought to a set loudness and added to one
 * buffer, which then passes the pickup filter and is normalized. One noise generator runs through
 * the notes in playing order, so equal arguments give equal samples, while dropping or reordering
 * an entry changes the noise of later notes.
 */
#include "dsp/tovrin/excite/excite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "dsp/biquad.h"

namespace plenvor::tovrin::excite {
namespace {

// Notes are MIDI numbers; note i starts i * strum_ms late. A mute of 0 lets the string ring, 1
// damps it most. The last note's delay must stay below duration, as the remainder is cast to an
// unsigned count.
struct Entry {
  std::vector<float> notes;
  float duration;
  float mute;
  float strum_ms;
};

const std::vector<Entry>& guitar() {
  static const std::vector<Entry> seq = {
      {{40}, 0.28f, 1.0f, 0},          {{40}, 0.28f, 1.0f, 0},
      {{40, 47}, 0.30f, 0.9f, 0},      {{43, 50}, 0.30f, 0.9f, 0},
      {{40, 47, 52}, 1.0f, 0, 6},      {{45, 52, 57}, 1.0f, 0, 6},
      {{43, 50, 55}, 0.8f, 0, 6},      {{45}, 0.30f, 0.95f, 0},
      {{47, 54}, 0.30f, 0.9f, 0},      {{40, 47, 52, 56, 59, 64}, 1.3f, 0, 14},
      {{45, 52, 57, 60, 64}, 1.2f, 0, 14}, {{50, 57, 62, 66}, 1.2f, 0, 14},
      {{52}, 0.6f, 0, 0},              {{57}, 0.6f, 0, 0},
      {{62}, 0.7f, 0, 0},              {{59, 64}, 0.8f, 0, 4},
      {{67}, 0.7f, 0, 0},              {{71}, 0.7f, 0, 0},
      {{76}, 0.8f, 0, 0},              {{81}, 0.8f, 0, 0},
  };
  return seq;
}

const std::vector<Entry>& bass() {
  static const std::vector<Entry> seq = {
      {{28}, 0.7f, 0, 0}, {{28}, 0.3f, 0.8f, 0}, {{31}, 0.6f, 0, 0}, {{33}, 0.7f, 0, 0},
      {{33}, 0.3f, 0.8f, 0}, {{35}, 0.5f, 0, 0}, {{36}, 0.7f, 0, 0}, {{38}, 0.6f, 0, 0},
      {{40}, 0.7f, 0, 0}, {{40}, 0.3f, 0.7f, 0}, {{43}, 0.6f, 0, 0}, {{45}, 0.6f, 0, 0},
      {{47}, 0.5f, 0, 0}, {{50}, 0.6f, 0, 0}, {{52}, 0.6f, 0, 0}, {{55}, 0.6f, 0, 0},
  };
  return seq;
}

struct Voice {
  float decay_s, bright_hz, pickup_at;
};

Voice voice_of(Instrument instrument) {
  return instrument == Instrument::bass ? Voice{5.0f, 1800.0f, 0.17f} : Voice{3.5f, 3000.0f, 0.21f};
}

float note_hz(float n) { return 440.0f * std::exp2((n - 69.0f) / 12.0f); }

// The shared 32-bit xorshift source.
struct Noise {
  // Must not be zero: the shifts map zero to itself, and no other value to it.
  uint32_t x = 2654435769u;
  float next() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return static_cast<float>(static_cast<double>(x) * 0x1p-32 * 2.0 - 1.0);
  }
};

// The low-passed, pick-combed burst that excites a string of period e samples.
std::vector<float> burst(Noise& noise, float f, float e, float mute, const Voice& v, float rate) {
  const auto p = static_cast<size_t>(std::floor(e));
  std::vector<float> b(2 * p, 0.0f);
  const float pi = std::numbers::pi_v<float>;
  const float c1 = 1.0f - std::exp(-3.2f * pi * f / rate);
  const float c2 = 1.0f - std::exp(-2.0f * pi * v.bright_hz * (1.0f - 0.6f * mute) / rate);
  const float scale = std::sqrt(e / 40.0f);
  float y1 = 0.0f, y2 = 0.0f;
  for (size_t j = 0; j < b.size(); ++j) {
    const float x = j < p ? noise.next() : 0.0f;
    y1 += c1 * (x - y1);
    y2 += c2 * (y1 - y2);
    b[j] = y2 * scale;
  }
  const auto q = static_cast<size_t>(std::floor(0.13f * e));
  // Runs downwards so that b[j - q] is still uncombed; upwards the comb would feed back. With q =
  // 0 each sample would cancel itself. For 82.4 Hz at 48 kHz, e is 582.5 and q is 75.
  if (q > 0)
    for (size_t j = p; j-- > q;) b[j] -= b[j - q];
  return b;
}

// n samples of a fractional-delay plucked string fed by the burst, through the pickup's comb.
std::vector<float> string_out(const std::vector<float>& b, float f, float e, float mute, const Voice& v, float rate,
                              size_t n) {
  const float t = v.decay_s * (1.0f - 0.93f * mute) * std::clamp(std::pow(110.0f / f, 0.25f), 0.5f, 1.6f);
  // One trip round the loop lasts e / rate seconds, so after t seconds the gain is 10^-3, or -60
  // dB.
  const float g = std::pow(10.0f, -3.0f * e / (rate * t));
  const float a = std::min(0.5f * mute + 0.18f, 0.8f);
  // Shorter than the period to allow for the low-pass in the loop; d interpolates between two
  // taps. At 440 Hz and 48 kHz, unmuted, e = 109.09 gives 108.48: k = 108, d = 0.48.
  const float delay = e - 0.5f - 0.5f * a / std::max(1.0f - a, 0.2f);
  const auto k = static_cast<size_t>(std::floor(delay));
  const float d = delay - static_cast<float>(k);
  const auto ce = static_cast<size_t>(std::ceil(e));
  const size_t size = ce + 4;
  const size_t q = std::min(static_cast<size_t>(std::floor(v.pickup_at * e)), ce + 3);
  std::vector<float> mem(size, 0.0f), out(n);
  float lp = 0.0f;
  size_t w = 0;
  // Slot w is the next to be written, so at(k) is the output k samples ago; size exceeds both k +
  // 1 and q.
  const auto at = [&](size_t back) { return mem[(w + size - back % size) % size]; };
  for (size_t j = 0; j < n; ++j) {
    lp = a * lp + (1.0f - a) * ((1.0f - d) * at(k) + d * at(k + 1));
    const float y = g * lp + (j < b.size() ? b[j] : 0.0f);
    mem[w] = y;
    out[j] = y - at(q);
    w = (w + 1) % size;
  }
  return out;
}

std::vector<Entry> played(const std::vector<Entry>& seq, std::optional<std::pair<float, float>> range) {
  if (!range) return seq;
  std::vector<Entry> kept;
  for (const Entry& e : seq) {
    const float f = note_hz(e.notes[0]);
    if (0.6f * range->first <= f && f <= 1.7f * range->second) kept.push_back(e);
  }
  // A range of 200 to 300 Hz admits first notes from 120 to 510 Hz: 8 guitar entries, just enough.
  // The fallback also means the result is never empty.
  return kept.size() < 8 ? seq : kept;
}

void add_note(std::vector<float>& buf, Noise& noise, const Entry& entry, size_t i, size_t start, float velocity,
              const Voice& v, float rate) {
  const float f = note_hz(entry.notes[i]);
  const float e = rate / f;
  const float spread = 0.001f * entry.strum_ms * static_cast<float>(i);
  const size_t at = start + static_cast<size_t>(std::floor(spread * rate));
  if (at >= buf.size()) return;
  // The delay comes off the length, so strummed notes end together: in the six-note chord the last
  // starts 70 ms late and lasts 1.23 s.
  const size_t n = std::min(static_cast<size_t>(std::floor(rate * (entry.duration - spread))), buf.size() - at);
  const auto b = burst(noise, f, e, entry.mute, v, rate);
  const auto out = string_out(b, f, e, entry.mute, v, rate, n);
  const size_t head = std::max<size_t>(std::min(n, static_cast<size_t>(std::floor(0.1f * rate))), 1);
  double sum = 0.0;
  for (size_t j = 0; j < std::min(head, out.size()); ++j) sum += static_cast<double>(out[j]) * out[j];
  const auto r = static_cast<float>(std::sqrt(sum / static_cast<double>(head)));
  // The first 0.1 s sets the level. Dividing by the root of the note count keeps a chord's power
  // near a single note's: four notes get half the level each.
  const float scale = 0.1f * velocity / std::sqrt(static_cast<float>(entry.notes.size())) / std::max(r, 1e-9f);
  for (size_t j = 0; j < n; ++j) buf[at + j] += out[j] * scale;
}

}  // namespace

Excitation built_in(Instrument instrument, std::optional<std::pair<float, float>> range, float rate) {
  const std::vector<Entry> entries = played(instrument == Instrument::bass ? bass() : guitar(), range);
  const Voice v = voice_of(instrument);
  float total = 0.0f;
  for (const Entry& e : entries) total += e.duration + 0.04f;
  Excitation ex;
  ex.samples.assign(static_cast<size_t>(std::floor(rate * total)) + 64, 0.0f);
  static constexpr float VELOCITY[4] = {1.0f, 0.8f, 0.9f, 0.7f};
  Noise noise;
  const auto gap = static_cast<size_t>(std::floor(0.04f * rate));
  const auto fade = static_cast<size_t>(std::floor(0.02f * rate));
  size_t start = 0;
  for (size_t k = 0; k < entries.size(); ++k) {
    const Entry& entry = entries[k];
    for (size_t i = 0; i < entry.notes.size(); ++i) add_note(ex.samples, noise, entry, i, start, VELOCITY[k % 4], v, rate);
    const auto length = static_cast<size_t>(std::floor(rate * entry.duration));
    const size_t end = std::min(start + length, ex.samples.size());
    // Works back from the entry's last sample, which becomes 0, so a string cut off while ringing
    // does not click.
    for (size_t j = 0; j < fade && j < end; ++j)
      ex.samples[end - 1 - j] *= static_cast<float>(j) / static_cast<float>(fade);
    ex.segments.push_back({start, length, note_hz(entry.notes[0])});
    start += length + gap;
  }
  // The filter changes the level, so normalizing has to come after it.
  pickup(ex.samples, instrument, rate);
  normalize(ex.samples, TARGET_DB);
  return ex;
}

void pickup(std::span<float> samples, Instrument instrument, float rate) {
  const bool bass = instrument == Instrument::bass;
  dsp::Biquad low, high;
  low.set(dsp::FilterKind::LowPass, rate, bass ? 2600.0f : 3800.0f, bass ? 1.0f : 1.5f, 0.0f);
  high.set(dsp::FilterKind::HighPass, rate, 25.0f, 0.707f, 0.0f);
  for (float& x : samples) x = high.tick(low.tick(x));
}

float active_rms_db(std::span<const float> samples) {
  if (samples.empty()) return -120.0f;
  std::vector<double> power;
  for (size_t at = 0; at < samples.size(); at += BLOCK) {
    const size_t n = std::min(BLOCK, samples.size() - at);
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) sum += static_cast<double>(samples[at + i]) * samples[at + i];
    power.push_back(sum / static_cast<double>(n));
  }
  std::vector<double> sorted = power;
  std::sort(sorted.begin(), sorted.end(), [](double a, double b) { return b < a; });
  // Passes over the loudest twentieth so that a few peaks do not set the threshold: the third
  // loudest of 40 blocks, the loudest of fewer than 20.
  const double reference = sorted[sorted.size() / 20];
  double sum = 0.0;
  size_t kept = 0;
  // Blocks 30 dB or more under the reference count as pauses. The comparison is strict, so full
  // silence keeps none.
  for (double p : power)
    if (p > 0.001 * reference) sum += p, ++kept;
  if (kept == 0) return -200.0f;
  return static_cast<float>(10.0 * std::log10(std::max(sum / static_cast<double>(kept), 1e-20)));
}

float normalize(std::span<float> samples, float target_db) {
  // One gain moves all blocks alike, so the same ones stay active: -30 dB to a target of -24 takes
  // a gain of about 2.0.
  const float gain = std::pow(10.0f, (target_db - active_rms_db(samples)) / 20.0f);
  for (float& x : samples) x *= gain;
  return gain;
}

}  // namespace plenvor::tovrin::excite
