// kavra-parts PART [NAME=VALUE ...]: one of the analog synthesizer's sound parts alone, written
// to standard output as CSV (a header line, then one row per sample or per frequency).
//
//   osc       wave shape pwm f0 sync_f0 frames rate     one oscillator (sync_f0 > 0: hard-synced)
//   ladder    cutoff k comp rate frames                 the four taps' impulse responses
//   sweep     cutoff k comp rate amplitude              small-signal gain (dB) of the taps per frequency
//   env       attack_ms decay_ms sustain release_ms loop hold rate frames
//   halfband  frames                                    two stages' impulse response (4x in, 1x out)
//   tape      time_ms feedback tone_hz rate frames      impulse response, left and right
//   spring    decay tone rate frames                    impulse response of the reverb alone
//   lfo       shape rate_hz sync bpm rate frames
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "dsp/kavra/env.h"
#include "dsp/kavra/fx.h"
#include "dsp/kavra/ladder.h"
#include "dsp/kavra/modulation.h"
#include "dsp/kavra/osc.h"

namespace {

using namespace plenvor::dsp::kavra;
using Args = std::map<std::string, double>;

// Looks up with find, so a missing name yields the fallback and the map stays unchanged.
double arg(const Args& a, const char* name, double fallback) {
  auto it = a.find(name);
  return it == a.end() ? fallback : it->second;
}

// The cast drops a fraction, and 0 frames leaves only the CSV header line.
size_t frames_of(const Args& a, double fallback) { return static_cast<size_t>(arg(a, "frames", fallback)); }

void osc_part(const Args& a) {
  const double rate = arg(a, "rate", 192000.0);
  const osc::WaveMix mix = osc::shape_of(static_cast<int>(arg(a, "wave", 2)), static_cast<float>(arg(a, "shape", 0.5)),
                                         static_cast<float>(arg(a, "pwm", 0.0)));
  const double sync_f0 = arg(a, "sync_f0", 0.0);
  // Both steps are in cycles per sample: 440 Hz at 192000 Hz gives about 0.00229.
  const auto dt = static_cast<float>(arg(a, "f0", 440.0) / rate), dt1 = static_cast<float>(sync_f0 / rate);
  osc::Osc o, master;
  std::puts("value");
  for (size_t i = 0, n = frames_of(a, 67584); i < n; ++i) {
    std::printf("%.9g\n", o.value(mix, dt));
    // Dropped after value has read the oscillator and before advance and hard_sync, so whatever
    // those two leave set is still there for the next row.
    o.pending = false;
    o.advance(dt);
    // The synced oscillator has already stepped when the master does, and a reset uses the
    // master's phase after its step. With sync_f0 at 0 the test stops early and the master never
    // moves.
    if (sync_f0 > 0.0 && master.advance(dt1)) osc::hard_sync(o, mix, dt, master.phase, dt1);
  }
}

void ladder_part(const Args& a) {
  ladder::Ladder l;
  const auto rate = static_cast<float>(arg(a, "rate", 192000.0));
  std::puts("y1,y2,y3,y4");
  for (size_t i = 0, n = frames_of(a, 8192); i < n; ++i) {
    // A small impulse: the saturator at the input stays linear.
    const auto y = l.tick(i == 0 ? 0.001f : 0.0f, static_cast<float>(arg(a, "cutoff", 1000)), rate,
                          static_cast<float>(arg(a, "k", 0)), static_cast<float>(arg(a, "comp", 0)));
    // The factor of 1000 undoes the 0.001 impulse, so the rows read as the response to an impulse
    // of 1.
    std::printf("%.9g,%.9g,%.9g,%.9g\n", y[0] * 1000.0, y[1] * 1000.0, y[2] * 1000.0, y[3] * 1000.0);
  }
}

// Measures the sine at freq by correlating x with a cosine and a sine under a Hann window; taking
// the hypotenuse of the two makes the phase irrelevant. A sine of amplitude A correlates to A / 2
// times the window's sum, hence the factor 2 and the division by wsum. x must not be empty, or
// that sum is 0.
double amplitude(const std::vector<float>& x, double freq, double rate) {
  double re = 0.0, im = 0.0, wsum = 0.0;
  for (size_t i = 0; i < x.size(); ++i) {
    // The window fades both ends, so a stretch that holds no whole number of cycles leaks little
    // into the result.
    const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(x.size()));
    const double ph = 2.0 * M_PI * freq * static_cast<double>(i) / rate;
    re += w * x[i] * std::cos(ph);
    im += w * x[i] * std::sin(ph);
    wsum += w;
  }
  return 2.0 * std::hypot(re, im) / wsum;
}

