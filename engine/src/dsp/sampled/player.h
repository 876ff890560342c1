// The multi-sampled instrument player, the processor of plug-in id "sampled" (shown as Vorl). It
// names an instrument folder and a rate to the process-wide cache and plays the instrument the
// cache hands over whole through its Slot: the audio thread picks it up without waiting, keeps it
// while voices use it and sends every instrument it lets go back on the slot's return ring, to be
// released on another thread. Notes go to the generic or the fretted playing profile.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dsp/channel_messages.h"
#include "dsp/notices.h"
#include "dsp/processor.h"
#include "dsp/sampled/cache.h"
#include "dsp/sampled/profiles.h"
#include "dsp/sampled/sampled_params.h"
#include "dsp/tap.h"

namespace plenvor::dsp::sampled::player {

// Tap meter slots.
inline constexpr size_t TAP_LOAD = 0;
inline constexpr size_t TAP_VOICES = 1;
inline constexpr size_t TAP_ART = 2;
inline constexpr size_t TAP_PEAK = 3;
inline constexpr size_t TAP_FRET = 4;
inline constexpr size_t TAP_STRING_FRETS = 8;
inline constexpr size_t TAP_STRING_LEVELS = 16;
inline constexpr size_t TAP_NEWEST = 24;  // articulation, zone, layer, sample
inline constexpr size_t TAP_NOTES = 28;
inline constexpr size_t SUB_BLOCK = 4096;
inline constexpr uint32_t RNG_SEED = 0x2545F491u;
inline constexpr float SWITCH_FADE_MS = 12.0f;
inline constexpr float SOUND_OFF_FADE_MS = 5.0f;

class Sampler final : public Processor, public TellsWhy {
 public:
  Sampler();
  ~Sampler() override;
  Sampler(const Sampler&) = delete;
  Sampler& operator=(const Sampler&) = delete;

  void prepare(float sample_rate, uint32_t max_block) override;
  void set_params(const ParamMap& params) override;
  void set_state(std::optional<std::string_view> state) override;
  bool set_param_real(uint32_t index, double value) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  double reach_seconds() const override { return 4.0; }
  void set_offline(bool offline) override;
  void set_notices(NoticesRef notices) override { notices_ = std::move(notices); }
  std::shared_ptr<FxTap> tap() const override { return tap_; }

  // [main-thread] Asks the cache for the folder set by the state (or for nothing).
  void request();
  // [main-thread] Waits for the wanted instrument; true when it is in the slot.
  bool wait_loaded(std::chrono::milliseconds timeout);

  // For tests and the bench: the pool and the instrument in use.
  const Voices& voices() const { return *voices_; }
  const Inst* instrument() const { return inst_ ? inst_->inst.get() : nullptr; }
  size_t articulation() const { return art_; }
  const std::shared_ptr<Slot>& slot() const { return slot_; }

 private:
  void derive();
  void resolve_art();
  void take_instrument();
  void handle(const ChannelMessage& m);
  void render(float* left, float* right, size_t frames);
  void output_stage(float* left, float* right, size_t frames);
  void publish_newest(uint64_t serial_before);
  void publish_block();
  const Inst* retiring() const { return retiring_ ? retiring_->inst.get() : nullptr; }
  // [main-thread] Says, once per request, why the instrument asked for plays nothing (or only
  // in part).
  void tell(const LoadStatus& status);

  LoadSpec spec_;
  std::optional<std::string> state_text_;
  NoticesRef notices_;
  uint64_t told_key_ = 0;
  std::optional<std::optional<std::string>> told_state_;  // the state whose missing folder was told
  std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
  std::unique_ptr<Voices> voices_ = std::make_unique<Voices>();
  Profiles profiles_;
  std::shared_ptr<FxTap> tap_;
  Slot::Holder* inst_ = nullptr;      // owned; the audio thread gives it back, never frees it
  Slot::Holder* retiring_ = nullptr;  // owned likewise
  size_t profile_ = 0;
  uint64_t art_hash_ = 0;
  size_t art_ = 0;
  std::array<float, SAMPLED_PARAM_COUNT> params_{};
  std::array<float, 2> tilt_state_{};
  uint64_t clock_ = 0;
  std::array<float, 128> note_levels_{};
  Settings settings_;
  float rate_ = 48000.0f;
  float gain_ = 1.0f;
  float tone_ = 0.0f;
  float blend_ = 0.0f;
  uint32_t rng_ = RNG_SEED;
  uint32_t note_counter_ = 0;
  bool offline_ = false;
  bool running_ = false;
};

}  // namespace plenvor::dsp::sampled::player
