// The metronome as an instrument: while the transport plays, a short click on every tick of the
// tempo and metre grid (the denominator's note value, optionally subdivided), the first beat of
// each bar accented, in one of four sounds. It takes no notes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "dsp/click/click_params.h"
#include "dsp/listed_processor.h"
#include "dsp/tap.h"

namespace plenvor::dsp::click {

enum Sound : uint8_t { BEEP = 0, WOOD = 1, TICK = 2, BELL = 3 };
enum Kind : uint8_t { BAR = 0, BEAT = 1, SUBDIVISION = 2 };

struct Voice {
  uint32_t remaining = 0;  // samples; 0 is silent
  uint32_t elapsed = 0;
  uint32_t length = 0;
  float amplitude = 0.0f;
  float freq = 0.0f;  // Hz
  uint32_t noise = 0;
  uint8_t sound = BEEP;

  // The next `count` samples into `out` (silence once the click has ended).
  void render(float* out, size_t count, float sample_rate);
  float next(float sample_rate);
};

struct GridTick {
  uint64_t sample = 0;
  uint8_t kind = BAR;
};

class Click final : public ListedProcessor<Click, CLICK_PARAMS> {
 public:
  // Meters: the latest click's kind and amplitude.
  static constexpr size_t METER_KIND = 0, METER_AMPLITUDE = 1;

  Click();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return tap_; }

  // The first tick of the context's grid at or after `position` (samples), or none.
  static std::optional<GridTick> tick_at_or_after(uint32_t subdivision, const ProcessCtx& ctx,
                                                  uint64_t position, float sample_rate);

  const std::array<Voice, 2>& voices() const { return voices_; }

 private:
  friend ListedProcessor<Click, CLICK_PARAMS>;
  void apply_values();

  void start(uint8_t kind);
  void render(float* left, float* right, size_t count);

  std::array<Voice, 2> voices_{};
  size_t next_voice_ = 0;
  std::shared_ptr<FxTap> tap_;
  float sample_rate_ = 48000.0f;
  float accent_db_ = 0.0f;
  uint32_t subdivision_ = 1;
  float level_ = 0.0f;
  uint8_t sound_ = BEEP;
  bool accent_ = true;
};

}  // namespace plenvor::dsp::click