void sweep_part(const Args& a) {
  const double rate = arg(a, "rate", 192000.0), amp = arg(a, "amplitude", 0.001);
  std::puts("freq_hz,tap1_db,tap2_db,tap3_db,tap4_db");
  // Six steps to the octave, up to a fifth of the rate: at 192000 Hz the limit is 38400 Hz, which
  // gives 66 rows. Each frequency starts with a new ladder, so no ringing carries over from the
  // one before.
  for (double f = 20.0; f <= 0.2 * rate; f *= std::pow(2.0, 1.0 / 6.0)) {
    ladder::Ladder l;
    // The first 50 ms are run but not kept, so the start-up transient stays out of the
    // measurement. After that come 40 cycles or 8192 samples, whichever is longer; at 192000 Hz
    // the minimum takes over above 937.5 Hz.
    const auto settle = static_cast<size_t>(rate * 0.05), length = static_cast<size_t>(std::max(rate * 40.0 / f, 8192.0));
    std::vector<float> taps[4];
    for (size_t i = 0; i < settle + length; ++i) {
      const auto x = static_cast<float>(amp * std::sin(2.0 * M_PI * f * static_cast<double>(i) / rate));
      const auto y = l.tick(x, static_cast<float>(arg(a, "cutoff", 1000)), static_cast<float>(rate),
                            static_cast<float>(arg(a, "k", 0)), static_cast<float>(arg(a, "comp", 0)));
      if (i >= settle)
        for (int t = 0; t < 4; ++t) taps[t].push_back(y[t]);
    }
    std::printf("%.6f", f);
    // Relative to the input's amplitude, so 0 dB means the tap passes the sine unchanged in level.
    for (const auto& t : taps) std::printf(",%.6f", 20.0 * std::log10(amplitude(t, f, rate) / amp));
    std::puts("");
  }
}

void env_part(const Args& a) {
  env::Env e;
  e.set({static_cast<float>(arg(a, "attack_ms", 1)), static_cast<float>(arg(a, "decay_ms", 300)),
         static_cast<float>(arg(a, "sustain", 0.5)), static_cast<float>(arg(a, "release_ms", 110)),
         arg(a, "loop", 0) > 0.5},
        static_cast<float>(arg(a, "rate", 192000.0)));
  e.trigger();
  // Counted in samples from the trigger: 96000 at 192000 Hz is half a second. A hold of at least
  // the number of frames never reaches the release.
  const auto hold = static_cast<size_t>(arg(a, "hold", 96000));
  std::puts("level,stage");
  for (size_t i = 0, n = frames_of(a, 192000); i < n; ++i) {
    if (i == hold) e.release();
    const float v = e.next();
    // The stage is read after next, so it is the one the envelope is in once this level has been
    // produced.
    std::printf("%.9g,%d\n", v, e.stage);
  }
}

