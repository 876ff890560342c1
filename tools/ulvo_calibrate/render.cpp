/*
 * Plays one fixed note on a preset and measures how loud it comes out. render sizes the take from
 * the preset's first envelope and records where the note ends. measure then reads peak, RMS,
 * loudness and decay from that take, and target_lufs picks the loudness to aim for from the
 * result. The calibration loop repeats this with with_level, which changes a copy and leaves the
 * preset's own parameters alone.
 */
#include "ulvo_calibrate/render.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "dsp/ulvo/kept.h"
#include "dsp/ulvo/synth.h"
#include "dsp/ulvo/vocabulary.h"

namespace plenvor::ulvo_calibrate {
namespace {

constexpr uint32_t BLOCK = 256;
constexpr double SETTLE_S = 3.0;
constexpr double LONGEST_HOLD_S = 12.0;
constexpr double LONGEST_TAIL_S = 6.0;
constexpr size_t HOP = 4800;  // 100 ms

// The index is dereferenced unchecked, so name must be one the vocabulary knows.
double param(const dsp::ParamMap& params, std::string_view name) {
  return dsp::ulvo::value(params, *dsp::ulvo::index(name));
}

double db(double x) { return x > 0.0 ? 20.0 * std::log10(x) : -200.0; }

}  // namespace

// Holds through attack, hold and decay plus half a second, within limits: 4000 ms gives 4.5 s, 200
// ms gives the minimum of 3 s and 20000 ms the maximum of 12 s.
double hold_seconds(const dsp::ParamMap& params) {
  const double envelope_ms = param(params, "env1_attack_ms") + param(params, "env1_hold_ms") +
                             param(params, "env1_decay_ms");
  return std::clamp(envelope_ms / 1000.0 + 0.5, SETTLE_S, LONGEST_HOLD_S);
}

Take render(const dsp::ParamMap& params) {
  const double hold = hold_seconds(params);
  const double tail = std::min(param(params, "env1_release_ms") / 1000.0 + 1.5, LONGEST_TAIL_S);
  Take take;
  take.note_off = static_cast<size_t>(hold * RATE);
  const size_t frames = take.note_off + static_cast<size_t>(tail * RATE);
  take.left.assign(frames, 0.0f);
  take.right.assign(frames, 0.0f);
  auto synth = std::make_unique<dsp::ulvo::synth::Ulvo>();
  synth->prepare(RATE, BLOCK);
  synth->set_params(params);
  // The wavetables, built here as the main thread builds them for a plug-in instance.
  dsp::ulvo::TableKeeper keeper;
  keeper.keep(params);
  synth->install_prebuilt(*keeper.box());
  for (size_t at = 0; at < frames; at += BLOCK) {
    const size_t n = std::min<size_t>(BLOCK, frames - at);
    std::vector<dsp::MidiEvent> events;
    if (at == 0) events.push_back({0, {0x90, 60, 100}, 3});
    // The half-open range puts the note-off in exactly one block, even when it falls on a block
    // boundary.
    if (take.note_off >= at && take.note_off < at + n)
      events.push_back({static_cast<uint32_t>(take.note_off - at), {0x80, 60, 0}, 3});
    dsp::ProcessCtx ctx;
    ctx.midi = events;
    synth->process(std::span(take.left).subspan(at, n), std::span(take.right).subspan(at, n), ctx);
  }
  return take;
}

std::vector<double> envelope_db(const Take& take) {
  const auto step = static_cast<size_t>(ENVELOPE_STEP_S * RATE);
  std::vector<double> out;
  for (size_t at = 0; at + step <= take.left.size(); at += step) {
    double sum = 0.0;
    for (size_t i = at; i < at + step; ++i)
      sum += double(take.left[i]) * take.left[i] + double(take.right[i]) * take.right[i];
    // Mean power over both channels, so a steady 0.1 in each gives -20 dB. The 1e-30 keeps the
    // logarithm finite in silence, at -300 dB. A last step that is not full is left out.
    out.push_back(10.0 * std::log10(sum / (2.0 * step) + 1e-30));
  }
  return out;
}

// The result is 0 at the loudest step and negative elsewhere: a step at -55 dB against a peak of
// -10 gives -45. A time past the end reads the last step.
double below_peak_db(std::span<const double> envelope, double seconds) {
  if (envelope.empty()) return -200.0;
  const auto at = std::min(static_cast<size_t>(seconds / ENVELOPE_STEP_S), envelope.size() - 1);
  return envelope[at] - *std::max_element(envelope.begin(), envelope.end());
}

Measure measure(const Take& take) {
  Measure m;
  double sum = 0.0;
  for (size_t i = 0; i < take.left.size(); ++i) {
    const double l = take.left[i], r = take.right[i];
    m.finite = m.finite && std::isfinite(l) && std::isfinite(r);
    m.peak = std::max({m.peak, std::fabs(l), std::fabs(r)});
    if (i < take.note_off) sum += l * l + r * r;
  }
  // One NaN or infinite sample stops the measurement here, leaving the loudness and hit fields at
  // their defaults, so callers must look at finite first.
  if (!m.finite) return m;
  m.note_rms_db = db(std::sqrt(sum / (2.0 * std::max<size_t>(take.note_off, 1))));
  std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> meter(
      ebur128_init(2, static_cast<unsigned long>(RATE), EBUR128_MODE_M),
      [](ebur128_state* s) { ebur128_destroy(&s); });
  std::vector<float> frames(2 * HOP);
  for (size_t at = 0; at + HOP <= take.left.size(); at += HOP) {
    for (size_t i = 0; i < HOP; ++i) {
      frames[2 * i] = take.left[at + i];
      frames[2 * i + 1] = take.right[at + i];
    }
    // The meter takes interleaved samples but counts frames, hence HOP and not 2 * HOP.
    ebur128_add_frames_float(meter.get(), frames.data(), HOP);
    double momentary = -HUGE_VAL;
    // Momentary loudness covers 400 ms, which is four hops; readings before the fourth hop would
    // come from a window not yet filled.
    if (at + HOP >= 4 * HOP && ebur128_loudness_momentary(meter.get(), &momentary) == EBUR128_SUCCESS)
      m.max_momentary = std::max(m.max_momentary, momentary);
  }
  const auto envelope = envelope_db(take);
  m.hit = below_peak_db(envelope, HIT_WITHIN_S) < -40.0;
  return m;
}

// The drums category alone is enough for the hit target, even if the sound sustains.
double target_lufs(const dsp::ulvo::presets::Preset& preset, const Measure& m) {
  return preset.category == "drums" || m.hit ? HIT_TARGET_LUFS : HELD_TARGET_LUFS;
}

dsp::ParamMap with_level(const dsp::ParamMap& params, double level_db) {
  dsp::ParamMap out = params;
  out["level_db"] = level_db;
  return out;
}

}  // namespace plenvor::ulvo_calibrate
