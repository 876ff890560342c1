// The per-sample face of a built network: the WaveNet, LSTM and Linear ticks, reset and state copy.
// Nothing here allocates.
#include <algorithm>
#include <cmath>

#include "tovrin/nam/array_tick.h"
#include "tovrin/nam/net.h"
#include "tovrin/nam/product.h"

namespace plenvor::tovrin::nam {

namespace {

// One dilated layer: the residual in `r` becomes the next layer's input in `next`, the layer's
// output is added to `head`. `taps` receives the K history rows the taps read, oldest first, and
// the input sample, so that the convolution and the mixin are one product.
void layer_tick(Layer& l, const Array& a, uint64_t n, float x, float* r, float* next, float* z, float* head,
                float* taps) {
  const size_t c = a.channels, w = a.gated ? 2 * c : c, k = l.kernel_size;
  float* const rows = l.history.data();
  // The current row is stored before the taps are gathered, because the last tap looks 0 samples
  // back and reads it.
  float* const newest = rows + (n & l.mask) * c;
  for (size_t i = 0; i < c; ++i) newest[i] = r[i];
  for (size_t t = 0; t < k; ++t) {
    // With K = 3 and dilation 4 the taps read rows n - 8, n - 4 and n. Early on the unsigned
    // subtraction wraps, which the power-of-two mask makes harmless: n = 0 less 8 in 16 rows gives
    // row 8.
    const float* row = rows + ((n - (k - 1 - t) * l.dilation) & l.mask) * c;
    for (size_t i = 0; i < c; ++i) taps[t * c + i] = row[i];
  }
  taps[k * c] = x;
  const float* bias = l.conv_bias.data();
  // accumulate only adds, so z must start from the bias.
  for (size_t i = 0; i < w; ++i) z[i] = bias[i];
  accumulate(z, l.conv.data(), w, k * c + 1, taps);
  // Only the first c values take the activation; when gated, the other c go through the sigmoid
  // and scale them.
  apply(a.activation, {z, c});
  if (a.gated)
    for (size_t i = 0; i < c; ++i) z[i] *= fast_sigmoid(z[c + i]);
  for (size_t i = 0; i < c; ++i) head[i] += z[i];
  const float* b = l.out_1x1_bias.data();
  // The residual goes around the convolution: next = r + bias + out_1x1 · z, so r and next must be
  // different buffers.
  for (size_t i = 0; i < c; ++i) next[i] = r[i] + b[i];
  accumulate(next, l.out_1x1.data(), c, c, z);
}

// Each cell keeps its hidden state behind its input in xh, so one product covers both. All four
// gates are computed from the previous sample's hidden state before the loop overwrites it.
float lstm_tick(Lstm& net, float x) {
  const float* input = &x;
  for (Cell& cell : net.cells) {
    const size_t in = cell.input_size, h = cell.hidden_size;
    std::copy_n(input, in, cell.xh.data());
    std::copy(cell.bias.begin(), cell.bias.end(), cell.gates.begin());
    accumulate(cell.gates.data(), cell.w.data(), 4 * h, in + h, cell.xh.data());
    const float* g = cell.gates.data();
    float* hidden = cell.xh.data() + in;
    for (size_t j = 0; j < h; ++j) {
      // New cell state = input gate × candidate + forget gate × old state; the hidden value below
      // uses the new state.
      cell.c[j] = fast_sigmoid(g[j]) * fast_tanh(g[2 * h + j]) + fast_sigmoid(g[h + j]) * cell.c[j];
      hidden[j] = fast_sigmoid(g[3 * h + j]) * fast_tanh(cell.c[j]);
    }
    // The next cell, or the head after the last one, reads this sample's hidden state in place.
    input = hidden;
  }
  const Cell& last = net.cells.back();
  const size_t n = std::min<size_t>(last.hidden_size, net.head_w.size());
  float y = net.head_b;
  for (size_t j = 0; j < n; ++j) y += net.head_w[j] * input[j];
  return y;
}

float linear_tick(Linear& net, float x) {
  const size_t n = net.taps.size();
  // pos steps backwards and each sample is stored twice, so the n values from pos are contiguous,
  // newest first. With n = 4, pos goes from 0 to 3, writes slots 3 and 7, and reads 3 to 6.
  net.pos = net.pos == 0 ? n - 1 : net.pos - 1;
  net.history[net.pos] = x;
  net.history[net.pos + n] = x;
  const float* h = net.history.data() + net.pos;
  float y = net.bias;
  for (size_t k = 0; k < n; ++k) y += net.taps[k] * h[k];
  return y;
}

// Copies `from` into `to` when both hold the same number of values.
void copy_same(std::vector<float>& to, const std::vector<float>& from) {
  if (to.size() == from.size()) std::copy(from.begin(), from.end(), to.begin());
}

// One sample through every array, each by its fixed-size path where it has one and `fixed` is set.
float wavenet_tick(WaveNet& w, float x, bool fixed) {
  // All layers of this sample share one n, since it picks their history rows.
  const uint64_t n = w.counter++;
  w.array_in[0] = x;
  size_t m = 1;
  float* r = w.residual.data();
  float* next = w.next_residual.data();
  for (size_t ai = 0; ai < w.arrays.size(); ++ai) {
    Array& a = w.arrays[ai];
    const size_t c = a.channels;
    const float* head_in = ai == 0 ? nullptr : w.head_out.data();
    if (fixed && fixed_array_tick(a, n, x, w.array_in.data(), m, head_in, w.head_out.data(), w.array_in.data())) {
      m = c;
      continue;
    }
    std::fill_n(r, c, 0.0f);
    accumulate(r, a.rechannel.data(), c, std::min<size_t>(a.input_size, m), w.array_in.data());
    // Later arrays start their head sum from the previous array's head output, which must be
    // copied before head_out is overwritten below.
    if (ai == 0) std::fill_n(w.head_sum.data(), c, 0.0f);
    else std::copy_n(w.head_out.data(), c, w.head_sum.data());
    for (Layer& l : a.layers) {
      layer_tick(l, a, n, x, r, next, w.z.data(), w.head_sum.data(), w.taps.data());
      // After the swap r is the newest residual, also when the loop ends.
      std::swap(r, next);
    }
    std::copy(a.head_bias.begin(), a.head_bias.end(), w.head_out.begin());
    accumulate(w.head_out.data(), a.head_rechannel.data(), a.head_size, c, w.head_sum.data());
    std::copy_n(r, c, w.array_in.data());
    m = c;
  }
  return w.head_scale * w.head_out[0];
}

}  // namespace

float WaveNet::tick(float x) { return wavenet_tick(*this, x, true); }

void WaveNet::run(std::span<float> io) {
  // A single array without a fixed path sends the whole network sample by sample.
  if (!std::all_of(arrays.begin(), arrays.end(), has_fixed_path)) {
    for (float& v : io) v = tick(v);
    return;
  }
  const size_t area = run_area(residual.size());
  float* const res[2] = {run_rows.data(), run_rows.data() + area};
  float* const head[2] = {run_rows.data() + 2 * area, run_rows.data() + 3 * area};
  float* const sums = run_rows.data() + 4 * area;
  // A block of 150 samples is taken as 64, 64 and 22.
  for (size_t at = 0; at < io.size(); at += RUN) {
    float* x = io.data() + at;
    // The frame keeps the counter of its first sample, so the counter can move on at once.
    RunFrame f{counter, x, std::min(RUN, io.size() - at), x, 1, 1, nullptr, res[0], sums, head[0]};
    counter += f.count;
    for (size_t ai = 0; ai < arrays.size(); ++ai) {
      (void)fixed_array_run(arrays[ai], f);
      // Each array reads what the one before wrote while writing the other area: array 0 fills
      // res[0], array 1 reads it and fills res[1], array 2 fills res[0] again.
      f.in = f.res;
      f.in_stride = f.m = arrays[ai].channels;
      f.head_in = f.head_out;
      f.res = res[(ai + 1) % 2];
      f.head_out = head[(ai + 1) % 2];
    }
    // The input is overwritten only now, as it is handed to every array; head_in is by now the
    // last array's output.
    for (size_t s = 0; s < f.count; ++s) x[s] = head_scale * f.head_in[s];
  }
}

float general_tick(WaveNet& net, float x) { return wavenet_tick(net, x, false); }

float raw_tick(Kind& kind, float x) {
  if (auto* w = std::get_if<WaveNet>(&kind)) return w->tick(x);
  if (auto* l = std::get_if<Lstm>(&kind)) return lstm_tick(*l, x);
  return linear_tick(std::get<Linear>(kind), x);
}

void raw_run(Kind& kind, std::span<float> io) {
  if (auto* w = std::get_if<WaveNet>(&kind)) return w->run(io);
  for (float& v : io) v = raw_tick(kind, v);
}

float Net::tick(float x) {
  const float y = raw_tick(kind, x);
  return std::isfinite(y) ? y : 0.0f;
}

// Output is made finite only after the run, so the network's state is the same as with single
// ticks.
void Net::run(std::span<float> io) {
  auto* w = std::get_if<WaveNet>(&kind);
  if (!w) {
    for (float& v : io) v = tick(v);
    return;
  }
  w->run(io);
  for (float& v : io) v = std::isfinite(v) ? v : 0.0f;
}

void copy_state(Kind& to, const Kind& from) {
  if (to.index() != from.index()) return;
  if (auto* w = std::get_if<WaveNet>(&to)) {
    const WaveNet& o = std::get<WaveNet>(from);
    for (size_t a = 0; a < std::min(w->arrays.size(), o.arrays.size()); ++a) {
      auto& layers = w->arrays[a].layers;
      const auto& others = o.arrays[a].layers;
      for (size_t i = 0; i < std::min(layers.size(), others.size()); ++i) copy_same(layers[i].history, others[i].history);
    }
    // The counter must travel with the histories, because it decides which row counts as newest.
    w->counter = o.counter;
  } else if (auto* l = std::get_if<Lstm>(&to)) {
    const Lstm& o = std::get<Lstm>(from);
    for (size_t i = 0; i < std::min(l->cells.size(), o.cells.size()); ++i) {
      Cell& c = l->cells[i];
      const Cell& oc = o.cells[i];
      // Hidden and cell state are copied together or not at all.
      if (c.xh.size() != oc.xh.size() || c.c.size() != oc.c.size()) continue;
      copy_same(c.xh, oc.xh);
      copy_same(c.c, oc.c);
    }
  } else {
    Linear& lin = std::get<Linear>(to);
    const Linear& o = std::get<Linear>(from);
    // pos is an index into this history, so it is copied only when the sizes match.
    if (lin.history.size() != o.history.size()) return;
    copy_same(lin.history, o.history);
    lin.pos = o.pos;
  }
}

void Net::reset() {
  if (!snapshot) return;
  std::unique_ptr<Kind> settled = std::move(snapshot);
  // Only the running state is copied back; the weights in kind stay as they are.
  copy_state(kind, *settled);
  snapshot = std::move(settled);
}

void Net::copy_from(const Net& other) { copy_state(kind, other.kind); }

}  // namespace plenvor::tovrin::nam
