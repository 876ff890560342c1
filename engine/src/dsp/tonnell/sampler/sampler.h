// The drum-kit sampler's processor. The main thread turns a state text into a kit request and
// per-pad values; the kit cache's loader drops the finished kit into this instance's slot; the
// audio thread picks it up without locking at the start of a block, plays hits from it through
// per-pad chains into the kit bus, and gives every kit it lets go back through the slot, to be
// freed off the audio thread.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dsp/biquad.h"
#include "dsp/builtin/compressor.h"
#include "dsp/classic/buscomp.h"
#include "dsp/color/oversampler.h"
#include "dsp/more/transient.h"
#include "dsp/params.h"
#include "dsp/notices.h"
#include "dsp/processor.h"
#include "dsp/space/reverb.h"
#include "dsp/tap.h"
#include "dsp/tonnell/kit/cache.h"
#include "dsp/tonnell/mod/resolve.h"
#include "dsp/tonnell/sampler/pad_rt.h"
#include "dsp/tonnell/tonnell_params.h"

namespace plenvor::dsp::tonnell::sampler {

inline constexpr size_t VOICES = 80;
inline constexpr size_t NOTES = 128;
inline constexpr size_t CHUNK = 8192;
inline constexpr size_t MAX_MIC_GAINS = 8;
inline constexpr size_t RR_SLOTS = 16;
inline constexpr uint8_t NO_VOICE = 0xFF;

// Tap meter slots.
enum TapSlot : size_t {
  SLOT_GLUE_GR = 0, SLOT_PEAK_L = 1, SLOT_PEAK_R = 2, SLOT_VOICES = 3, SLOT_KIT = 4,
  SLOT_LAST_NOTE = 5, SLOT_LAST_LAYER = 6, SLOT_LAST_RR = 7, SLOT_HITS = 8,
};

// One note's processing after its voices: EQ, compressor, transient shaper, saturation.
struct PadChain {
  builtin::Compressor comp;
  more::Transient shaper;
  std::array<Biquad, 8> eq{};
  std::array<float, 10> eq_now{};
  std::array<float, 2> trans_set;
  std::array<color::Oversampler, 2> sat_os{};
  std::array<std::array<float, 2>, 2> dc{};
  std::array<float, 5> comp_set;
  ParamBuf comp_buf, trans_buf;
  bool eq_live = false;
  bool sat_ready = false;

  PadChain();
};

class Tonnell final : public Processor, public TellsWhy {
 public:
  Tonnell();
  ~Tonnell() override;

  void prepare(float sample_rate, uint32_t max_block) override;
  void set_params(const ParamMap& params) override;
  bool set_param_real(uint32_t index, double value) override;
  void set_state(std::optional<std::string_view> text) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  void set_offline(bool offline) override;
  void set_notices(NoticesRef notices) override { notices_ = std::move(notices); }
  double reach_seconds() const override { return 8.0; }
  std::shared_ptr<FxTap> tap() const override { return tap_; }

  // For tests and the panel: the slot this instance's kit arrives in, the request of the present
  // state, its effective values, the per-note runtime values and per-mic gains, and the voices.
  const std::shared_ptr<kit::Slot>& slot() const { return slot_; }
  const std::optional<kit::LoadSpec>& spec() const { return spec_; }
  const Base& base() const { return base_; }
  const PadRt& pad(uint8_t note) const { return pads_[note]; }
  std::pair<float, float> mic_gain(size_t m) const { return mic_gains_[m]; }
  const std::array<Voice, VOICES>& voices() const { return voices_; }
  float value(size_t k) const { return values_[k]; }
  float level() const { return level_; }
  // The kit the audio thread plays, and whether a replaced one is still held.
  const kit::Kit* playing() const { return current_ ? current_->kit.get() : nullptr; }
  bool holds_old_kit() const { return old_ != nullptr; }
  // [main-thread] Waits for the slot's kit (bounded); true once it is ready.
  bool wait_loaded(std::chrono::milliseconds deadline);

 private:
  struct MicEntry {
    uint64_t hash = 0;
    float left = 1.0f, right = 1.0f;
  };

  void apply_params();
  void resolve_state(std::optional<std::string_view> text);
  bool wait_for_install();
  void request();
  void resolve_mics();
  void apply_pads(const state::State& s, const Base& b);
  void build_mic_table(const state::State& s, const Base& b);
  void apply_new_spec(const state::State& s, std::optional<kit::LoadSpec> next);
  void configure_chain(uint8_t note);
  // [main-thread] Says, once per request, why the kit asked for plays nothing (or only in part).
  void tell(const kit::Status& status);

