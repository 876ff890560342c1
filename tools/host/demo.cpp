// `plenvor-host burst` and `plenvor-host levels`: the demo signal for the gate (tone bursts over
// a low noise floor) and the measurement of its loud and quiet parts.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

#include "host/commands.h"
#include "host/wav.h"

namespace plenvor::host {
namespace {

// The layout both commands share: segments of one second, loud first, then alternating.
constexpr double SEGMENT_S = 1.0;
constexpr int SEGMENTS = 6;
constexpr double TONE_HZ = 440.0;
constexpr double TONE_PEAK = 0.5;  // -6 dBFS peak, about -9 dBFS RMS
constexpr double NOISE_DBFS = -50.0;

double to_db(double x) { return 20.0 * std::log10(std::max(x, 1e-9)); }

}  // namespace

int cmd_burst(const Args& args) {
  if (!args.positional.empty()) return usage("burst --out FILE.wav [--rate R]");
  if (!args.has("out")) return missing("burst wants --out FILE.wav", "burst --out FILE.wav [--rate R]");
  if (auto named = written_format("out", args.get("out"), "wav", "WAV files"); !named) return fail(named.error());
  long rate = std::strtol(args.get("rate", "48000").c_str(), nullptr, 10);
  if (rate < 8000 || rate > 384000) return fail("--rate wants a rate from 8000 to 384000");
  auto seg = static_cast<size_t>(SEGMENT_S * rate);
  Audio a;
  a.rate = static_cast<uint32_t>(rate);
  a.channels.assign(2, std::vector<float>(seg * SEGMENTS));
  // Uniform noise of half-width w has an RMS of w / sqrt(3).
  double width = std::sqrt(3.0) * std::pow(10.0, NOISE_DBFS / 20.0);
  uint32_t seed = 12345;
  for (size_t i = 0; i < seg * SEGMENTS; ++i) {
    bool loud = (i / seg) % 2 == 0;
    double tone = loud ? TONE_PEAK * std::sin(2.0 * std::numbers::pi * TONE_HZ * i / rate) : 0.0;
    for (auto& ch : a.channels) {
      seed = seed * 1664525u + 1013904223u;
      double noise = (static_cast<double>(seed >> 8) / 16777216.0 * 2.0 - 1.0) * width;
      ch[i] = static_cast<float>(tone + noise);
    }
  }
  if (auto status = write_wav(args.get("out"), a); !status) return fail(status.error());
  return 0;
}

int cmd_levels(const Args& args) {
  if (args.positional.size() != 1) return usage("levels FILE.wav");
  auto read = read_wav(args.positional[0]);
  if (!read) return fail(read.error());
  const Audio& a = *read;
  auto seg = static_cast<size_t>(SEGMENT_S * a.rate);
  // The second half of each segment, after the processor has settled.
  double sum[2] = {0, 0};
  size_t count[2] = {0, 0};
  for (size_t s = 0; s < SEGMENTS && (s + 1) * seg <= a.frames(); ++s) {
    int loud = s % 2 == 0;
    for (const auto& ch : a.channels)
      for (size_t i = s * seg + seg / 2; i < (s + 1) * seg; ++i) {
        sum[loud] += static_cast<double>(ch[i]) * ch[i];
        ++count[loud];
      }
  }
  if (!count[0] || !count[1]) return fail(args.positional[0] + " is shorter than the demo signal");
  if (!std::isfinite(sum[0]) || !std::isfinite(sum[1]))
    return fail(args.positional[0] + " holds samples that are infinite or not a number: no level to show");
  std::printf("%s: loud parts %.1f dBFS RMS, quiet parts %.1f dBFS RMS\n", args.positional[0].c_str(),
              to_db(std::sqrt(sum[1] / count[1])), to_db(std::sqrt(sum[0] / count[0])));
  return 0;
}

}  // namespace plenvor::host
