// A capture network built for playing: a WaveNet, an LSTM or a Linear model holding every buffer
// it will ever use, settled on silence, with a copy of that settled state for resets. Built on any
// thread but the audio thread and handed over whole; ticked, reset and copied on the audio thread
// without allocating.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "result/result.h"
#include "tovrin/nam/act.h"
#include "tovrin/nam/capture.h"

namespace plenvor::tovrin::nam {

// Matrices are flat lists of f32, column-major: element (r, c) of a matrix of R rows at r + R·c.
using Matrix = std::vector<float>;

// One dilated layer of an array of C channels and conv width W (2C when gated, else C).
struct Layer {
  // The kernel_size tap matrices W × C back to back (matrix k looks (K - 1 - k)·dilation back),
  // then the input mixin as one more column: one W × (K·C + 1) matrix, so that a layer's dilated
  // convolution and mixin are one product over the history rows and the input sample in that order.
  Matrix conv;
  std::vector<float> conv_bias;  // W
  Matrix out_1x1;                // C × C
  std::vector<float> out_1x1_bias;
  std::vector<float> history;  // R rows of C values, R a power of two >= (K - 1)·dilation + 1
  // For arrays that pack several samples of a run into a vector (see run_pack): conv, conv_bias,
  // out_1x1 and out_1x1_bias one after the other with every C values repeated run_pack(C) times.
  std::vector<float> packed;
  uint64_t kernel_size = 1;
  uint64_t dilation = 1;
  uint64_t mask = 0;  // R - 1
};

// How many samples of a run an array of C channels takes side by side in one eight-lane vector:
// those of one, two and four channels fill it; wider arrays take one sample at a time.
inline constexpr uint64_t run_pack(uint64_t channels) {
  return channels == 1 || channels == 2 || channels == 4 ? 8 / channels : 1;
}

struct Array {
  Matrix rechannel;  // channels × input_size
  std::vector<Layer> layers;
  Matrix head_rechannel;         // head_size × channels
  std::vector<float> head_bias;  // head_size (zeros without a head bias)
  uint64_t channels = 0, input_size = 0, head_size = 0;
  bool gated = false;
  Act activation = Act::Tanh;
};

struct WaveNet {
  std::vector<Array> arrays;
  // Scratch of length L (the largest conv width, head size, input size or channel count), rewritten
  // every sample.
  std::vector<float> residual, next_residual, z, head_sum, head_out, array_in;
  std::vector<float> taps;  // the history rows a layer's taps read, then the input sample
  // Five areas of run_area() floats for a run: residual and head outputs of two arrays in turn,
  // and the head sums of the array running.
  std::vector<float> run_rows;
  uint64_t counter = 0;
  uint64_t receptive_field = 1;
  float head_scale = 0.0f;

  // One output sample from one input sample.
  float tick(float x);
  // Each sample of `io` replaced by its output: the results of ticking them one by one, bit for
  // bit, with the samples of a run taken through the network layer by layer.
  void run(std::span<float> io);

  static constexpr size_t RUN = 64;
  // RUN rows of L floats and a cache line more, so that the same row of two areas is never a
  // multiple of 4 KiB apart (the processor would take the load of one for a read of the other's
  // store and wait for it).
  static size_t run_area(size_t l) { return RUN * l + 16; }
};

// WaveNet::tick through the general loops alone (no fixed-size array paths), for checking those
// paths against it.
float general_tick(WaveNet& net, float x);

// One LSTM layer of input size I and hidden size H.
struct Cell {
  Matrix w;                // 4H × (I + H)
  std::vector<float> bias;  // 4H, gates in the order input, forget, cell, output
  std::vector<float> h0, c0;
  std::vector<float> xh;     // the layer input followed by the hidden state
  std::vector<float> c;      // H
  std::vector<float> gates;  // 4H, scratch
  uint64_t input_size = 1, hidden_size = 1;
};

struct Lstm {
  std::vector<Cell> cells;
  std::vector<float> head_w;
  float head_b = 0.0f;
};

struct Linear {
  std::vector<float> taps;     // tap 0 multiplies the newest sample
  std::vector<float> history;  // every sample twice: 2 × taps
  uint64_t pos = 0;
  float bias = 0.0f;
};

using Kind = std::variant<WaveNet, Lstm, Linear>;

struct Net {
  Kind kind;
  std::unique_ptr<Kind> snapshot;  // the settled state (weights included)
  float sample_rate = 48000.0f;

  // The network of a capture, settled, or the sentence that tells the user why it cannot be played.
  static Result<Net> build(const Capture& capture);
  // The same from weights already decoded (the capture's own weights text is not read).
  static Result<Net> build(const Capture& capture, const std::vector<float>& weights);

  // One sample; a result that is not finite comes out as 0 (the state keeps it until a reset).
  float tick(float x);
  // Each sample of `io` replaced by its output, as ticking them one by one gives.
  void run(std::span<float> io);
  // Back to the settled state.
  void reset();
  // The running state of a network of the same kind; only buffers of matching sizes are copied.
  void copy_from(const Net& other);
};

// One sample, and each sample of `io`, as the network computes them: not made finite.
float raw_tick(Kind& kind, float x);
void raw_run(Kind& kind, std::span<float> io);

// The weights of a capture consumed front to back.
struct Cursor {
  const std::vector<float>* weights;
  size_t next = 0;
  size_t left() const { return weights->size() - next; }
};

// rows × cols weights (row-major in the file) as a column-major matrix, or the "fewer weights"
// sentence.
Result<Matrix> mat(Cursor& cursor, size_t rows, size_t cols);
// The next n weights as they are, or the same sentence.
Result<std::vector<float>> take(Cursor& cursor, size_t n);

// The builders of the three kinds (before settling); `weights` must be used up exactly.
Result<WaveNet> build_wavenet(const json::Value& config, const std::vector<float>& weights);
Result<Lstm> build_lstm(const json::Value& config, const std::vector<float>& weights);
Result<Linear> build_linear(const json::Value& config, const std::vector<float>& weights);

// Copies the running state of `from` into `to` where kinds and sizes match.
void copy_state(Kind& to, const Kind& from);

// The bounds beyond the per-key limits: a net may hold at most this many floats in all (weights,
// histories, scratch and the settled copy), a WaveNet at most this many layers and this receptive
// field, and an array's input and head sizes at most 256.
inline constexpr uint64_t MAX_NET_FLOATS = uint64_t{1} << 26;
inline constexpr uint64_t MAX_WAVENET_LAYERS = 256;
inline constexpr uint64_t MAX_RECEPTIVE_FIELD = uint64_t{1} << 21;
inline constexpr uint64_t MAX_ARRAY_IO = 256;

// The sentences of the builder that more than one kind gives.
inline constexpr const char* FEWER_WEIGHTS = "the capture has fewer weights than its architecture needs";
inline constexpr const char* FEWER_WEIGHTS_LONG =
    "the capture has fewer weights than its architecture needs (a damaged or unsupported file)";
inline constexpr const char* MORE_WEIGHTS =
    "the capture has more weights than its architecture uses (a damaged or unsupported file)";
inline constexpr const char* EXTRA_INPUTS =
    "this capture takes extra control inputs (a parametric model); Tovrin plays single-input captures";

}  // namespace plenvor::tovrin::nam
