/*
 * Runs a small tcn or gru network one step at a time. The constructor unpacks the flat weights,
 * then settle() feeds silence until the state rests, keeping the last output as offset_ and the
 * state as settled_. From then on tick() applies the gains, runs the step for the network's kind
 * and subtracts offset_, while reset() restores settled_. Both step functions use h_ and scratch_
 * as working memory, so one Runtime can't be stepped from two threads at once.
 */
#include "tovrin/neural/infer/runtime.h"

#include <algorithm>
#include <bit>

#include "tovrin/nam/act.h"

namespace plenvor::tovrin::neural::infer {

float tanh_p(float x) { return nam::fast_tanh(x); }
float sigma(float v) { return nam::fast_sigmoid(v); }

namespace {

// Moves at past what it copied, so the order of calls must follow the weight layout. The range at
// to at + n must lie within w.
std::vector<float> slice(std::span<const float> w, size_t& at, size_t n) {
  std::vector<float> out(w.begin() + static_cast<ptrdiff_t>(at), w.begin() + static_cast<ptrdiff_t>(at + n));
  at += n;
  return out;
}

}  // namespace

Runtime::Runtime(const Model& model)
    : kind_(model.arch.kind), solo_(model.solo), inputs_(model.arch.inputs), width_(model.arch.width) {
  for (size_t j = 0; j < std::min<size_t>(model.in_gain.size(), GAIN_SLOTS); ++j) gains_[j] = model.in_gain[j];
  const std::span<const float> w = model.net();
  h_.assign(width_, 0.0f);
  scratch_.assign(width_, 0.0f);
  if (kind_ == net::Kind::tcn) {
    build_tcn(w, model.arch);
    uint64_t sum = 0;
    for (uint64_t d : model.arch.dilations) sum += d;
    // The receptive field plus one step: kernel 3 with dilations 1, 2 and 4 gives 1 + 14 + 1 = 16
    // steps, enough for zeros to fill all the frames the taps reach.
    warm_up_ = 1 + (model.arch.kernel - 1) * sum + 1;
  } else {
    gru_.assign(w.begin(), w.end());
    const size_t W = width_, I = inputs_;
    w_ih_ = 0;
    // The blocks lie end to end, each start built on the one before. With W = 8 and I = 1 they
    // start at 0, 24, 216, 240 and 248, and the output bias is at 256.
    w_hh_ = 3 * W * I;
    b_gates_ = w_hh_ + 3 * W * W;
    b_hn_ = b_gates_ + 3 * W;
    head_ = b_hn_ + W;
    out_bias_ = gru_[head_ + W];
    warm_up_ = GRU_WARM_UP;
  }
  settle();
}

void Runtime::build_tcn(std::span<const float> w, const net::Arch& arch) {
  const size_t W = width_, I = inputs_, K = arch.kernel;
  size_t at = 0;
  in_w_ = slice(w, at, W * I);
  in_b_ = slice(w, at, W);
  layers_.reserve(arch.dilations.size());
  for (uint64_t d : arch.dilations) {
    Layer l;
    // Kernel 3 with dilation 4 gives offsets 8, 4, 0: the last tap reads the current frame.
    for (size_t n = 0; n < K; ++n) l.offsets.push_back((K - 1 - n) * d);
    // Stored as [c][m][n]; each output channel reads its taps' weights contiguously as [c][n][m].
    l.weights.resize(W * W * K);
    // With W = 2 and K = 3, the weight for c = 1, m = 0, n = 2 moves from 8 to 10. tcn_step walks
    // the result straight through, W weights per tap, so both must keep the same order.
    for (size_t c = 0; c < W; ++c)
      for (size_t m = 0; m < W; ++m)
        for (size_t n = 0; n < K; ++n) l.weights[(c * K + n) * W + m] = w[at + c * W * K + m * K + n];
    at += W * W * K;
    l.bias = slice(w, at, W);
    const uint64_t frames = std::bit_ceil((K - 1) * d + 1);
    l.history.assign(frames * W, 0.0f);
    l.mask = frames - 1;
    layers_.push_back(std::move(l));
  }
  // The head weights of all layers follow the last layer's block, so they need a second pass once
  // at has gone past every layer.
  for (Layer& l : layers_) l.head = slice(w, at, W);
  out_bias_ = w[at];
}

void Runtime::settle() {
  const float zeros[MAX_READ] = {0, 0, 0};
  float y = 0.0f;
  // raw_step is used because offset_ isn't known until this loop ends.
  for (uint64_t s = 0; s < warm_up_; ++s) y = raw_step(zeros);
  offset_ = y;
  if (kind_ == net::Kind::gru) {
    settled_ = h_;
    return;
  }
  size_t total = 0;
  for (const Layer& l : layers_) total += l.history.size();
  settled_.reserve(total);
  for (const Layer& l : layers_) {
    const uint64_t frames = l.mask + 1;
    // Frames are saved newest first, counted back from t_, so the copy doesn't depend on where the
    // ring stood. h_ isn't saved for a tcn, as tcn_step rebuilds it from each input.
    for (uint64_t k = 0; k < frames; ++k) {
      const float* f = &l.history[((t_ - k) & l.mask) * width_];
      settled_.insert(settled_.end(), f, f + width_);
    }
  }
}

float Runtime::raw_step(std::span<const float> values) {
  float x[MAX_READ] = {0, 0, 0};
  // Values not supplied stay zero, and any beyond the third are ignored.
  const size_t n = std::min<size_t>({inputs_, MAX_READ, values.size()});
  for (size_t j = 0; j < n; ++j) x[j] = values[j] * gains_[j];
  return kind_ == net::Kind::tcn ? tcn_step(x) : gru_step(x);
}

float Runtime::tick(std::span<const float> values) { return raw_step(values) - offset_; }

float Runtime::tcn_step(const float* x) {
  const size_t W = width_, I = std::min<size_t>(inputs_, MAX_READ);
  // Weight rows are spaced by the full input count even when fewer are read: with 5 inputs,
  // channel 2 starts at 10 and uses 3 weights.
  const size_t stride = inputs_;
  ++t_;
  float* h = h_.data();
  float* z = scratch_.data();
  for (size_t c = 0; c < W; ++c) {
    float s = in_b_[c];
    for (size_t j = 0; j < I; ++j) s += in_w_[c * stride + j] * x[j];
    h[c] = s;
  }
  float y = out_bias_;
  for (Layer& l : layers_) {
    // Stored before the convolution, because the tap with offset 0 reads this very frame.
    std::copy(h, h + W, &l.history[(t_ & l.mask) * W]);
    const size_t K = l.offsets.size();
    const float* wc = l.weights.data();
    for (size_t c = 0; c < W; ++c) {
      float s = l.bias[c];
      for (size_t n = 0; n < K; ++n, wc += W) {
        // Early on t_ is smaller than the offset and the subtraction wraps, but the mask still
        // finds the right slot because the ring is a power of two.
        const float* frame = &l.history[((t_ - l.offsets[n]) & l.mask) * W];
        for (size_t m = 0; m < W; ++m) s += wc[m] * frame[m];
      }
      z[c] = tanh_p(s);
      y += l.head[c] * z[c];
    }
    for (size_t c = 0; c < W; ++c) h[c] += z[c];
  }
  return y;
}

float Runtime::gru_step(const float* x) {
  const size_t W = width_, I = inputs_, read = std::min<size_t>(inputs_, MAX_READ);
  const float* g = gru_.data();
  const float* h = h_.data();
  float* next = scratch_.data();
  // Rows 0 to W - 1 serve the r gate, the next W the u gate and the last W the new value. The sum
  // starts from bias, so a gate's input sum can be passed on as the start of its hidden sum.
  auto row = [&](size_t rho, float bias, bool input) {
    float s = bias;
    if (input) {
      for (size_t j = 0; j < read; ++j) s += g[w_ih_ + rho * I + j] * x[j];
      return s;
    }
    for (size_t m = 0; m < W; ++m) s += g[w_hh_ + rho * W + m] * h[m];
    return s;
  };
  float y = out_bias_;
  for (size_t i = 0; i < W; ++i) {
    const float r = sigma(row(i, row(i, g[b_gates_ + i], true), false));
    const float u = sigma(row(W + i, row(W + i, g[b_gates_ + W + i], true), false));
    // The hidden part has a bias of its own, b_hn_, so r scales that bias along with the hidden
    // sum.
    const float n = tanh_p(row(2 * W + i, g[b_gates_ + 2 * W + i], true) + r * row(2 * W + i, g[b_hn_ + i], false));
    float v = (1.0f - u) * n + u * h[i];
    // Tiny values become zero, so a decaying state doesn't linger in denormals, which are slow on
    // many processors.
    if (v < 1e-18f && v > -1e-18f) v = 0.0f;
    next[i] = v;
    y += g[head_ + i] * v;
  }
  // New values were collected in scratch_ because every row reads the old state; swapping makes
  // them current without a copy.
  h_.swap(scratch_);
  return y;
}

void Runtime::reset() {
  if (kind_ == net::Kind::gru) {
    std::copy(settled_.begin(), settled_.end(), h_.begin());
    return;
  }
  t_ = 0;
  const float* s = settled_.data();
  for (Layer& l : layers_) {
    const uint64_t frames = l.mask + 1;
    // Reads the frames back in settle()'s order with t_ at 0: frame 0 goes to slot 0 and frame 1
    // to the last slot, so the next step overwrites the oldest frame.
    for (uint64_t k = 0; k < frames; ++k, s += width_)
      std::copy(s, s + width_, &l.history[((0 - k) & l.mask) * width_]);
  }
}

void Runtime::copy_state(const Runtime& other) {
  // On a mismatch nothing changes. Weights, gains, offset_ and settled_ are not copied in any
  // case, so a later reset() returns to this runtime's own settled state.
  if (other.kind_ != kind_ || other.width_ != width_ || other.layers_.size() != layers_.size()) return;
  t_ = other.t_;
  std::copy(other.h_.begin(), other.h_.end(), h_.begin());
  for (size_t i = 0; i < layers_.size(); ++i)
    if (layers_[i].history.size() == other.layers_[i].history.size())
      std::copy(other.layers_[i].history.begin(), other.layers_[i].history.end(), layers_[i].history.begin());
}

}  // namespace plenvor::tovrin::neural::infer
