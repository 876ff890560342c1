// The chord instrument's processor: a note effect that turns incoming keys and editor cues into
// outgoing notes (chords, strums, arpeggios, rhythm patterns and queued progressions). Its chord
// table is built off the audio thread and installed by copying.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "dsp/beat_grid.h"
#include "dsp/lindell/mod.h"
#include "dsp/processor.h"
#include "dsp/tap.h"
#include "dsp/lindell/tap_view.h"
#include "lindell/voicing.h"
#include "spsc/ring.h"

namespace plenvor::lindell::proc {

// An editor-to-audio message.
struct Cue {
  enum Tag : uint8_t { SLOT = 0, CHORD = 1, STEP = 2, START = 3, STOP = 4 };
  uint8_t tag = STOP;  // any other value is taken as STOP
  uint8_t slot = 0;
  uint8_t velocity = 0;
  bool on = false;
  float start = 0;   // beats from the sequence start (STEP)
  float length = 0;  // beats (STEP)
  voicing::Chord chord;
};

// The log of every message the processor sends: 16384 entries of 64 bits (bit 63 set, time in
// bits 16..62, playing flag bit 15, note-on bit 14, velocity bits 7..13, note bits 0..6).
struct CaptureRing {
  static constexpr size_t SIZE = 16384;
  CaptureRing() : entries(new std::atomic<uint64_t>[SIZE]) {
    for (size_t i = 0; i < SIZE; ++i) entries[i].store(0, std::memory_order_relaxed);
  }
  std::unique_ptr<std::atomic<uint64_t>[]> entries;
  std::atomic<uint64_t> count{0};
};

// How the editor reaches a running processor.
struct Link {
  std::weak_ptr<dsp::FxTap> tap;
  std::shared_ptr<CaptureRing> capture;
  std::mutex mutex;
  spsc::Producer<Cue> producer;
  std::atomic<uint32_t> sample_rate{48000};

  // [any thread] False when 256 cues are still unread.
  bool send(const Cue& cue);
};

// [any thread] The link of the processor whose tap this is.
std::shared_ptr<Link> link_for(const std::shared_ptr<dsp::FxTap>& tap);

class Lindell final : public dsp::Processor {
 public:
  Lindell();

  void prepare(float sample_rate, uint32_t max_block) override;
  // Builds the table itself: allocates, so never on the audio thread.
  void set_params(const dsp::ParamMap& params) override;
  bool set_param_real(uint32_t index, double value) override;
  void set_state(std::optional<std::string_view> state) override;
  void process(std::span<float>, std::span<float>, const dsp::ProcessCtx&) override {}
  void process_midi(uint32_t frames, const dsp::ProcessCtx& ctx, std::span<const dsp::MidiEvent> incoming,
                    uint8_t thru, dsp::MidiOut& out) override;
  void reset() override;
  bool install_prebuilt(dsp::Prebuilt& object) override;
  std::shared_ptr<dsp::FxTap> tap() const override { return tap_; }

  const std::shared_ptr<Link>& link() const { return link_; }
  uint32_t dropped() const { return dropped_; }
  uint8_t note_count(uint8_t note) const { return counts_[note & 127]; }
  // Note-offs that found the outgoing list full, waiting for the next block.
  size_t held_offs() const { return held_off_count_; }
  // Notes waiting in the schedule (strummed note-ons, note-offs of arpeggio steps), at most 384.
  size_t scheduled() const { return sched_count_; }

 private:
  dsp::ParamMap params_;  // the values last handed over
  struct KeyState {
    bool active = false, rhythmic = false, latched = false;
    uint8_t notes[12] = {};
    uint8_t count = 0;
    uint8_t slot = 255;
  };
  struct SeqStep {
    voicing::Chord chord;
    float start = 0, length = 0;
    uint8_t velocity = 0;
  };
  struct Scheduled {
    uint64_t time = 0;
    uint8_t note = 0, velocity = 0, key = 255;
    bool on = false;
  };
  struct ChordArg {
    const voicing::Chord* chord;
    uint8_t style;
  };

  void install(const Built& b);
  void emit(uint64_t time, uint8_t status, uint8_t d1, uint8_t d2);
  void note_on(uint64_t time, uint8_t note, int velocity);
  void strike(uint64_t time, uint8_t note, int velocity);
  void note_off(uint64_t time, uint8_t note);
  bool schedule(uint64_t time, uint8_t note, uint8_t velocity, uint8_t key, bool on);
  void key_on(uint8_t key, int velocity, uint64_t time, std::optional<ChordArg> chord, uint8_t slot);
  void key_off(uint8_t key, uint64_t time, bool force);
  void all_off(uint64_t time);
  void stop_seq(uint64_t time);
  void advance(uint64_t until);
  bool any_rhythmic() const;
  void compute_tick(uint64_t until);
  uint64_t tick_time(uint64_t index) const;
  void play_tick(uint64_t t);
  uint64_t step_time(double beats) const;
  float draw();
  void handle_event(const dsp::MidiEvent& e, uint64_t t, uint8_t thru);
  void write_meters();

  Built table_;
  State state_;
  KeyState keys_[192];
  SeqStep steps_[32];
  size_t step_count_ = 0;
  bool started_[32] = {}, ended_[32] = {};
  bool running_ = false;
  uint64_t seq_start_ = 0;
  double seq_tempo_ = 120;
  Scheduled sched_[384];
  size_t sched_count_ = 0;
  uint8_t counts_[128] = {};
  // Note-offs that found the outgoing list full: they go out first in the next block.
  uint8_t held_offs_[128] = {};
  size_t held_off_count_ = 0;
  uint64_t block_start_ = 0, host_pos_ = 0;
  bool playing_ = false;
  float sr_ = 48000;
  bool tick_pending_ = false, playing_at_tick_ = false;
  uint64_t next_tick_ = 0, tick_index_ = 0, anchor_ = 0;
  dsp::BeatSpan song_;  // the present call's place on the song's beat grid
  dsp::TransportWatch transport_;
  voicing::Notes prev_;
  uint32_t rng_ = 0x9e3779b9u;
  uint32_t chord_counter_ = 0, dropped_ = 0;
  int32_t last_slot_ = -1;
  bool alt_ = false, last_thru_ = false, last_latch_ = false;
  const dsp::ProcessCtx* ctx_ = nullptr;
  dsp::MidiOut* out_ = nullptr;
  std::shared_ptr<dsp::FxTap> tap_;
  spsc::Consumer<Cue> cues_;
  std::shared_ptr<Link> link_;
};

// The chord table for the plug-in's main thread to hand over.
std::unique_ptr<dsp::Prebuilt> prebuild(const dsp::ParamMap& params, std::optional<std::string_view> state);

}  // namespace plenvor::lindell::proc
