// What an echo setting does, without an echo: the repeats the delay panel draws, the colour
// filter of each style, and the playback heads of the space-echo style.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dsp/params.h"

namespace plenvor::dsp::space {

enum Style : unsigned { DIGITAL = 0, TAPE = 1, ANALOG = 2, SPACE_ECHO = 3, PING_PONG = 4 };

// The space echo's head sets, by the `heads` setting: multiples of the delay time, in order.
std::span<const float> head_set(unsigned heads);

// The echo's lines hold this many seconds.
inline constexpr double LINE_SECONDS = 4.5;

// How many delay times back the echo's farthest read lies: the largest head multiple in space echo,
// 1.5 in the other styles (their swing reads up to 1.5 times the delay). The delay time is capped
// at the lines' length divided by it.
float head_ratio(unsigned style, unsigned heads);

struct Repeat {
  double time = 0.0;   // seconds after the dry sound
  float level = 0.0f;  // dB relative to the wet signal
  uint32_t pass = 0;   // the repeat's index, or in space echo the trips around the loop
  bool left = true;
  bool right = true;
};

// The most repeats a list holds, whatever the setting.
inline constexpr size_t MAX_REPEATS = 256;

// The repeats of a setting (absent names take their defaults) at a tempo, up to `horizon`
// seconds and down to -70 dB, in time order, at the delay time the processor plays (capped as it
// caps it).
std::vector<Repeat> repeats(const ParamMap& params, double bpm, double horizon);

// The low-pass frequency that colours a style's repeats at a delay, or none for a clean style.
std::optional<float> colour_hz(unsigned style, float delay_s);

}  // namespace plenvor::dsp::space
