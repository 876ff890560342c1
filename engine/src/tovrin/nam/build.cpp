// Net::build: the capture's weights decoded, the architecture chosen, the kind built, then settled
// on silence and copied for resets. The LSTM and Linear builders live here too.
#include <cmath>

#include "tovrin/nam/config_keys.h"
#include "tovrin/nam/cost.h"
#include "tovrin/nam/net.h"
#include "tovrin/nam/probe.h"

namespace plenvor::tovrin::nam {

// Takes the next rows * cols weights, stored row by row, and lays them out column by column. In a
// 2 x 3 matrix the weight at row 1, column 1 is read from w[4] and lands in m[3].
Result<Matrix> mat(Cursor& cursor, size_t rows, size_t cols) {
  uint64_t count = 0;
  // The product is checked for overflow before it is compared with what is left, so a huge size
  // from the config fails here, before the allocation, and the cursor stays where it was.
  if (!checked_mul(rows, cols, count) || count > cursor.left()) return Error{FEWER_WEIGHTS_LONG};
  Matrix m(count);
  const float* w = cursor.weights->data() + cursor.next;
  for (size_t r = 0; r < rows; ++r)
    for (size_t c = 0; c < cols; ++c) m[r + rows * c] = w[r * cols + c];
  cursor.next += count;
  return m;
}

// Copies the next n weights and moves the cursor past them; on failure the cursor does not move.
Result<std::vector<float>> take(Cursor& cursor, size_t n) {
  if (n > cursor.left()) return Error{FEWER_WEIGHTS_LONG};
  const auto first = cursor.weights->begin() + static_cast<std::ptrdiff_t>(cursor.next);
  cursor.next += n;
  return std::vector<float>(first, first + static_cast<std::ptrdiff_t>(n));
}

// The last single weight of a network: the short sentence when none is left, the "more weights"
// one when any follows it.
Result<float> last_weight(Cursor& cursor) {
  if (cursor.left() == 0) return Error{FEWER_WEIGHTS};
  if (cursor.left() > 1) return Error{MORE_WEIGHTS};
  return (*cursor.weights)[cursor.next++];
}

namespace {

constexpr const char* LSTM_SIZE = "this capture's LSTM has an unusable size";

// The floats an LSTM holds with its settled copy, checked against the bound before any is
// allocated.
bool lstm_fits(uint64_t layers, uint64_t h) {
  // The products cannot overflow because build_lstm checks layers (1 to 8) and h (1 to 512) before
  // calling. With h = 1 the first layer takes 8 + 4 + 2 + 3 + 4 = 21 floats.
  const uint64_t first = 4 * h * (1 + h) + 4 * h + 2 * h + 2 * h + 1 + 4 * h;  // w, bias, h0/c0, xh/c, gates
  const uint64_t later = 4 * h * (2 * h) + 4 * h + 2 * h + 3 * h + 4 * h;
  const uint64_t total = first + (layers - 1) * later + h + 1;
  // Doubled because the settled snapshot holds a second copy of the state and weights: one layer
  // with h = 1 needs 21 + 2 = 23 floats, so 46 count against the bound.
  return 2 * total <= MAX_NET_FLOATS;
}

// Reads one layer in the order its weights are stored: matrix, bias, initial hidden state, initial
// cell state. Changing the order of these calls would still succeed but hand weights to the wrong
// members.
Result<Cell> lstm_cell(Cursor& cur, uint64_t in, uint64_t h) {
  Cell cell;
  cell.input_size = in;
  cell.hidden_size = h;
  auto w = mat(cur, 4 * h, in + h);
  if (!w) return w.error();
  auto bias = take(cur, 4 * h);
  if (!bias) return bias.error();
  auto h0 = take(cur, h);
  if (!h0) return h0.error();
  auto c0 = take(cur, h);
  if (!c0) return c0.error();
  cell.w = std::move(*w);
  cell.bias = std::move(*bias);
  cell.h0 = std::move(*h0);
  cell.c0 = std::move(*c0);
  // xh is the input followed by the hidden state, the same column order as w, so h0 is copied in
  // behind the `in` input values.
  cell.xh.assign(in + h, 0.0f);
  std::copy(cell.h0.begin(), cell.h0.end(), cell.xh.begin() + static_cast<std::ptrdiff_t>(in));
  cell.c = cell.c0;
  cell.gates.assign(4 * h, 0.0f);
  return cell;
}

}  // namespace

Result<Lstm> build_lstm(const json::Value& config, const std::vector<float>& weights) {
  uint64_t layers = 0, input = 0, hidden = 0;
  for (auto [key, out] : {std::pair{"num_layers", &layers}, {"input_size", &input}, {"hidden_size", &hidden}}) {
    const auto v = size_key(config, key);
    if (!v) return missing_key(key);
    *out = *v;
  }
  if (input != 1) return Error{EXTRA_INPUTS};
  // The ranges come first: lstm_fits subtracts 1 from layers and multiplies without overflow
  // checks.
  if (layers < 1 || layers > 8 || hidden < 1 || hidden > 512 || !lstm_fits(layers, hidden)) return Error{LSTM_SIZE};
  Cursor cur{&weights};
  Lstm net;
  for (uint64_t i = 0; i < layers; ++i) {
    // The first layer sees the single audio sample, each later one the hidden values of the layer
    // before it.
    auto cell = lstm_cell(cur, i == 0 ? 1 : hidden, hidden);
    if (!cell) return cell.error();
    net.cells.push_back(std::move(*cell));
  }
  auto head = take(cur, hidden);
  if (!head) return head.error();
  net.head_w = std::move(*head);
  // The head bias must be the very last weight, so a capture with weights left over is refused
  // here.
  auto b = last_weight(cur);
  if (!b) return b.error();
  net.head_b = *b;
  return net;
}

Result<Linear> build_linear(const json::Value& config, const std::vector<float>& weights) {
  const auto n = size_key(config, "receptive_field");
  if (!n) return missing_key("receptive_field");
  const uint64_t b = flag_key(config, "bias") ? 1 : 0;
  // The exact size match makes the reads below safe in range: n taps, then one bias if the config
  // flags it.
  if (*n < 1 || *n > 65536 || weights.size() != *n + b)
    return Error{"this capture's Linear model does not match its weights"};
  Linear net;
  // The taps are kept in reverse, and starting b places in skips the bias at the end. Weights {1,
  // 2, 3, 9} with a bias give taps {3, 2, 1} and bias 9.
  net.taps.assign(weights.rbegin() + static_cast<std::ptrdiff_t>(b), weights.rend());
  net.bias = b ? weights[*n] : 0.0f;
  net.history.assign(2 * *n, 0.0f);
  return net;
}

namespace {

Result<Kind> build_kind(const Capture& capture, const std::vector<float>& weights) {
  // The architecture text is matched exactly, case included; an unknown one is named in the error.
  const std::string& arch = capture.architecture;
  if (arch == "WaveNet") {
    auto n = build_wavenet(capture.config, weights);
    if (!n) return n.error();
    return Kind{std::move(*n)};
  }
  if (arch == "LSTM") {
    auto n = build_lstm(capture.config, weights);
    if (!n) return n.error();
    return Kind{std::move(*n)};
  }
  if (arch == "Linear") {
    auto n = build_linear(capture.config, weights);
    if (!n) return n.error();
    return Kind{std::move(*n)};
  }
  if (arch == "ConvNet")
    return Error{
        "this is a NAM ConvNet capture; Tovrin plays WaveNet, LSTM and Linear captures (nearly every capture is a "
        "WaveNet)"};
  return Error{"this capture's architecture (" + arch + ") is not one Tovrin can play yet"};
}

// Clears the state, runs the warm-up on silence and answers how many ticks it took.
uint64_t settle(Net& net, double rate) {
  uint64_t ticks = 0;
  if (auto* w = std::get_if<WaveNet>(&net.kind)) {
    for (Array& a : w->arrays)
      for (Layer& l : a.layers) std::fill(l.history.begin(), l.history.end(), 0.0f);
    w->counter = 0;
    // One receptive field of zeros replaces the cleared rows with what the layers really produce
    // on silence, which need not be zero.
    ticks = w->receptive_field;
  } else if (auto* l = std::get_if<Lstm>(&net.kind)) {
    for (Cell& c : l->cells) {
      std::fill(c.xh.begin(), c.xh.end(), 0.0f);
      std::copy(c.h0.begin(), c.h0.end(), c.xh.begin() + static_cast<std::ptrdiff_t>(c.input_size));
      c.c = c.c0;
    }
    // An LSTM's state feeds back on itself and has no fixed reach, so it gets half a second: 24000
    // ticks at 48000 Hz.
    ticks = static_cast<uint64_t>(rate * 0.5);
  } else if (auto* lin = std::get_if<Linear>(&net.kind)) {
    // A cleared history already is a silent past, so ticks stays 0 and no warm-up runs.
    std::fill(lin->history.begin(), lin->history.end(), 0.0f);
    lin->pos = 0;
  }
  for (uint64_t i = 0; i < ticks; ++i) (void)net.tick(0.0f);
  return ticks;
}

}  // namespace

Result<Net> Net::build(const Capture& capture) {
  const auto weights = capture.decoded_weights();
  if (!weights) return Error{"the capture's weights are damaged"};
  return build(capture, *weights);
}

Result<Net> Net::build(const Capture& capture, const std::vector<float>& weights) {
  // Decoded bytes can form any bit pattern, infinities and NaN included, and one such value would
  // spread through the sums.
  for (const float w : weights)
    if (!std::isfinite(w)) return Error{"the capture's weights hold values that are not finite numbers (a damaged file)"};
  auto kind = build_kind(capture, weights);
  if (!kind) return kind.error();
  // Before the warm-up, which ticks the network up to half a second of samples.
  if (Status fits = within_budget(*kind, capture.play_rate()); !fits) return fits.error();
  // The warm-up starts from a cleared state, whatever the test signal left.
  if (Status bounded = bounded_response(*kind); !bounded) return bounded.error();
  Net net;
  // The kind moves into the net before settling, since settle works through net.tick.
  net.kind = std::move(*kind);
  settle(net, capture.play_rate());
  // Copied only after the warm-up, so that a reset returns to the settled state without running it
  // again.
  net.snapshot = std::make_unique<Kind>(net.kind);
  net.sample_rate = static_cast<float>(capture.play_rate());
  return net;
}

}  // namespace plenvor::tovrin::nam
