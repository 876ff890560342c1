// The interface of every instrument and effect, and the per-block context handed to it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "dsp/params.h"

namespace plenvor::tempo {
struct TempoMap;
}

namespace plenvor::dsp {

struct FxTap;

// One short MIDI message. Lists of events are sorted by frame.
struct MidiEvent {
  uint32_t frame = 0;    // offset within the block
  uint8_t data[3] = {};  // status first
  uint8_t len = 0;       // bytes in use, 1 to 3
};
static_assert(sizeof(MidiEvent) == 8);

// A bounded outgoing event list over storage the caller owns; pushes beyond capacity are dropped.
class MidiOut {
 public:
  explicit MidiOut(std::span<MidiEvent> storage) : storage_(storage) {}
  bool push(const MidiEvent& e) {
    if (size_ >= storage_.size()) return false;
    storage_[size_++] = e;
    return true;
  }
  void clear() { size_ = 0; }
  // Orders the events by frame, keeping the order of equal frames; in place, without allocating.
  void sort_by_frame() {
    for (size_t i = 1; i < size_; ++i)
      for (size_t j = i; j > 0 && storage_[j - 1].frame > storage_[j].frame; --j) std::swap(storage_[j - 1], storage_[j]);
  }
  size_t size() const { return size_; }
  size_t capacity() const { return storage_.size(); }
  std::span<const MidiEvent> events() const { return storage_.first(size_); }

 private:
  std::span<MidiEvent> storage_;
  size_t size_ = 0;
};

struct Sidechain {
  std::span<const float> left;
  std::span<const float> right;
};

// The per-block context, lent to the processor for one call.
struct ProcessCtx {
  std::span<const MidiEvent> midi;
  double bpm = 120.0;
  uint32_t meter[2] = {4, 4};  // numerator, denominator
  uint64_t position = 0;       // sample position of the first frame of this call
  // The song position of the first frame in beats (quarter notes from the song's start), as the
  // host's transport gives it; none when the caller has none (the tempo map, else the sample
  // position at the block's tempo, stands in).
  std::optional<double> beat;
  std::optional<Sidechain> sidechain;
  const tempo::TempoMap* tempo_map = nullptr;
  float sample_rate = 48000.0f;
  bool playing = false;
};

// The block's sidechain key: only when the context carries one whose two slices both cover the
// block's frames; otherwise the block runs on its own input.
inline const Sidechain* block_key(const ProcessCtx& ctx, size_t frames) {
  if (!ctx.sidechain) return nullptr;
  const Sidechain& key = *ctx.sidechain;
  return key.left.size() >= frames && key.right.size() >= frames ? &key : nullptr;
}

// A heavy object built off the audio thread for one processor; it always travels back to the
// main thread to be freed.
struct Prebuilt {
  virtual ~Prebuilt() = default;
};
template <class T>
struct PrebuiltOf final : Prebuilt {
  explicit PrebuiltOf(T v) : value(std::move(v)) {}
  T value;
};

// Built and prepared on the main thread, then owned by the audio thread until it retires.
// process, process_midi, set_params, set_param_real, install_prebuilt and reset run on the audio
// thread and never allocate, lock or free.
class Processor {
 public:
  virtual ~Processor() = default;

  virtual void prepare(float sample_rate, uint32_t max_block) = 0;
  virtual void set_params(const ParamMap& params) = 0;
  virtual void set_state(std::optional<std::string_view> /*state*/) {}
  virtual void set_param_index(uint32_t /*index*/, double /*value*/) {}
  // False: not handled, the caller hands the whole map to set_params.
  virtual bool set_param_real(uint32_t /*index*/, double /*value*/) { return false; }
  virtual void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) = 0;
  // Default: the context's events, then the incoming ones, while the outgoing list has room.
  virtual void process_midi(uint32_t frames, const ProcessCtx& ctx, std::span<const MidiEvent> incoming,
                            uint8_t flag, MidiOut& out);
  virtual void reset() = 0;
  virtual bool install_prebuilt(Prebuilt& /*object*/) { return false; }
  virtual uint32_t latency() const { return 0; }
  // Seconds beyond the latency within which what came in can still come out: the longest delay
  // line or recorded history. After this long with silence coming in and the output below
  // -120 dBFS, the plug-in stops running the processor until sound comes in again.
  virtual double reach_seconds() const { return 2.0; }
  virtual void set_offline(bool /*offline*/) {}
  // The one tap made in the constructor, shared with the editor.
  virtual std::shared_ptr<FxTap> tap() const = 0;
};

using ProcessorBox = std::unique_ptr<Processor>;

}  // namespace plenvor::dsp
