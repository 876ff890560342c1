/*
 * Turns echo settings into a list of timed repeats with levels, and supplies the head multiples
 * and colour frequency that belong to a style. repeats() first caps the delay through
 * head_ratio(), then either walks the swung repeats one by one or, in space echo, lays the chosen
 * heads over each trip round the loop. Nothing here keeps state between calls, and the spans
 * handed out point into a constant table, so they stay valid.
 */
#include "dsp/space/echo_repeats.h"

#include <algorithm>
#include <cmath>

#include "dsp/choice.h"
#include "dsp/space/echo_params.h"

namespace plenvor::dsp::space {

namespace {
// Seven sets packed end to end and cut out by HEAD_SETS: {5, 2} starts at index 5 and takes 2 and
// 3. Each set must ascend, because back() is taken as its farthest head.
constexpr float HEAD_MULTIPLES[] = {1, 2, 3, 1, 2, 2, 3, 1, 3, 1, 2, 3};
struct HeadSpan {
  uint8_t first, count;
};
constexpr HeadSpan HEAD_SETS[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {5, 2}, {7, 2}, {9, 3}};
}  // namespace

std::span<const float> head_set(unsigned heads) {
  const HeadSpan s = HEAD_SETS[std::min(heads, 6u)];
  return std::span(HEAD_MULTIPLES).subspan(s.first, s.count);
}

float head_ratio(unsigned style, unsigned heads) {
  return style == SPACE_ECHO ? head_set(heads).back() : 1.5f;
}

std::vector<Repeat> repeats(const ParamMap& params, double bpm, double horizon) {
  const ParamValues v(params, ECHO_PARAMS);
  const double sync = v[ECHO_SYNC];
  // The floor turns zero feedback into -120 dB instead of minus infinity, so the first repeat
  // stays at 0 dB and the second falls below the -70 dB limit.
  const double loop_db = 20.0 * std::log10(std::max<double>(v[ECHO_FEEDBACK], 0.000001));
  const unsigned style = choice(v[ECHO_STYLE], 0, 4);
  const double asked = sync > 0.0 ? sync * 60.0 / std::max(bpm, 1.0) : v[ECHO_TIME] * 0.001;
  // With 4.5 s of line, a delay is held to 3 s in the ordinary styles and to 1.5 s when head 3
  // plays.
  const double t = std::min(asked, LINE_SECONDS / head_ratio(style, choice(v[ECHO_HEADS], 0, 6)));
  std::vector<Repeat> out;
  if (style != SPACE_ECHO) {
    const bool ping = style == PING_PONG || v.on(ECHO_PING_PONG);
    const double u = v[ECHO_FEEL] / 100.0;
    double time = 0.0;
    for (uint32_t k = 0; k < MAX_REPEATS; ++k) {
      // Swing moves only the first of each pair: 300 ms at a feel of 33 gives gaps of 399 and 201
      // ms, so the second still lands on 600 ms.
      time += t * (k % 2 == 0 ? 1.0 + u : 1.0 - u);
      const double level = loop_db * k;
      if (level < -70.0 || time > horizon) break;
      out.push_back({time, static_cast<float>(level), k, !ping || k % 2 == 0, !ping || k % 2 == 1});
    }
    return out;
  }
  // Space echo: every trip round the loop sounds each head once. The trips are capped as the
  // other styles' repeats are, so that a zero time or a gain of 1 or more still ends.
  const std::span<const float> heads = head_set(choice(v[ECHO_HEADS], 0, 6));
  const double trip = t * heads.back();  // the last multiple of each set is its largest
  // Equal power across the heads: three of them sound at about -4.8 dB each, one alone at 0 dB.
  const double head_db = 20.0 * std::log10(1.0 / std::sqrt(static_cast<double>(heads.size())));
  for (uint32_t j = 0; out.size() < MAX_REPEATS; ++j) {
    const double base = trip * j, level = head_db + loop_db * j;
    if (base > horizon || level < -70.0) break;
    for (float m : heads) {
      const double time = base + t * m;
      if (time <= horizon && out.size() < MAX_REPEATS)
        out.push_back({time, static_cast<float>(level), j, true, true});
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const Repeat& a, const Repeat& b) { return a.time < b.time; });
  return out;
}

std::optional<float> colour_hz(unsigned style, float delay_s) {
  switch (style) {
    case TAPE: return 5200.0f;
    case ANALOG: {
      const float d = std::isnan(delay_s) ? 0.02f : std::max(delay_s, 0.02f);
      // Longer delays get darker: 0.25 s gives 2800 Hz, while 1 s works out at 1400 Hz and is held
      // at 1500.
      return std::clamp(2800.0f * std::sqrt(0.25f / d), 1500.0f, 6500.0f);
    }
    case SPACE_ECHO: return 4200.0f;
    default: return std::nullopt;
  }
}

}  // namespace plenvor::dsp::space
