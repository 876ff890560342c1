// A learned amp network played one sample at a time at 48 kHz. Built (with its warm-up on silence)
// off the audio thread; ticked, reset and copied on the audio thread without allocating. Silence
// in gives silence out: the settled output is subtracted from every output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tovrin/neural/learned.h"

namespace plenvor::tovrin::neural::infer {

// tanh by the (7, 6) Padé approximant on [-4.97, 4.97], and the logistic function from it.
float tanh_p(float x);
float sigma(float v);

// One dilated convolution of a tcn.
struct Layer {
  std::vector<uint64_t> offsets;  // tap n looks (K - 1 - n)·d frames back
  std::vector<float> weights;     // [output channel][tap][input channel]
  std::vector<float> bias;        // W
  std::vector<float> head;        // W
  std::vector<float> history;     // R frames of W, R a power of two >= (K - 1)·d + 1
  uint64_t mask = 0;              // R - 1
};

class Runtime {
 public:
  static constexpr size_t GAIN_SLOTS = 8;
  static constexpr size_t MAX_READ = 3;  // inputs read per step, at most
  static constexpr uint64_t GRU_WARM_UP = 4096;

  // [main-thread] Builds the network, runs the warm-up and keeps the settled state.
  explicit Runtime(const Model& model);

  // One network-rate step: the first min(inputs, 3) values, each times its gain.
  float tick(std::span<const float> values);
  // Back to the settled state: the next outputs continue exactly as after construction.
  void reset();
  // Takes over the running state of a runtime of the same kind, width and layer count.
  void copy_state(const Runtime& other);

  net::Kind kind() const { return kind_; }
  bool solo() const { return solo_; }
  uint64_t inputs() const { return inputs_; }
  uint64_t width() const { return width_; }
  float offset() const { return offset_; }
  // Steps the warm-up ran.
  uint64_t warm_up() const { return warm_up_; }

 private:
  float tcn_step(const float* x);
  float gru_step(const float* x);
  float raw_step(std::span<const float> values);
  void build_tcn(std::span<const float> w, const net::Arch& arch);
  void settle();

  net::Kind kind_;
  bool solo_;
  uint64_t inputs_, width_;
  float gains_[GAIN_SLOTS] = {1, 1, 1, 1, 1, 1, 1, 1};
  float out_bias_ = 0.0f;
  float offset_ = 0.0f;
  std::vector<float> h_, scratch_;
  uint64_t t_ = 0;
  std::vector<float> settled_;
  uint64_t warm_up_ = 0;
  // tcn
  std::vector<float> in_w_, in_b_;
  std::vector<Layer> layers_;
  // gru: the network part of the weights and where its blocks start
  std::vector<float> gru_;
  size_t w_ih_ = 0, w_hh_ = 0, b_gates_ = 0, b_hn_ = 0, head_ = 0;
};

}  // namespace plenvor::tovrin::neural::infer
