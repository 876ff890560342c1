// The resampling bridge between the host rate and a network's own rate: a band-limited
// (Kaiser-windowed sinc, polyphase) conversion in, one network step per network-rate sample, and
// a conversion back, with a fixed latency of C host samples. Built off the audio thread; process,
// clear and copy_state allocate nothing.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plenvor::tovrin::neural::infer {

// One interpolation table for a rate ratio (input rate / output rate).
struct Kernel {
  static constexpr size_t ROWS = 257;  // fractional positions i/256, i = 0 .. 256
  uint64_t half = 16;                  // h: each output reads 2h inputs
  std::vector<float> table;            // ROWS rows of 2h taps

  explicit Kernel(double ratio);
  const float* row(size_t i) const { return table.data() + i * 2 * half; }
};

// One direction of conversion.
struct Stage {
  Kernel kernel;
  std::vector<float> buffer;  // a power of two >= 4h + 8
  uint64_t mask = 0;
  double step = 1.0;    // input samples per output sample
  double offset = 0.0;  // input samples of delay
  uint64_t written = 0;
  uint64_t produced = 0;

  Stage(double input_rate, double output_rate, double delay);

  void push(float x) { buffer[written++ & mask] = x; }
  // Whether output `produced` can be made from what was pushed.
  bool ready() const;
  // Makes output `produced` and advances it.
  float next();
  void clear();
};

class Bridge {
 public:
  // [main-thread] host rate F, network rate N.
  Bridge(double host_rate, double net_rate);

  // Latency C in host samples.
  uint64_t latency() const { return latency_; }
  const Stage& input() const { return in_; }
  const Stage& output() const { return out_; }

  // One host-rate sample in, `tick` once per network-rate sample made, one host-rate sample out.
  template <class Tick>
  float process(float x, Tick&& tick) {
    in_.push(x);
    while (in_.ready()) out_.push(tick(in_.next()));
    return out_.ready() ? out_.next() : 0.0f;
  }
  void clear();
  void copy_state(const Bridge& other);

 private:
  Stage in_, out_;
  uint64_t latency_;
};

// Whether a network at `net_rate` needs a bridge in a host at `host_rate`.
inline bool needs_bridge(double host_rate, double net_rate) { return std::fabs(host_rate - net_rate) > 0.5; }

}  // namespace plenvor::tovrin::neural::infer
