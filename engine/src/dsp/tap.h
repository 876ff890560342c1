// Meter taps: how a processor shows the editor what it is doing. The audio thread is the only
// writer; any thread may read. Every access is a relaxed atomic; nothing locks or waits.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace plenvor::dsp {

class TapRing;
class FxTap;
class TapWatch;
// The watch (tap_watch.h) recording this thread's reads, if any: readers on other threads pay
// one thread-local load a read.
inline thread_local TapWatch* watching = nullptr;
void watch_ring(TapWatch& watch, const TapRing& ring);
void watch_meter(TapWatch& watch, const FxTap& tap, size_t slot, float value);

// A ring of float samples in atomic words, with the count of values ever written.
class TapRing {
 public:
  TapRing() = default;
  explicit TapRing(size_t n) { init(n); }
  TapRing(const TapRing&) = delete;
  TapRing& operator=(const TapRing&) = delete;

  // Capacity: the smallest power of two >= n, at least 2; zeroed.
  void init(size_t n);
  size_t capacity() const { return capacity_; }
  uint64_t written() const {
    if (watching) watch_ring(*watching, *this);
    return count();
  }
  // The same without a watch noting the read.
  uint64_t count() const { return written_.load(std::memory_order_relaxed); }

  // Writer side (audio thread).
  void write(float v) {
    uint64_t w = written_.load(std::memory_order_relaxed);
    buffer_[w & (capacity_ - 1)].store(std::bit_cast<uint32_t>(v), std::memory_order_relaxed);
    written_.store(w + 1, std::memory_order_relaxed);
  }

  // Writes consecutive values into the places write() would, then publishes the count once: a
  // reader sees the new count no earlier than the values it counts.
  void write_block(std::span<const float> values) {
    uint64_t w = written_.load(std::memory_order_relaxed);
    const size_t mask = capacity_ - 1;
    for (float v : values) buffer_[w++ & mask].store(std::bit_cast<uint32_t>(v), std::memory_order_relaxed);
    written_.store(w, std::memory_order_relaxed);
  }

  // The newest values, oldest first; places older than the capacity read 0.
  void latest(std::span<float> out) const;

 private:

  std::unique_ptr<std::atomic<uint32_t>[]> buffer_;
  size_t capacity_ = 0;
  std::atomic<uint64_t> written_{0};
};

// The record shared between a processor and its editor.
struct FxTap {
  static constexpr size_t METERS = 48;

  FxTap(size_t count, size_t capacity);

  std::span<TapRing> rings() { return {rings_.get(), ring_count_}; }
  std::span<const TapRing> rings() const { return {rings_.get(), ring_count_}; }
  TapRing& ring(size_t i) { return rings_[i]; }
  const TapRing& ring(size_t i) const { return rings_[i]; }

  float meter(size_t slot) const {
    const float v = meters_[slot].load(std::memory_order_relaxed);
    if (watching) watch_meter(*watching, *this, slot, v);
    return v;
  }
  void set_meter(size_t slot, float v) { meters_[slot].store(v, std::memory_order_relaxed); }
  // A peak slot's value since the last take, leaving 0 in one atomic exchange, so that each peak is
  // seen once; a watch notes the 0 left behind, so that only a new peak moves it.
  float take_meter(size_t slot) {
    const float v = meters_[slot].exchange(0.0f, std::memory_order_relaxed);
    if (watching) watch_meter(*watching, *this, slot, 0.0f);
    return v;
  }

  // How many readers hold the tap (editors, host meters): while none does, a processor skips the
  // work only the tap shows. Hold one through a TapReader.
  uint32_t readers() const { return readers_.load(std::memory_order_relaxed); }
  void add_reader() { readers_.fetch_add(1, std::memory_order_relaxed); }
  void drop_reader() { readers_.fetch_sub(1, std::memory_order_relaxed); }

  float sr() const { return sr_.load(std::memory_order_relaxed); }
  // A meter's value without a watch noting it.
  float meter_unwatched(size_t slot) const { return meters_[slot].load(std::memory_order_relaxed); }
  float hist_rate() const { return hist_rate_.load(std::memory_order_relaxed); }
  void set_rates(float sr, float hist_rate) {
    sr_.store(sr, std::memory_order_relaxed);
    hist_rate_.store(hist_rate, std::memory_order_relaxed);
  }

 private:
  std::unique_ptr<TapRing[]> rings_;
  size_t ring_count_ = 0;
  std::atomic<float> meters_[METERS] = {};
  std::atomic<float> hist_rate_{0.0f};
  std::atomic<float> sr_{48000.0f};
  std::atomic<uint32_t> readers_{0};
};

// A reader's hold on a tap for as long as it lives (an open editor, a host meter): the processor
// keeps the tap's traces and meters up to date meanwhile. Empty when made from no tap.
class TapReader {
 public:
  TapReader() = default;
  explicit TapReader(std::shared_ptr<FxTap> tap) : tap_(std::move(tap)) {
    if (tap_) tap_->add_reader();
  }
  TapReader(TapReader&& other) noexcept : tap_(std::move(other.tap_)) {}
  TapReader& operator=(TapReader&& other) noexcept {
    if (this != &other) {
      release();
      tap_ = std::move(other.tap_);
    }
    return *this;
  }
  TapReader(const TapReader&) = delete;
  TapReader& operator=(const TapReader&) = delete;
  ~TapReader() { release(); }

