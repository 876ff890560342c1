// The resampling bridge between the host rate and a network's own rate: a band-limited
// (Kaiser-windowed sinc, polyphase) conversion in, one network step per network-rate sample, and
// a conversion back, with a fixed latency of C host samples. Built off the audio thread; process,
// clear and copy_state allocate nothing.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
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
  // Every host-rate sample of `io` through process, but the network steps of a stretch of host
  // samples taken together: `run` replaces up to RUN network-rate samples in place with their
  // outputs, as ticking them one by one would. The conversions see their pushes and reads in the
  // order process gives them, so the output is the same.
  template <class Run>
  void process_run(std::span<float> io, Run&& run) {
    // The most network-rate samples one host sample can make.
    const size_t most = static_cast<size_t>(std::ceil(1.0 / in_.step)) + 1;
    if (most > RUN) {
      for (float& x : io) x = process(x, [&](float v) {
        run(std::span(&v, 1));
        return v;
      });
      return;
    }
    for (size_t at = 0; at < io.size();) {
      float steps[RUN];
      uint8_t made[RUN];
      size_t hosts = 0, count = 0;
      for (; at + hosts < io.size() && hosts < RUN && count + most <= RUN; ++hosts) {
        in_.push(io[at + hosts]);
        made[hosts] = 0;
        while (count < RUN && in_.ready()) {
          steps[count++] = in_.next();
          ++made[hosts];
        }
      }
      run(std::span(steps, count));
      for (size_t j = 0, k = 0; j < hosts; ++j) {
        for (uint8_t c = 0; c < made[j]; ++c) out_.push(steps[k++]);
        io[at + j] = out_.ready() ? out_.next() : 0.0f;
      }
      at += hosts;
    }
  }
  void clear();
  void copy_state(const Bridge& other);

  static constexpr size_t RUN = 64;

 private:
  Stage in_, out_;
  uint64_t latency_;
};

// Whether a network at `net_rate` needs a bridge in a host at `host_rate`.
inline bool needs_bridge(double host_rate, double net_rate) { return std::fabs(host_rate - net_rate) > 0.5; }

}  // namespace plenvor::tovrin::neural::infer
