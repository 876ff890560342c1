// The slicer instrument: plays the slices of one recording from MIDI keys with up to 16 voices,
// then runs the mix through a fixed chain (filter with a tempo-synced wobble, drive, crusher,
// multiband squash, compressor, ping-pong delay, reverb), a smoothed output level and a soft
// clipper. Its recording arrives from a loader thread through a mailbox (dsp/chop/source.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/channel_messages.h"
#include "dsp/chop/chop_params.h"
#include "dsp/chop/source.h"
#include "dsp/chop/state.h"
#include "dsp/chop/tap_slots.h"
#include "dsp/chop/voice.h"
#include "dsp/notices.h"
#include "dsp/processor.h"
#include "dsp/tap.h"

namespace plenvor::dsp::chop {

// The largest stretch the work buffers hold.
inline constexpr size_t CHUNK = 4096;
inline constexpr size_t PARAMS = std::size(CHOP_PARAMS);

class Chop final : public Processor, public TellsWhy {
 public:
  Chop();
  ~Chop() override;

  void prepare(float sample_rate, uint32_t max_block) override;
  void set_params(const ParamMap& params) override;
  bool set_param_real(uint32_t index, double value) override;
  void set_state(std::optional<std::string_view> state) override;
  void set_offline(bool offline) override;
  void set_notices(NoticesRef notices) override { notices_ = std::move(notices); }
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  double reach_seconds() const override { return 12.0; }
  std::shared_ptr<FxTap> tap() const override { return tap_; }

  // Where a key goes; none for a key that plays nothing.
  std::optional<Route> route(uint8_t note) const;

  // For tests: the playable table, the voices and the source played.
  std::span<const Entry> table() const { return {table_.data(), count_}; }
  const std::array<Voice, VOICES>& voices() const { return voices_; }
  const Source* source() const { return source_ ? source_->source.get() : nullptr; }
  uint32_t selected() const { return selected_; }

 private:
  // Parameters (dsp/chop/chop.cpp).
  void apply(const std::array<double, PARAMS>& values);
  void configure_effects(const std::array<double, PARAMS>& before);
  int choice(size_t index, int hi) const;
  bool on(size_t index) const { return v_[index] > 0.5; }

  // The source (dsp/chop/chop.cpp).
  void fill_table(const State& state, const tonnell::Pcm* pcm);
  void adopt(std::unique_ptr<Holder> holder);
  void to_frames(const tonnell::Pcm& pcm);

  // The block (dsp/chop/chop_chain.cpp).
  void run_chunk(float* left, float* right, size_t n, size_t offset, const ProcessCtx& ctx,
                 std::span<const MidiEvent> events);
  void filter(size_t n, const ProcessCtx& ctx);
  void drive_and_crush(size_t n);
  void effects(size_t n, const ProcessCtx& ctx);
  void output(float* left, float* right, size_t n);
  void publish_after_block();

  // Notes and voices (dsp/chop/chop_voices.cpp).
  void handle(const ChannelMessage& m);
  void note_on(uint8_t note, uint8_t velocity);
  void note_off(uint8_t note);
  bool mono_take_over(uint8_t note, const Route& r, double target, float gain, double period, double start);
  size_t pick_voice() const;
  void render(size_t from, size_t to);
  Shape shape() const;
  void render_voice(Voice& v, const Shape& s, size_t from, size_t to);
  double increment_for(const Route& r) const;
  double stutter_period(double bpm) const;
  double start_of(const Entry& e) const;
  bool backwards(const Entry& e) const { return on(CHOP_REVERSE) != e.rev; }

  // The source and its table.
  std::optional<std::string> path_;
  // What has nothing to play says so once per state (dsp/notices.h).
  void tell(const std::string& line);
  NoticesRef notices_;
  std::optional<std::string> saved_text_;
  std::optional<std::optional<std::string>> told_state_;
  std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
  std::unique_ptr<Holder> source_;
  std::array<Entry, TABLE> table_{};
  size_t count_ = 0;
  bool offline_ = false;

  // Voices.
  std::array<Voice, VOICES> voices_{};
  uint64_t stamps_ = 0;
  uint32_t selected_ = 0;
  double last_slice_ = -1.0;
  std::array<uint8_t, VOICES> held_{};
  size_t held_count_ = 0;
  double bpm_ = 120.0;  // the tempo of the block being played

  // The effects and the maps that configure them.
  ProcessorBox ott_, comp_, delay_, reverb_;
  ParamBuf ott_buf_, comp_buf_, delay_buf_, reverb_buf_;

  std::shared_ptr<FxTap> tap_;
  std::array<double, PARAMS> v_{};
  std::vector<float> work_l_, work_r_;
  std::array<float, TABLE> activity_{};

  double wobble_phase_ = 0.0;
  float s1_[2] = {}, s2_[2] = {};
  float crushed_[2] = {};
  float crush_count_ = 0.0f;
  float sample_rate_ = 48000.0f;
  float gain_ = 0.70794576f, target_gain_ = 0.70794576f;
  float makeup_ = 1.0f;
  float peak_ = 0.0f;
  bool force_ = true;
};

}  // namespace plenvor::dsp::chop