  const std::shared_ptr<FxTap>& tap() const { return tap_; }

 private:
  void release() {
    if (tap_) tap_->drop_reader();
    tap_.reset();
  }
  std::shared_ptr<FxTap> tap_;
};

// One decimator of a history trace (audio thread only).
struct Decim {
  uint32_t factor = 400;
  uint32_t count = 0;
  float acc = 0.0f;
  float start = 0.0f;  // minus infinity marks a signed trace
  bool keep_max = true;

  bool is_signed() const { return start == -std::numeric_limits<float>::infinity(); }
};

// The processor-side writer: history rings (decimated to about 120 values a second) followed
// by audio rings (every sample). It writes only while a reader holds the tap.
class Traces {
 public:
  static constexpr size_t HISTORY_CAPACITY = 1024;
  static constexpr size_t AUDIO_CAPACITY = 8192;
  static constexpr double HISTORY_RATE = 120.0;

  Traces(size_t hist, size_t audio);

  // Turns history trace i into a signed trace: it publishes the most recent sample of each period.
  Traces& signed_trace(size_t i);
  void prepare(float sample_rate);

  // Whether a reader holds the tap. Every push and meter below is dropped while nobody reads, and a
  // processor asks here before display-only work of its own (peaks gathered for a trace, phases
  // and angles for a meter). When a reader arrives the traces start their periods afresh, so its
  // first values cover only what it was there for.
  bool reading() {
    const bool now = tap_->readers() > 0;
    if (now && !reading_) restart();
    reading_ = now;
    return now;
  }

  // True once after a reader has arrived (asked after reading()): a processor that keeps display
  // state of its own (averages for a meter) starts it afresh then.
  bool began() {
    const bool b = began_;
    began_ = false;
    return b;
  }

  // True at most once per history period (about 120 times a second), and on a reader's first
  // call, while a reader holds the tap: when a processor's display-only figures (phases, angles,
  // levels in dB) are due. `frames`: the frames of the call.
  bool meter_due(size_t frames) {
    if (!reading()) return false;
    meter_frames_ += frames;
    if (meter_frames_ < meter_period_) return false;
    meter_frames_ = 0;
    return true;
  }

  // Pushes one sample into history trace i.
  void push(size_t i, float v) {
    if (reading()) step(decims_[i], ring_ptr_[i], v);
  }
  // Pushes consecutive samples into history trace i, publishing what push() one by one would:
  // each period's peak (or trough, or latest sample) is taken over whole stretches of the run, four
  // samples at a time, and written once per period. Processors gather a trace's values over a run
  // of frames and hand them over here, never one by one.
  void push_block(size_t i, std::span<const float> values);
  // Samples history trace i takes before it writes its next value.
  uint32_t period_left(size_t i) const { return decims_[i].factor - decims_[i].count; }
  // Pushes `frames` samples at once, as push() would one by one, for a processor that summarises
  // its runs itself: `value` is their largest (for a keep-min trace their smallest, for a signed
  // trace their last). The run must lie within the current period: at most period_left(i) frames.
  void push_summary(size_t i, uint32_t frames, float value) {
    if (frames == 0 || !reading()) return;
    Decim& d = decims_[i];
    d.count += frames - 1;
    step(d, ring_ptr_[i], value);
  }
  // Pushes one sample into audio ring j (after the history rings).
  void push_audio(size_t j, float v) {
    if (reading()) ring_ptr_[decims_.size() + j].write(v);
  }
  void push_audio_block(size_t j, std::span<const float> values) {
    if (reading()) ring_ptr_[decims_.size() + j].write_block(values);
  }
  void set_meter(size_t slot, float v) {
    if (reading()) tap_->set_meter(slot, v);
  }

  const std::shared_ptr<FxTap>& tap() const { return tap_; }
  std::span<const Decim> decims() const { return decims_; }

 private:
  // One sample into a decimator: an ordinary trace keeps the period's peak (or trough), a signed
  // trace its latest sample; each full period writes one value to the ring.
  static void step(Decim& d, TapRing& ring, float v) {
    if (d.is_signed()) {
      d.acc = v;
    } else if (d.keep_max) {
      d.acc = v > d.acc ? v : d.acc;
    } else {
      d.acc = v < d.acc ? v : d.acc;
    }
    if (++d.count >= d.factor) {
      ring.write(d.acc);
      if (!d.is_signed()) d.acc = d.start;
      d.count = 0;
    }
  }

  void restart() {
    for (Decim& d : decims_) {
      d.count = 0;
      d.acc = d.is_signed() ? 0.0f : d.start;
    }
    meter_frames_ = meter_period_;
    began_ = true;
  }

  std::shared_ptr<FxTap> tap_;
  TapRing* ring_ptr_ = nullptr;
  std::vector<Decim> decims_;
  bool reading_ = false, began_ = false;
  uint64_t meter_frames_ = 0;     // frames since display-only figures were last due
  uint32_t meter_period_ = 400;  // frames per history period
};

}  // namespace plenvor::dsp