void halfband_part(const Args& a) {
  fx::HalfBand first, second;
  std::puts("value");
  for (size_t frame = 0, n = frames_of(a, 64); frame < n; ++frame) {
    const float s3 = frame == 0 ? 1.0f : 0.0f;  // the impulse at the frame's newest sub-sample
    // Four sub-samples make one frame: the first stage takes them in two pairs, oldest first, and
    // the second stage halves its two outputs to one. The first stage keeps state between calls,
    // so the pairs must stay in this order.
    const float x0 = first.process(0.0f, 0.0f), x1 = first.process(0.0f, s3);
    std::printf("%.9g\n", second.process(x0, x1));
  }
}

void tape_part(const Args& a) {
  const auto rate = static_cast<float>(arg(a, "rate", 48000.0));
  fx::TapeDelay d;
  d.prepare(rate);
  // The delay in samples: 100 ms at 48000 Hz is 4800.
  const float target = static_cast<float>(arg(a, "time_ms", 100.0)) * 0.001f * rate;
  const float tone = fx::tone_coef(static_cast<float>(arg(a, "tone_hz", 3500.0)), rate);
  std::puts("left,right");
  for (size_t i = 0, n = frames_of(a, 48000); i < n; ++i) {
    const auto [l, r] = d.step(i == 0 ? 1.0f : 0.0f, target, static_cast<float>(arg(a, "feedback", 0.35)), 1.0f, tone);
    std::printf("%.9g,%.9g\n", l, r);
  }
}

void spring_part(const Args& a) {
  fx::Spring s;
  s.prepare(static_cast<float>(arg(a, "rate", 48000.0)));
  std::puts("left,right");
  for (size_t i = 0, n = frames_of(a, 96000); i < n; ++i) {
    const float dry = i == 0 ? 1.0f : 0.0f;
    float l = dry, r = dry;
    s.step(l, r, static_cast<float>(arg(a, "decay", 0.5)), static_cast<float>(arg(a, "tone", 0.5)), 1.0f);
    // step changes l and r in place; taking the dry impulse away leaves what the reverb added.
    // Only the first row is affected, as dry is 0 afterwards.
    std::printf("%.9g,%.9g\n", l - dry, r - dry);
  }
}

void lfo_part(const Args& a) {
  const double rate = arg(a, "rate", 48000.0);
  // Worked out once, so rate, sync and tempo hold for the whole run; the loop turns it into cycles
  // per sample.
  const double hz = mod::lfo_rate(static_cast<float>(arg(a, "rate_hz", 5.5)), static_cast<int>(arg(a, "sync", 0)),
                                  arg(a, "bpm", 120.0));
  mod::Lfo lfo;
  std::puts("value");
  for (size_t i = 0, n = frames_of(a, 48000); i < n; ++i)
    std::printf("%.9g\n", lfo.next(hz / rate, static_cast<int>(arg(a, "shape", 0))));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: kavra-parts osc|ladder|sweep|env|halfband|tape|spring|lfo [name=value ...]\n", stderr);
    return 2;
  }
  Args args;
  for (int i = 2; i < argc; ++i) {
    const std::string s = argv[i];
    const size_t eq = s.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "kavra-parts: expected name=value, got '%s'\n", argv[i]);
      return 2;
    }
    // The name ends at the first equals sign. A repeated name keeps its last value, and text that
    // strtod cannot read counts as 0.
    args[s.substr(0, eq)] = std::strtod(s.c_str() + eq + 1, nullptr);
  }
  const std::string part = argv[1];
  // The table gives each part the same signature, so adding one takes a function and an entry
  // here; the usage line is kept by hand.
  const std::map<std::string, void (*)(const Args&)> parts = {
      {"osc", osc_part},   {"ladder", ladder_part}, {"sweep", sweep_part}, {"env", env_part},
      {"halfband", halfband_part}, {"tape", tape_part}, {"spring", spring_part}, {"lfo", lfo_part}};
  auto it = parts.find(part);
  if (it == parts.end()) {
    std::fprintf(stderr, "kavra-parts: no part '%s'\n", part.c_str());
    return 2;
  }
  it->second(args);
  return 0;
}
