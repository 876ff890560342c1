// The WaveNet branch of the builder: each layer array's config checked and its weights read in
// full before the next array is looked at, every size bounded before anything is allocated.
#include <bit>

#include "json/write.h"
#include "tovrin/nam/config_keys.h"
#include "tovrin/nam/net.h"

namespace plenvor::tovrin::nam {

namespace {

using json::Value;

// The messages here are whole sentences that go back as the Error of a refused capture. The bounds
// on the next line are inclusive, so a kernel of 64 or a dilation of 65536 still passes.
constexpr const char* NEWER_LAYOUT = "this capture uses a newer NAM WaveNet layout Tovrin can't play yet";
constexpr const char* UNUSABLE_SIZE = "this capture's WaveNet has an unusable size";
constexpr const char* NO_LAYERS = "this capture's WaveNet has no layers";
constexpr uint64_t MAX_CHANNELS = 256, MAX_KERNEL = 64, MAX_DILATION = 65536;

// What an array's config says, checked.
struct Shape {
  uint64_t input = 0, head = 0, channels = 0, kernel = 0;
  std::vector<uint64_t> dilations;
  bool gated = false, head_bias = false;
  Act act = Act::Tanh;
  // A gated layer's convolution makes two outputs per channel, so 8 channels give a width of 16.
  // Histories and the 1x1 output stay at channels.
  uint64_t width() const { return gated ? 2 * channels : channels; }
};

// What the arrays read so far add up to.
struct Totals {
  uint64_t layers = 0;
  // Starts at 1 for the current sample; each layer then adds only the frames it looks back.
  uint64_t receptive = 1;
  uint64_t floats = 0;  // live floats; the settled copy doubles them
};

// The test for an object comes first, so an element that is a number or a list answers false.
// Callers ask this before indexing, since a const value can't be indexed by a key it lacks.
bool has(const Value& o, const char* key) { return o.is_object() && o.contains(key); }

// Rounding up to a power of two lets read_layer keep rows - 1 as a wrap mask. Kernel 3 with
// dilation 8 needs 2 * 8 + 1 = 17 rows and gets 32. The kernel must be at least 1, or kernel - 1
// wraps; read_sizes checks that first.
uint64_t history_rows(uint64_t kernel, uint64_t dilation) { return std::bit_ceil((kernel - 1) * dilation + 1); }

// Takes a plain name or an object whose single key is "type" or "name". An object with further
// keys, such as a slope, leaves name on the object itself, so it is refused instead of being
// played without that setting. A missing key reaches the same error, which prints the value as
// null.
Result<Act> activation(const Value& layer) {
  static const Value NONE;
  const Value& v = has(layer, "activation") ? layer["activation"] : NONE;
  const Value* name = &v;
  if (v.is_object() && v.size() == 1) name = v.contains("type") ? &v["type"] : v.contains("name") ? &v["name"] : &v;
  if (name->is_string()) {
    const std::string& n = name->get_ref<const std::string&>();
    if (n == "Tanh" || n == "Fasttanh") return Act::Tanh;
    if (n == "Hardtanh") return Act::Hardtanh;
    if (n == "ReLU") return Act::ReLU;
    if (n == "PReLU" || n == "LeakyReLU") return Act::LeakyReLU;
    if (n == "Sigmoid") return Act::Sigmoid;
    if (n == "SiLU") return Act::SiLU;
    if (n == "LeakyHardtanh" || n == "LeakyHardTanh") return Act::LeakyHardtanh;
  }
  return Error{"this capture uses an activation Tovrin can't play yet (" + json::write_compact(v) + ")"};
}

// Steps 4 to 6: the size keys, the dilations and their bounds (with the layer count and receptive
// field of all arrays so far).
Status read_sizes(const Value& a, Shape& s, Totals& t) {
  uint64_t condition = 0;
  const std::pair<const char*, uint64_t*> keys[] = {{"input_size", &s.input},
                                                     {"condition_size", &condition},
                                                     {"head_size", &s.head},
                                                     {"channels", &s.channels},
                                                     {"kernel_size", &s.kernel}};
  for (const auto& [key, out] : keys) {
    const auto v = size_key(a, key);
    if (!v) return missing_key(key);
    *out = *v;
    // Checked as soon as it is read, so a capture with extra inputs gets this message even if a
    // later size key is missing.
    if (out == &condition && condition != 1) return Error{EXTRA_INPUTS};
  }
  if (!has(a, "dilations") || !a["dilations"].is_array()) return Error{"WaveNet layer without dilations"};
  const Value& dilations = a["dilations"];
  // Each array passes this test before its layers are added, so t.layers never exceeds the maximum
  // and the subtraction can't wrap.
  if (dilations.empty() || dilations.size() > MAX_WAVENET_LAYERS - t.layers) return Error{UNUSABLE_SIZE};
  for (const Value& d : dilations) {
    // A negative, fractional or non-numeric dilation is stored as 0, which the range check below
    // refuses, so one error covers every bad entry.
    const bool whole = d.is_number_unsigned() || (d.is_number_integer() && d.get<int64_t>() >= 0);
    s.dilations.push_back(whole ? d.get<uint64_t>() : 0);
  }
  if (s.channels < 1 || s.channels > MAX_CHANNELS || s.kernel < 1 || s.kernel > MAX_KERNEL ||
      s.input > MAX_ARRAY_IO || s.head > MAX_ARRAY_IO)
    return Error{UNUSABLE_SIZE};
  for (const uint64_t d : s.dilations) {
    if (d < 1 || d > MAX_DILATION) return Error{UNUSABLE_SIZE};
    // Kernel 3 with dilations 1, 2 and 4 adds 2 + 4 + 8 = 14, giving a field of 15 for a single
    // array. Each term is at most 63 * 65536 because both factors were bounded first, so comparing
    // the sum after the loop is enough.
    t.receptive += (s.kernel - 1) * d;
  }
  t.layers += s.dilations.size();
  if (t.receptive > MAX_RECEPTIVE_FIELD) return Error{UNUSABLE_SIZE};
  return {};
}

// Steps 1 to 9 of one array's config.
Result<Shape> read_shape(const Value& a, Totals& t) {
  // The mere presence of either key refuses the array, even with a null value, unlike the
  // top-level "head" in build_wavenet.
  if (has(a, "head") || has(a, "film")) return Error{NEWER_LAYOUT};
  if (has(a, "gating_mode")) {
    const Value& g = a["gating_mode"];
    if (!g.is_string() || (g != "gated" && g != "none")) return Error{NEWER_LAYOUT};
  }
  Shape s;
  if (Status sizes = read_sizes(a, s, t); !sizes) return sizes.error();
  // Either key is enough to turn gating on; a gating_mode of "none" does not cancel a set "gated"
  // flag.
  s.gated = flag_key(a, "gated") || (has(a, "gating_mode") && a["gating_mode"] == "gated");
  auto act = activation(a);
  if (!act) return act.error();
  s.act = *act;
  s.head_bias = flag_key(a, "head_bias");
  return s;
}

// The floats one array holds, with checked products: weights, histories and its share of the
// scratch.
bool array_floats(const Shape& s, uint64_t& out) {
  const uint64_t c = s.channels, w = s.width();
  uint64_t conv = 0, total = 0;
  if (!checked_mul(c * w, s.kernel, conv) || !checked_mul(c, s.input, total)) return false;
  const uint64_t l = std::max({w, s.head, s.input});
  // The terms in l and the one in kernel * c mirror make_scratch: six buffers of l, the run rows
  // and the taps. That scratch is shared and sized by the largest array, while this counts it for
  // each one, so the sum errs on the high side.
  total += 2 * s.head * c + s.head + 6 * l + 5 * WaveNet::run_area(l) + s.kernel * c + 1;
  for (const uint64_t d : s.dilations) {
    uint64_t history = 0;
    if (!checked_mul(history_rows(s.kernel, d), c, history)) return false;
    const uint64_t pack = run_pack(c);
    // Per layer: the convolution, its bias and the mixin (w each), the 1x1 and its bias. With 4
    // channels, ungated, kernel 3, that is 48 + 8 + 16 + 4 = 76 floats; a pack of 4 would store
    // them once plainly and four times in packed, 380 in all.
    total += (conv + 2 * w + c * c + c) * (pack > 1 ? pack + 1 : 1) + history;
  }
  out = total;
  return true;
}

// Weights are consumed in the order convolution, bias, mixin, 1x1, 1x1 bias. Reordering the reads
// would still succeed but put the wrong numbers in each block.
Result<Layer> read_layer(Cursor& cur, const Shape& s, uint64_t dilation) {
  const uint64_t c = s.channels, w = s.width(), k = s.kernel;
  auto run = take(cur, c * w * k);
  if (!run) return run.error();
  Layer l;
  // One column of w more than the taps need; the mixin fills it below.
  l.conv.assign(w * (k * c + 1), 0.0f);
  // Turns [output][input][tap] into columns of w outputs, one for each tap and input. With c = 2,
  // w = 2, k = 3, the weight for output 1, input 0, tap 2 moves from index 8 to 1 + 2 * 4 = 9.
  for (uint64_t o = 0; o < w; ++o)
    for (uint64_t i = 0; i < c; ++i)
      for (uint64_t t = 0; t < k; ++t) l.conv[o + w * (t * c + i)] = (*run)[(o * c + i) * k + t];
  auto bias = take(cur, w);
  if (!bias) return bias.error();
  auto mixin = mat(cur, w, 1);
  if (!mixin) return mixin.error();
  // The mixin becomes the last column, as if the condition were one more tap value; make_scratch
  // sizes taps to kernel * channels + 1 to match.
  std::copy(mixin->begin(), mixin->end(), l.conv.begin() + static_cast<std::ptrdiff_t>(w * k * c));
  auto out = mat(cur, c, c);
  if (!out) return out.error();
  auto out_bias = take(cur, c);
  if (!out_bias) return out_bias.error();
  l.conv_bias = std::move(*bias);
  l.out_1x1 = std::move(*out);
  l.out_1x1_bias = std::move(*out_bias);
  const uint64_t pack = run_pack(c);
  // Each run of c floats is repeated pack times, so with a pack of 2 the run a, b becomes a, b, a,
  // b. Every block's size is a multiple of c, since w is c or 2c, so the iterator lands exactly on
  // the end.
  if (pack > 1)
    for (const std::vector<float>* v : {&l.conv, &l.conv_bias, &l.out_1x1, &l.out_1x1_bias})
      for (auto at = v->begin(); at != v->end(); at += static_cast<std::ptrdiff_t>(c))
        for (uint64_t p = 0; p < pack; ++p)
          l.packed.insert(l.packed.end(), at, at + static_cast<std::ptrdiff_t>(c));
  const uint64_t rows = history_rows(k, dilation);
  l.history.assign(rows * c, 0.0f);
  l.kernel_size = k;
  l.dilation = dilation;
  l.mask = rows - 1;
  return l;
}

// Step 11: the array's weights in file order.
Result<Array> read_array(Cursor& cur, const Shape& s) {
  Array a;
  a.channels = s.channels;
  a.input_size = s.input;
  a.head_size = s.head;
  a.gated = s.gated;
  a.activation = s.act;
  // The rechannel matrix comes before the layers and the head after them; each read moves the
  // shared cursor on.
  auto rechannel = mat(cur, s.channels, s.input);
  if (!rechannel) return rechannel.error();
  a.rechannel = std::move(*rechannel);
  for (const uint64_t d : s.dilations) {
    auto layer = read_layer(cur, s, d);
    if (!layer) return layer.error();
    a.layers.push_back(std::move(*layer));
  }
  auto head = mat(cur, s.head, s.channels);
  if (!head) return head.error();
  a.head_rechannel = std::move(*head);
  if (s.head_bias) {
    auto bias = take(cur, s.head);
    if (!bias) return bias.error();
    a.head_bias = std::move(*bias);
  } else {
    // Nothing is read from the weights here, yet the bias still has head_size entries, so its size
    // doesn't depend on the flag.
    a.head_bias.assign(s.head, 0.0f);
  }
  return a;
}

// One set of buffers serves all arrays, so each takes the largest size among them. The first
// layer's kernel stands for its whole array because all its layers share one, and read_sizes
// refuses an array without layers.
void make_scratch(WaveNet& net) {
  uint64_t l = 1, taps = 1;
  for (const Array& a : net.arrays) {
    l = std::max({l, a.gated ? 2 * a.channels : a.channels, a.head_size, a.input_size});
    taps = std::max(taps, a.layers.front().kernel_size * a.channels + 1);
  }
  net.taps.assign(taps, 0.0f);
  for (auto* v : {&net.residual, &net.next_residual, &net.z, &net.head_sum, &net.head_out, &net.array_in})
    v->assign(l, 0.0f);
  net.run_rows.assign(5 * WaveNet::run_area(l), 0.0f);
  net.counter = 0;
}

}  // namespace

Result<WaveNet> build_wavenet(const Value& config, const std::vector<float>& weights) {
  if (!config.is_object()) return Error{NO_LAYERS};
  if (config.contains("head") && !config["head"].is_null())
    return Error{"this capture uses a WaveNet head Tovrin can't play yet (a newer NAM format)"};
  if (!config.contains("layers") || !config["layers"].is_array()) return Error{NO_LAYERS};
  Cursor cur{&weights};
  WaveNet net;
  Totals totals;
  for (const Value& element : config["layers"]) {
    auto shape = read_shape(element, totals);
    if (!shape) return shape.error();
    // Each array after the first must have as many channels as the previous array has head
    // outputs: a head_size of 8 must be followed by 8 channels.
    if (!net.arrays.empty() && shape->channels != net.arrays.back().head_size)
      return Error{"this capture's WaveNet arrays don't fit together"};
    uint64_t floats = 0;
    // Half the limit is used because the settled copy doubles the floats. The test comes before
    // read_array allocates, and it keeps totals.floats within that half, so the subtraction can't
    // wrap.
    if (!array_floats(*shape, floats) || floats > MAX_NET_FLOATS / 2 - totals.floats) return Error{UNUSABLE_SIZE};
    totals.floats += floats;
    auto array = read_array(cur, *shape);
    if (!array) return array.error();
    net.arrays.push_back(std::move(*array));
  }
  if (net.arrays.empty() || net.arrays.front().input_size != 1 || net.arrays.back().head_size != 1)
    return Error{"this capture's WaveNet is not mono in, mono out"};
  // Taken only after every array has consumed its share, so the cursor stands just past the last
  // array's weights.
  auto scale = last_weight(cur);
  if (!scale) return scale.error();
  net.head_scale = *scale;
  net.receptive_field = totals.receptive;
  make_scratch(net);
  return net;
}

}  // namespace plenvor::tovrin::nam
