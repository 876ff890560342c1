// The wavetable synthesizer as a processor: its 495 parameter arrays (raw, smoothed control
// positions, working values), the modulation matrix, four global LFOs, 40 voices with poly
// allocation and stealing, mono and legato note stacks, the sustain pedal and the channel
// controllers, all taken through dsp/channel_messages.h.
//
// Tables: the oscillators play only tables handed over by the main thread (kept.h) or built in
// set_state (user tables), which runs where the host's state is applied, never on the audio
// thread. A table row naming a table that was not handed over keeps the old table until the
// main thread's next snapshot arrives.
//
// Per control block the voices are summed into the output, then the low end is folded to mono
// (mono_below), the output level glides to its target and the soft clip eases peaks into full
// scale. The effects rack runs on the sum before mono_below; its units are prepared with the
// synthesizer and configured from its parameter updates.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "dsp/channel_messages.h"
#include "dsp/handover.h"
#include "dsp/processor.h"
#include "dsp/tap.h"
#include "dsp/ulvo/fx/rack.h"
#include "dsp/ulvo/kept.h"
#include "dsp/ulvo/voice.h"

namespace plenvor::dsp::ulvo::synth {

inline constexpr size_t VOICE_COUNT = 40;
inline constexpr size_t MAX_POLY = 32;
inline constexpr size_t STACK = 32;
inline constexpr uint64_t NO_KEY = ~uint64_t{0};

// Meter slots of the tap.
inline constexpr size_t SLOT_ACTIVE = 0;
inline constexpr size_t SLOT_LOAD = 1;
inline constexpr size_t SLOT_PEAK_L = 2;
inline constexpr size_t SLOT_PEAK_R = 3;
inline constexpr size_t SLOT_SOURCES = 4;
inline constexpr size_t SLOT_IDLE = 30;

// The output's soft clip: |x| up to 0.708 passes, above it eases into 1.0 (never beyond).
inline float soft_clip(float x) {
  const float a = x < 0.0f ? -x : x;
  if (!(a > 0.708f)) return x;
  float t = (a - 0.708f) / 0.292f;
  t = t > 3.0f ? 3.0f : t;
  const float p = t * (t * t + 27.0f) / (9.0f * t * t + 27.0f);
  return x < 0.0f ? -(0.708f + 0.292f * p) : 0.708f + 0.292f * p;
}

// Mono below a frequency: the side signal goes through two cookbook high-passes (Q 0.707) in
// series, so the low end ends up in the middle.
class MonoBelow {
 public:
  // Recomputes the coefficients when `hz` differs from the last value used.
  void set(float hz, float sample_rate);
  void reset() { z_ = {}; }
  void process(float* left, float* right, size_t n);

 private:
  std::array<std::array<float, 2>, 2> z_{};
  float hz_ = -1.0f, b0_ = 0.0f, b1_ = 0.0f, b2_ = 0.0f, a1_ = 0.0f, a2_ = 0.0f;
};

class Ulvo final : public Processor {
 public:
  Ulvo();

  void prepare(float sample_rate, uint32_t max_block) override;
  void set_params(const ParamMap& params) override;
  void set_state(std::optional<std::string_view> state) override;
  bool set_param_real(uint32_t index, double value) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  bool install_prebuilt(Prebuilt& object) override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

  // Views for the panel and tests.
  const voice::Params& params() const { return params_; }
  const voice::Voice& voice(size_t i) const { return voices_[i]; }
  const voice::Rows& voice_rows() const { return voice_rows_; }
  const voice::Rows& global_rows() const { return global_rows_; }
  const voice::Lfo& global_lfo(size_t i) const { return lfo_[i]; }
  const voice::LfoSettings& lfo_settings(size_t i) const { return lfo_p_[i]; }
  std::span<const float, SOURCE_COUNT> global_sources() const { return sources_; }
  float level_offset() const { return level_offset_; }
  float fx_value(size_t row) const { return fx_[row - FX_FIRST]; }
  const fx::Rack& rack() const { return rack_; }
  const tables::Table* osc_table(size_t osc) const { return osc_table_[osc]; }
  // Oscillators whose table row names a table the main thread has not handed over yet.
  bool wants_tables() const { return wants_tables_; }
  bool idle() const { return idle_; }
  size_t stack_size() const { return stack_count_; }
  size_t sounding() const;
  uint64_t user_hash() const { return user_hash_; }

 private:
  void apply_raw(size_t row, float v);
  void snap();
  void compile();
  void resolve_tables();
  void lfo_params();
  void retrigger_lfos();
  voice::Context context() const;
  void render(float* left, float* right, size_t frames, const ProcessCtx& ctx, uint64_t position);
  void control_block(float* left, float* right, size_t n, const ProcessCtx& ctx, uint64_t position);
  void global_lfos(float block_ms, const ProcessCtx& ctx, uint64_t position);
  void global_sources();
  void output(float* left, float* right, size_t n);
  void apply(const ChannelMessage& m);
  void note_on(uint8_t note, uint8_t channel, float velocity);
  void note_off(uint8_t note);
  void all_notes_off();
  void stack_remove(uint8_t note);

  std::array<voice::Voice, VOICE_COUNT> voices_{};
  Traces traces_;
  std::array<uint8_t, 128> sustained_{};
  voice::Params params_;
  voice::Rows voice_rows_, global_rows_;
  std::array<voice::LfoSettings, 4> lfo_p_{};
  std::array<voice::Lfo, 4> lfo_{};
  std::array<float, 4> lfo_out_{};
  std::array<float, 16> bend_{}, pressure_{}, slide_{};
  std::array<float, 4> macros_{};
  std::array<uint8_t, 4> env_used_{1, 0, 0, 0}, lfo_used_{}, warp_mod_{};
  std::array<float, SOURCE_COUNT> sources_{};
  std::array<float, PARAM_COUNT - FX_FIRST> fx_{};
  std::array<float, PARAM_COUNT - FX_FIRST> fx_offsets_{};
  struct Stacked {
    uint8_t note;
    float velocity;
  };
  std::array<Stacked, STACK> stack_{};
  size_t stack_count_ = 0;

  TableRef fallback_;  // factory table 0: the sub table and the table of an empty user slot
  std::array<TableRef, 3> user_{};
  Kept<KeptTables> kept_;
  std::array<const tables::Table*, 3> osc_table_{};
  std::array<uint64_t, 3> osc_key_{};
  uint64_t user_hash_ = 0;

  float bend_s_ = 0.0f, wheel_s_ = 0.0f, aftertouch_s_ = 0.0f, chaos_out_ = 0.0f, follower_ = 0.0f;
  float bend_in_ = 0.0f, wheel_in_ = 0.0f, aftertouch_in_ = 0.0f;
  float chaos_x_ = 0.1f, chaos_y_ = 0.0f, chaos_z_ = 20.0f;
  float level_offset_ = 0.0f, gain_ = 0.0f, gain_target_ = 0.0f, load_ = 0.0f;
  MonoBelow mono_;
  fx::Rack rack_;
  float last_note_ = 60.0f, key_hz_ = 220.0f;
  float sample_rate_ = 48000.0f;
  double tempo_ = 120.0;
  uint64_t held_ = 0, serial_ = 0, block_ = 16, silence_ = 0;
  uint32_t random_ = 0x2f6e2b1du;
  bool smoothing_ = false, structure_ = false, seen_ = false, pedal_ = false, idle_ = true;
  bool wants_tables_ = false;
};

}  // namespace plenvor::dsp::ulvo::synth