  // Audio thread.
  void hand_over();
  void release_old();
  void process_impl(float* left, float* right, size_t frames, const ProcessCtx& ctx);
  void handle(const MidiEvent& e);
  void note_on(uint8_t note, uint8_t vel);
  void note_off(uint8_t note);
  const kit::Pad* pad_for(uint8_t note) const;
  int32_t choke_group(const kit::Kit& k, const Voice& v) const;
  void choke_and_limit(const kit::Pad& pad, uint8_t note);
  size_t take_voice();
  void start_voice(Voice& v, const kit::Pad& pad, uint8_t note, uint8_t vel, uint32_t delay);
  uint16_t pick_rr(uint8_t note, size_t layer, size_t count, float u);
  float uniform();
  void render(float* left, float* right, size_t offset, size_t n);
  // Plays a voice's next n frames (after its delay) added into bus_l and bus_r; its loudest gain.
  float render_voice(Voice& v, const PadRt& p, const PadCoefs& c, size_t n, float* bus_l, float* bus_r);
  void plan_positions(size_t n);
  void resolve_reads(Voice& v, const kit::Pad& pad);
  void gather_raw(const Voice& v, const PadRt& p, const double* where, size_t m);
  void run_chain(uint8_t note, size_t n);
  // Whether a note's chain leaves its pad bus as it is: nothing set on the pad, nothing ringing.
  bool chain_rests(uint8_t note) const {
    return coefs_[note].chain_idle && !chains_[note].eq_live && !chains_[note].sat_ready;
  }
  bool sends_to_room(const PadRt& p) const { return !raw_mode_ && values_[P_ROOM] > 0.0005f && p.room > 0.0f; }
  void pad_eq(PadChain& c, const PadRt& p, size_t n);
  void pad_saturate(PadChain& c, const PadRt& p, size_t n);
  void kit_bus(float* left, float* right, size_t n);
  void bus_eq_run(float* left, float* right, size_t n);
  void bus_drive(float* left, float* right, size_t n);
  void meters();
  void kit_meter();
  bool bus_holds_sound() const;
  void settle(size_t frames);

  classic::BusComp glue_comp_;
  space::Reverb room_verb_;
  std::vector<float> room_send_[2];
  std::array<PadChain, NOTES> chains_;
  builtin::Compressor par_comp_;
  std::array<Biquad, 8> bus_eq_{};
  std::array<float, 4> bus_gain_{};
  std::array<color::Oversampler, 2> drive_os_{};
  bool drive_ready_ = false;
  std::vector<float> scratch_[4];
  std::vector<float> raw_[2];    // one voice's summed mic signal before filters and envelope
  std::vector<double> where_;    // one voice's play positions for the frames of a render call
  // For a render call of 64 to PLANNED frames, every sounding voice's play positions are worked
  // out before any voice plays, in one pass over all of them: each voice's running sum is a chain
  // of dependent additions, and side by side the chains overlap instead of waiting on each other.
  // Row i of planned_where_ holds voice i's positions, planned_count_ how many frames it plays and
  // planned_end_ its position after them.
  static constexpr size_t PLANNED = 256;
  std::vector<double> planned_where_;
  std::array<uint32_t, VOICES> planned_count_{};
  std::array<double, VOICES> planned_end_{};
  bool planned_ = false;
  std::optional<std::string> saved_text_;
  std::optional<kit::LoadSpec> spec_;
  Base base_;
  std::shared_ptr<kit::Slot> slot_;
  std::array<Voice, VOICES> voices_{};
  // Row i: the mics voice i reads, in the order their signals are summed (Voice::reads of them).
  std::array<std::array<MicRead, 2 * MAX_MIC_GAINS>, VOICES> reads_{};
  std::array<PadRt, NOTES> pads_{};
  std::array<PadCoefs, NOTES> coefs_{};  // pads_ at rate_
  std::array<std::array<uint16_t, RR_SLOTS>, NOTES> rr_next_{};
  std::array<std::array<uint16_t, RR_SLOTS>, NOTES> rr_last_{};
  std::shared_ptr<FxTap> tap_;
  kit::Slot::Holder* current_ = nullptr;  // the playing kit
  kit::Slot::Holder* old_ = nullptr;      // the kit replaced last, while its voices fade
  kit::Slot::Holder* pending_ = nullptr;  // a holder waiting for the slot to take it back
  std::array<MicEntry, MAX_MIC_GAINS> mic_table_{};
  size_t mic_count_ = 0;
  std::array<std::pair<float, float>, MAX_MIC_GAINS> mic_gains_{};
  uint64_t serial_ = 0;
  std::array<float, TONNELL_PARAM_COUNT> values_{};
  std::array<float, NOTES> pad_level_{}, pad_gr_{};
  std::array<bool, NOTES> sounding_{};
  std::array<uint8_t, VOICES> order_{};  // notes with active voices, in voice order
  // Each sounding note's voices as a list in voice order: its first and last, and each one's next.
  std::array<uint8_t, NOTES> first_voice_{}, last_voice_{};
  std::array<uint8_t, VOICES> next_voice_{};
  ParamMap params_;
  ParamBuf glue_buf_, room_buf_;
  std::optional<uint64_t> library_gen_;
  NoticesRef notices_;
  uint64_t told_key_ = 0;
  float rate_ = 48000.0f;
  uint32_t rng_ = 2654435769u;
  float level_ = 1.0f;
  float level_target_ = 1.0f;  // the output level's gain
  uint32_t room_tail_ = 0;
  // Sleep: once no voice sounds and the kit bus has been silent long enough, a call without events
  // outputs exact silence and runs nothing. `quiet_` counts the silent frames so far; the peaks are
  // the call's output and the room's own output.
  uint64_t quiet_ = 0;
  float out_peak_ = 0.0f, room_peak_ = 0.0f;
  size_t sounding_voices_ = 0;
  bool asleep_ = false;
  uint32_t hits_ = 0;
  bool any_solo_ = false;
  bool offline_ = false;
  bool raw_mode_ = false;
  bool started_ = false;
};

}  // namespace plenvor::dsp::tonnell::sampler
