// Capture networks: activations, the accumulating products, the builder's counts and refusals,
// and the per-sample ticks of WaveNet, LSTM and Linear networks.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "base64/base64.h"
#include "json/parse.h"
#include "support/alloc_guard.h"
#include "support/file_bytes.h"
#include "tovrin/nam/act.h"
#include "tovrin/nam/cost.h"
#include "tovrin/nam/net.h"
#include "tovrin/nam/product.h"

namespace {

using namespace plenvor::tovrin::nam;
using plenvor::json::Value;

// The parse result is dereferenced unchecked, so the text must be valid JSON.
Value json_of(const std::string& text) { return *plenvor::json::parse(text); }

// Builds the capture without the reader, so configs and weight counts reach Net::build unjudged.
// The weights go in as the floats' own bytes in base64 without padding, the form a Capture holds
// them in.
Capture capture_of(const std::string& arch, const Value& config, const std::vector<float>& weights,
                   double rate = 48000.0) {
  const auto* first = reinterpret_cast<const uint8_t*>(weights.data());
  const std::vector<uint8_t> bytes(first, first + weights.size() * sizeof(float));
  Capture c;
  c.architecture = arch;
  c.config = config;
  c.weights = plenvor::base64::encode_unpadded(bytes);
  c.sample_rate = rate;
  return c;
}

// The values climb from -0.08 to 0.08 in steps of 0.01 and start again after 17: item 0 gives
// -0.08, item 8 gives 0 and item 16 gives 0.08. They stay small so that a network is not refused
// for its output.
std::vector<float> counting(size_t n) {
  std::vector<float> w(n);
  for (size_t i = 0; i < n; ++i) w[i] = 0.01f * static_cast<float>(i % 17) - 0.08f;
  return w;
}

std::string message_of(const Capture& c) {
  auto net = Net::build(c);
  return net ? "built" : net.error().message;
}

// One array (input 1, head 1, 2 channels, kernel 3, dilations 1 and 2, Tanh, ungated, no head bias)
// with the members of `changes` put in or replaced.
Value one_array(const std::string& changes = "{}") {
  Value layer = json_of(R"({"input_size": 1, "condition_size": 1, "head_size": 1, "channels": 2, "kernel_size": 3,
                            "dilations": [1, 2], "activation": "Tanh", "gated": false, "head_bias": false})");
  // The parsed changes need a name of their own: items() refers to the value it is called on, and
  // a temporary in the loop header would be gone before the first pass.
  const Value change = json_of(changes);
  // The changes go into the array's own object, so a "head" given here is a member of the layer,
  // not the config's "head" set below.
  for (const auto& [key, value] : change.items()) layer[key] = value;
  Value config = Value::object();
  config["layers"] = Value::array({layer});
  config["head"] = nullptr;
  return config;
}

TEST(NamActivations, FastFunctionsAndEveryActivation) {
  EXPECT_EQ(fast_tanh(0.0f), 0.0f);
  EXPECT_NEAR(fast_tanh(1.0f), 0.7615942f, 2e-7f);
  // The function stops changing at 4.97, so larger inputs give the same result, and -100 and 100
  // mirror each other exactly.
  EXPECT_EQ(fast_tanh(5.0f), fast_tanh(4.97f));
  EXPECT_NEAR(fast_tanh(4.97f), 0.9999994f, 2e-7f);
  EXPECT_EQ(fast_tanh(-100.0f), -fast_tanh(100.0f));
  EXPECT_EQ(fast_sigmoid(0.0f), 0.5f);
  // The sweep runs past the limit on both sides. Each value must lie within -1 to 1 as well as
  // near std::tanh, since an approximation could be close and still overshoot 1.
  for (float x = -8.0f; x <= 8.0f; x += 0.001f) {
    const float y = fast_tanh(x);
    ASSERT_TRUE(y >= -1.0f && y <= 1.0f) << x;
    ASSERT_NEAR(y, std::tanh(x), 1e-4f) << x;
  }
  const float nan = std::nanf("");
  // Outside -1 to 1 LeakyHardtanh goes on with a slope of 0.01, so 3 gives 1 + 0.01 * 2 = 1.02.
  // LeakyReLU has that slope below zero, so -2 gives -0.02. ReLU turns a NaN into 0 instead of
  // passing it on.
  const struct {
    Act act;
    float in, out;
  } rows[] = {
      {Act::LeakyHardtanh, 3.0f, 1.02f}, {Act::LeakyHardtanh, -3.0f, -1.02f}, {Act::LeakyHardtanh, 0.5f, 0.5f},
      {Act::Hardtanh, 3.0f, 1.0f},       {Act::Hardtanh, -3.0f, -1.0f},       {Act::LeakyReLU, -2.0f, -0.02f},
      {Act::LeakyReLU, 2.0f, 2.0f},      {Act::ReLU, nan, 0.0f},              {Act::ReLU, -1.0f, 0.0f},
      {Act::Sigmoid, 0.0f, 0.5f},        {Act::SiLU, 2.0f, 2.0f * fast_sigmoid(2.0f)},
      {Act::Tanh, 1.0f, fast_tanh(1.0f)},
  };
  for (const auto& r : rows) {
    // Seven values, so that a four-lane body and its tail both see the case.
    std::vector<float> v(7, r.in);
    // The full name is needed because `v` is a std::vector: an unqualified call would also look in
    // std and could find std::apply.
    plenvor::tovrin::nam::apply(r.act, v);
    for (const float y : v) EXPECT_NEAR(y, r.out, 1e-6f) << static_cast<int>(r.act) << " of " << r.in;
  }
}

TEST(NamProduct, EveryRowCountGivesTheGeneralSumsBitForBit) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  // Running through all row counts from 1 to 72 covers whole blocks of rows as well as every
  // remainder they may leave.
  for (size_t rows = 1; rows <= 72; ++rows) {
    for (const size_t cols : {1, 3, 17, 40}) {
      std::vector<float> m(rows * cols), v(cols), y(rows), want(rows);
      for (float& x : m) x = u(rng);
      for (float& x : v) x = u(rng);
      // Both outputs start from the same random values, not from zero, so a product that overwrote
      // `y` instead of adding to it would be noticed.
      for (size_t r = 0; r < rows; ++r) y[r] = want[r] = u(rng);
      accumulate(y.data(), m.data(), rows, cols, v.data());
      // The plain column-by-column sum, written out.
      for (size_t c = 0; c < cols; ++c)
        for (size_t r = 0; r < rows; ++r) want[r] += m[r + rows * c] * v[c];
      // Float addition depends on its order, so equal bits mean that accumulate adds the columns
      // to each row in the same order as the plain loop. The matrix is stored column by column:
      // entry (r, c) is at r + rows * c.
      ASSERT_EQ(0, std::memcmp(y.data(), want.data(), rows * sizeof(float))) << rows << " x " << cols;
    }
  }
}

// Ungated: rechannel 2, then per layer 12 convolution weights, 2 biases, 2 for the mixin, 4 for
// the 1x1 and 2 for its bias, so 22; with head 2 and scale 1 that is 2 + 44 + 2 + 1 = 49. Gating
// doubles the convolution's outputs, giving 24 + 4 + 4 + 4 + 2 = 38 per layer and 81 in all.
TEST(NamBuild, WeightCountsOfTheTwoLayerExample) {
  const struct {
    const char* changes;
    size_t count;
  } layouts[] = {{"{}", 49}, {R"({"gated": true})", 81}};
  for (const auto& l : layouts) {
    const Value config = one_array(l.changes);
    auto net = Net::build(capture_of("WaveNet", config, counting(l.count)));
    ASSERT_TRUE(net) << net.error().message;
    const WaveNet& w = std::get<WaveNet>(net->kind);
    // With kernel 3 each layer reaches back twice its dilation: 1 + 2 * 1 + 2 * 2 = 7. The counter
    // stands at the same number straight after the build.
    EXPECT_EQ(w.receptive_field, 7u);
    EXPECT_EQ(w.counter, 7u);
    // A layer must hold 2 * dilation + 1 frames, here 3 and 5. The rings have 4 and 8 frames, the
    // next powers of two, each frame holding 2 channels.
    EXPECT_EQ(w.arrays[0].layers[0].history.size(), 4u * 2);
    EXPECT_EQ(w.arrays[0].layers[1].history.size(), 8u * 2);
    EXPECT_EQ(message_of(capture_of("WaveNet", config, counting(l.count - 1))), FEWER_WEIGHTS);
    // One weight too few and two too few have different messages, so both are checked at each
    // layout.
    EXPECT_EQ(message_of(capture_of("WaveNet", config, counting(l.count - 2))), FEWER_WEIGHTS_LONG);
    EXPECT_EQ(message_of(capture_of("WaveNet", config, counting(l.count + 1))), MORE_WEIGHTS);
  }
}

// The generated captures of every layout, exactly as written and one or two weights off.
TEST(NamBuild, GeneratedCapturesNeedExactlyTheirWeights) {
  const std::string linear_mismatch = "this capture's Linear model does not match its weights";
  const struct {
    const char* file;
    std::string minus_one, minus_two;
  } rows[] = {
      {"nano", FEWER_WEIGHTS, FEWER_WEIGHTS_LONG},
      {"feather", FEWER_WEIGHTS, FEWER_WEIGHTS_LONG},
      {"standard", FEWER_WEIGHTS, FEWER_WEIGHTS_LONG},
      {"gated_pair", FEWER_WEIGHTS, FEWER_WEIGHTS_LONG},
      {"lstm", FEWER_WEIGHTS, FEWER_WEIGHTS_LONG},
      {"linear", linear_mismatch, linear_mismatch},
  };
  for (const auto& r : rows) {
    const Value doc =
        json_of(plenvor::test::read_bytes(std::string(PLENVOR_TEST_DATA) + "/nam/" + r.file + ".nam"));
    const std::vector<float> w = doc["weights"].get<std::vector<float>>();
    const std::string arch = doc["architecture"];
    // Takes `less` weights off the end and then adds `more` of 0.5, leaving the config and rate as
    // the file gives them. Only the count can therefore make the build fail.
    auto cut = [&](size_t less, size_t more) {
      std::vector<float> v(w.begin(), w.end() - static_cast<std::ptrdiff_t>(less));
      v.resize(v.size() + more, 0.5f);
      return message_of(capture_of(arch, doc["config"], v, doc["sample_rate"]));
    };
    EXPECT_EQ(cut(0, 0), "built") << r.file;
    EXPECT_EQ(cut(1, 0), r.minus_one) << r.file;
    EXPECT_EQ(cut(2, 0), r.minus_two) << r.file;
    // A Linear capture has one message for any wrong count, while the other architectures tell too
    // few from too many.
    EXPECT_EQ(cut(0, 1), arch == "Linear" ? linear_mismatch : MORE_WEIGHTS) << r.file;
  }
}

TEST(NamBuild, LstmAndLinearSizes) {
  const std::string unusable = "this capture's LSTM has an unusable size";
  auto lstm = [](const std::string& fields) {
    return json_of(R"({"num_layers": 1, "input_size": 1, "hidden_size": 3)" + fields + "}");
  };
  // In order: the four gates' weights over the input and three hidden values (48), their biases
  // (12), the starting hidden and cell states (6), the head's weights (3) and its bias (1), 70 in
  // all.
  const size_t one_by_three = 4 * 3 * (1 + 3) + 4 * 3 + 2 * 3 + 3 + 1;
  // A size written as 16.0 or as a negative number is reported as missing, whereas 0 or 9 layers
  // and a hidden size of 513 are read and then found unusable. A Linear "bias" counts only when it
  // is true: with 1 the network wants 32 weights, not 33.
  const struct {
    std::string arch;
    Value config;
    size_t weights;
    std::string message;
  } rows[] = {
      {"LSTM", lstm(""), one_by_three, "built"},
      {"LSTM", lstm(""), one_by_three - 1, FEWER_WEIGHTS},
      {"LSTM", lstm(""), one_by_three + 1, MORE_WEIGHTS},
      {"LSTM", json_of(R"({"input_size": 1, "hidden_size": 3})"), 0,
       "this capture's layout is missing \"num_layers\" (a newer or unknown NAM format)"},
      {"LSTM", json_of(R"({"num_layers": 1, "input_size": 1, "hidden_size": 16.0})"), 0,
       "this capture's layout is missing \"hidden_size\" (a newer or unknown NAM format)"},
      {"LSTM", json_of(R"({"num_layers": -1, "input_size": 1, "hidden_size": 3})"), 0,
       "this capture's layout is missing \"num_layers\" (a newer or unknown NAM format)"},
      {"LSTM", json_of(R"({"num_layers": 1, "input_size": 2, "hidden_size": 3})"), 0, EXTRA_INPUTS},
      {"LSTM", json_of(R"({"num_layers": 0, "input_size": 1, "hidden_size": 3})"), 0, unusable},
      {"LSTM", json_of(R"({"num_layers": 9, "input_size": 1, "hidden_size": 3})"), 0, unusable},
      {"LSTM", json_of(R"({"num_layers": 1, "input_size": 1, "hidden_size": 513})"), 0, unusable},
      // The largest LSTM passes the size checks and then wants its weights.
      {"LSTM", json_of(R"({"num_layers": 8, "input_size": 1, "hidden_size": 512})"), 10, FEWER_WEIGHTS_LONG},
      {"Linear", json_of(R"({"receptive_field": 32, "bias": true})"), 33, "built"},
      {"Linear", json_of(R"({"receptive_field": 32, "bias": true})"), 32,
       "this capture's Linear model does not match its weights"},
      {"Linear", json_of(R"({"receptive_field": 32, "bias": 1})"), 32, "built"},
      {"Linear", json_of(R"({"receptive_field": 0})"), 0, "this capture's Linear model does not match its weights"},
      {"Linear", json_of(R"({"receptive_field": 65537})"), 65537,
       "this capture's Linear model does not match its weights"},
      {"Linear", Value(), 1, "this capture's layout is missing \"receptive_field\" (a newer or unknown NAM format)"},
      {"ConvNet", Value(), 0,
       "this is a NAM ConvNet capture; Tovrin plays WaveNet, LSTM and Linear captures (nearly every capture is a "
       "WaveNet)"},
      {"lstm", Value(), 0, "this capture's architecture (lstm) is not one Tovrin can play yet"},
  };
  // The sizes come with matching or zero weights as each row needs; where a size or layout is
  // refused with 0 weights, that check comes before the weights are counted.
  for (const auto& r : rows)
    EXPECT_EQ(message_of(capture_of(r.arch, r.config, counting(r.weights), 8000)), r.message)
        << r.arch << " " << r.config.dump() << " with " << r.weights;
  Capture damaged = capture_of("ConvNet", Value(), {});
  // The star is no base64 character. The expected message is about the weights although the
  // architecture is unplayable too, so decoding comes before the architecture is judged.
  damaged.weights = "not*base64";
  EXPECT_EQ(message_of(damaged), "the capture's weights are damaged");
}

// Two arrays of ten layers, kernel 3, dilations 1 to 512, as the common WaveNet sizes are made:
// `c` channels with a head of c / 2, then c / 2 channels with a head of 1.
std::pair<Value, size_t> common_wavenet(size_t c) {
  const char* dilations = "[1, 2, 4, 8, 16, 32, 64, 128, 256, 512]";
  // An array's head size must equal the next array's channels, and its channels the next one's
  // input size, which is how the two calls below are chained.
  auto array = [&](size_t in, size_t channels, size_t head, bool bias) {
    return json_of(R"({"input_size": )" + std::to_string(in) + R"(, "condition_size": 1, "head_size": )" +
                   std::to_string(head) + R"(, "channels": )" + std::to_string(channels) +
                   R"(, "kernel_size": 3, "dilations": )" + dilations + R"(, "activation": "Tanh", "gated": false,
                   "head_bias": )" + (bias ? "true" : "false") + "}");
  };
  // Counts one array: rechannel, ten layers of convolution (3 * ch * ch), convolution bias and
  // mixin (2 * ch), 1x1 and its bias, then the head. For c = 16 the arrays take 10864 and 2937.
  auto weights = [](size_t in, size_t ch, size_t head, bool bias) {
    return ch * in + 10 * (3 * ch * ch + 2 * ch + ch * ch + ch) + head * ch + (bias ? head : 0);
  };
  Value config = Value::object();
  config["layers"] = Value::array({array(1, c, c / 2, false), array(c, c / 2, 1, true)});
  config["head"] = nullptr;
  // The last 1 is the output scale, which follows both arrays, so c = 16 needs 13802 weights.
  return {config, weights(1, c, c / 2, false) + weights(c, c / 2, 1, true) + 1};
}

// The common WaveNet sizes play at the usual rates; networks whose multiply-adds per sample at
// their rate would take more than a fifth of a core are refused before their warm-up, with that
// share and their multiply-adds in the sentence.
TEST(NamBuild, CapturesBeyondTheRealTimeBudgetAreRefusedNamingTheirCost) {
  // Pairs a one-layer config with its weight count. The 6 * h stands for four gates' biases and
  // two starting states; the last h + 1 is the head.
  auto lstm = [](size_t h) {
    return std::pair{json_of(R"({"num_layers": 1, "input_size": 1, "hidden_size": )" + std::to_string(h) + "}"),
                     4 * h * (1 + h) + 6 * h + h + 1};
  };
  auto linear = [](size_t n) { return std::pair{json_of(R"({"receptive_field": )" + std::to_string(n) + "}"), n}; };
  // Cost grows with the rate as well as the size: an LSTM of 64 plays at 48000 Hz and is refused
  // at 192000. Its 16704 multiply-adds are 4 * 64 * 65 = 16640 for the gates and 64 for the head.
  const struct {
    const char* arch;
    std::pair<Value, size_t> shape;
    double rate;
    uint64_t macs;  // 0: the capture is played
  } rows[] = {
      {"WaveNet", common_wavenet(4), 48000, 0},   {"WaveNet", common_wavenet(8), 48000, 0},
      {"WaveNet", common_wavenet(12), 96000, 0},  {"WaveNet", common_wavenet(16), 96000, 0},
      {"WaveNet", common_wavenet(8), 192000, 0}, {"WaveNet", common_wavenet(64), 48000, 209952},
      {"LSTM", lstm(24), 48000, 0},               {"LSTM", lstm(64), 48000, 0},
      {"LSTM", lstm(64), 192000, 16704},          {"LSTM", lstm(128), 48000, 66176},
      {"Linear", linear(2048), 48000, 0},         {"Linear", linear(65536), 8000, 65536},
  };
  // The groups catch the share, the rate and the multiply-adds. regex_match wants the whole
  // message to fit, so any change in the sentence fails here.
  const std::regex cost("this capture is too heavy to play live: it would take about ([0-9.]+) % of a processor core "
                        "at ([0-9]+) Hz \\(([0-9]+) multiply-adds a sample\\); Tovrin plays captures that take at "
                        "most 20 %");
  for (const auto& r : rows) {
    const Capture c = capture_of(r.arch, r.shape.first, counting(r.shape.second), r.rate);
    auto net = Net::build(c);
    const std::string what = std::string(r.arch) + " of " + std::to_string(r.shape.second) + " weights at " +
                             std::to_string(r.rate);
    if (r.macs == 0) {
      ASSERT_TRUE(net) << what << ": " << net.error().message;
      // The limit is also checked through core_share, so a played row shows that the build and
      // this function agree.
      EXPECT_LE(core_share(net->kind, r.rate), MAX_CORE_SHARE) << what;
      continue;
    }
    ASSERT_FALSE(net) << what;
    // The matches point into the message held by `net`, which therefore has to outlive the reads
    // below.
    std::smatch m;
    ASSERT_TRUE(std::regex_match(net.error().message, m, cost)) << net.error().message;
    // The printed share must itself lie above 20, so that rounding never makes the sentence claim
    // a capture at the limit was refused.
    EXPECT_GT(std::stod(m[1]), 20.0) << what;
    EXPECT_EQ(std::stod(m[2]), r.rate) << what;
    EXPECT_EQ(std::stoull(m[3]), r.macs) << what;
  }
  // The products of the two-layer example: rechannel 2, per layer a 2 x 7 convolution with its
  // mixin and a 2 x 2 mix, head 2.
  auto small = Net::build(capture_of("WaveNet", one_array(), counting(49)));
  ASSERT_TRUE(small);
  // That makes 40 products against 49 weights: the four biases in each layer and the output scale
  // are not counted.
  EXPECT_EQ(macs_per_sample(small->kind), 2u + 2 * (14 + 4) + 2);
}

// {"dilations": [1, 1, ...]} with n ones.
std::string ones(int n) {
  // The first 1 is already in the text, so the loop adds n - 1 more and n must be at least 1.
  std::string t = R"({"dilations": [1)";
  for (int i = 1; i < n; ++i) t += ",1";
  return t + "]}";
}

TEST(NamBuild, WaveNetRefusals) {
  const std::string unusable = "this capture's WaveNet has an unusable size";
  const std::string newer = "this capture uses a newer NAM WaveNet layout Tovrin can't play yet";
  // A second array whose channels are the first's head size (1), then whatever the row changes.
  const std::string two = R"({"layers": [)"
                          R"({"input_size": 1, "condition_size": 1, "head_size": 1, "channels": 2, "kernel_size": 3,
                              "dilations": [1], "activation": "Tanh"},
                             {"input_size": 2, "condition_size": 1, "head_size": 1, "channels": 2, "kernel_size": 3,
                              "dilations": [1], "activation": "Tanh"}]})";
  // The default of 20 weights is fewer than the networks here need, so FEWER_WEIGHTS_LONG in a row
  // means that its config passed every size and layout check. The rows with 200 have more than
  // enough, yet expect a complaint about the shape, so that check comes before the one for weights
  // left over.
  const struct {
    Value config;
    std::string message;
    size_t weights = 20;
  } rows[] = {
      {Value(), "this capture's WaveNet has no layers"},
      {json_of(R"({"layers": 3})"), "this capture's WaveNet has no layers"},
      {json_of(R"({"layers": []})"), "this capture's WaveNet is not mono in, mono out"},
      {json_of(R"({"layers": [], "head": {}})"),
       "this capture uses a WaveNet head Tovrin can't play yet (a newer NAM format)"},
      {one_array(R"({"head": null})"), newer},
      {one_array(R"({"film": false})"), newer},
      {one_array(R"({"gating_mode": "other"})"), newer},
      {one_array(R"({"gating_mode": 1})"), newer},
      {json_of(R"({"layers": [{"input_size": 1, "condition_size": 2}]})"), EXTRA_INPUTS},
      {json_of(R"({"layers": [{"input_size": 1, "condition_size": 1, "head_size": 1, "kernel_size": 3}]})"),
       "this capture's layout is missing \"channels\" (a newer or unknown NAM format)"},
      {json_of(R"({"layers": [7]})"), "this capture's layout is missing \"input_size\" (a newer or unknown NAM format)"},
      {one_array(R"({"dilations": 1})"), "WaveNet layer without dilations"},
      {one_array(R"({"dilations": []})"), unusable},
      {one_array(R"({"dilations": [2.0]})"), unusable},
      {one_array(R"({"dilations": [-1]})"), unusable},
      {one_array(R"({"dilations": ["2"]})"), unusable},
      {one_array(R"({"dilations": [65537]})"), unusable},
      {one_array(R"({"channels": 257})"), unusable},
      {one_array(R"({"kernel_size": 65})"), unusable},
      {one_array(R"({"activation": {"type": "Tanh", "x": 1}})"),
       R"(this capture uses an activation Tovrin can't play yet ({"type":"Tanh","x":1}))"},
      {one_array(R"({"activation": "GELU"})"), R"(this capture uses an activation Tovrin can't play yet ("GELU"))"},
      {one_array(R"({"activation": null})"), "this capture uses an activation Tovrin can't play yet (null)"},
      {one_array(R"({"head_size": 2})"), "this capture's WaveNet is not mono in, mono out", 200},
      {one_array(R"({"input_size": 2})"), "this capture's WaveNet is not mono in, mono out", 200},
      {json_of([&] {
         std::string t = two;
         // rfind picks the last match, which is the second array's, and 13 is the length of the
         // text replaced. Three channels cannot take up the first array's head of size 1.
         t.replace(t.rfind("\"channels\": 2"), 13, "\"channels\": 3");
         return t;
       }()),
       "this capture's WaveNet arrays don't fit together", 200},
      // Bounds beyond the per-key ones: input and head sizes, layers, and the floats of the whole net.
      {one_array(R"({"head_size": 257})"), unusable},
      {one_array(ones(257)), unusable},
      {one_array(R"({"channels": 256, "kernel_size": 64, "dilations": [1, 1, 1, 1, 1, 1, 1, 1]})"), unusable},
      // Sizes at their limits pass the checks and then ask for more weights than these few.
      {one_array(R"({"head_size": 256})"), FEWER_WEIGHTS_LONG},
      {one_array(ones(256)), FEWER_WEIGHTS_LONG},
      {one_array(R"({"channels": 256, "kernel_size": 64, "dilations": [1, 1, 1, 1, 1, 1, 1]})"), FEWER_WEIGHTS_LONG},
      {one_array(R"({"dilations": [65536]})"), FEWER_WEIGHTS_LONG},
      {one_array(R"({"channels": 256})"), FEWER_WEIGHTS_LONG},
      {one_array(R"({"kernel_size": 64})"), FEWER_WEIGHTS_LONG},
      {one_array(R"({"activation": {"type": "Tanh"}})"), FEWER_WEIGHTS_LONG},
      {one_array(R"({"activation": {"name": "LeakyHardTanh"}})"), FEWER_WEIGHTS_LONG},
      {one_array(R"({"gating_mode": "none"})"), FEWER_WEIGHTS_LONG},
  };
  for (const auto& r : rows)
    EXPECT_EQ(message_of(capture_of("WaveNet", r.config, counting(r.weights))), r.message) << r.config.dump();
  // A config "head" of null is what ordinary files hold.
  EXPECT_EQ(message_of(capture_of("WaveNet", one_array(), counting(49))), "built");
}

// A net built from a config and weights, which must build.
Net built(const std::string& arch, const Value& config, const std::vector<float>& w, double rate = 48000.0) {
  auto net = Net::build(capture_of(arch, config, w, rate));
  EXPECT_TRUE(net) << net.error().message;
  return std::move(*net);
}

TEST(NamTick, OneLayerOfOneChannelIsTheClosedForm) {
  // rechannel r, conv w, conv bias b, mixin u, 1x1 and its bias, head h, head bias hb, scale s.
  const float r = 0.7f, w = -1.3f, b = 0.2f, u = 0.45f, h = 1.5f, hb = -0.1f, s = 0.8f;
  // One channel and kernel 1 leave no memory between samples, so each tick can be checked alone.
  Value config = one_array(R"({"channels": 1, "kernel_size": 1, "head_bias": true, "dilations": [1]})");
  // The weights are in the order the network reads them. The 0.3 and 0.05 are the 1x1 and its
  // bias, which feed only a following layer and so are missing from the closed form.
  Net net = built("WaveNet", config, {r, w, b, u, 0.3f, 0.05f, h, hb, s});
  EXPECT_EQ(std::get<WaveNet>(net.kind).arrays[0].layers[0].history.size(), 1u);
  for (const float x : {0.0f, 0.5f, -0.9f, 2.0f}) {
    // For x = 0.5 the activation gets 0.2 - 1.3 * 0.35 + 0.225 = -0.03, and the output is about
    // 0.8 * (-0.1 + 1.5 * -0.03) = -0.116.
    const float want = s * (hb + h * fast_tanh(b + w * (r * x) + u * x));
    EXPECT_NEAR(net.tick(x), want, 1e-6f) << x;
  }
}

TEST(NamTick, DilatedTapsReachBackTheirDistance) {
  // kernel 3, dilation 4, one channel, Hardtanh in its linear range: taps a0 a1 a2 show up 8, 4 and 0
  // samples after an impulse.
  Value config = one_array(R"({"channels": 1, "activation": "Hardtanh", "dilations": [4]})");
  const float a0 = 0.1f, a1 = 0.2f, a2 = 0.3f;
  // Rechannel, head and scale are 1 and the bias, mixin and 1x1 are 0, so the output is the
  // convolution alone.
  Net net = built("WaveNet", config, {1.0f, a0, a1, a2, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f});
  const Layer& layer = std::get<WaveNet>(net.kind).arrays[0].layers[0];
  // The taps reach 8 samples back, which needs 9 frames, so the ring has 16.
  EXPECT_EQ(layer.history.size(), 16u);
  std::vector<float> y;
  // The second impulse comes at sample 20, after the 16-frame ring has wrapped, and far enough
  // from the first that the responses do not overlap.
  for (int t = 0; t < 40; ++t) y.push_back(net.tick(t == 0 || t == 20 ? 1.0f : 0.0f));
  for (int t = 0; t < 40; ++t) {
    const int since = t % 20;
    const float want = since == 0 ? a2 : since == 4 ? a1 : since == 8 ? a0 : 0.0f;
    EXPECT_FLOAT_EQ(y[static_cast<size_t>(t)], want) << t;
  }
}

TEST(NamTick, LaterArrayReadsAtMostThePreviousChannels) {
  // The second array's rechannel: with input_size 3 over 2 channels the third column is never read,
  // so it plays as the same net with input_size 2.
  auto config = [](int input) {
    return json_of(R"({"layers": [
      {"input_size": 1, "condition_size": 1, "head_size": 1, "channels": 2, "kernel_size": 2, "dilations": [1],
       "activation": "Tanh"},
      {"input_size": )" + std::to_string(input) + R"(, "condition_size": 1, "head_size": 1, "channels": 1,
       "kernel_size": 2, "dilations": [2], "activation": "Tanh", "head_bias": true}]})");
  };
  // Rechannel 2, one layer of 8 convolution weights, 4 for bias and mixin, 4 for the 1x1 and 2 for
  // its bias, then head 2: 22 weights. Only the size matters here, as the next line replaces the
  // values.
  std::vector<float> first = counting(2 + (8 + 4 + 4 + 2) + 2);
  for (size_t i = 0; i < first.size(); ++i) first[i] = 0.3f * std::sin(static_cast<float>(i));
  // For the second array, after its rechannel: two taps, bias, mixin, 1x1 and its bias, head, head
  // bias, and finally the scale of the whole network.
  const std::vector<float> second_rest = {0.4f, -0.2f, 0.1f, 0.3f, 0.6f, 0.1f, 0.9f, 0.02f, 1.1f};
  std::vector<float> wide = first, narrow = first;
  // The 99 is the weight of the third column. It is large so that reading it would show plainly in
  // the output.
  for (const float v : {0.5f, -0.7f, 99.0f}) wide.push_back(v);
  for (const float v : {0.5f, -0.7f}) narrow.push_back(v);
  for (const float v : second_rest) {
    wide.push_back(v);
    narrow.push_back(v);
  }
  Net a = built("WaveNet", config(3), wide), b = built("WaveNet", config(2), narrow);
  for (int t = 0; t < 64; ++t) {
    const float x = std::sin(0.3f * static_cast<float>(t));
    // Both nets do the same arithmetic on the columns that are read, so the results must be equal
    // and not merely close.
    ASSERT_EQ(a.tick(x), b.tick(x)) << t;
  }
}

TEST(NamTick, FixedSizeArraysAgreeWithTheGeneralLoops) {
  // Two arrays (channels C then C/2, the second with a head bias) of every channel count that has a
  // fixed-size path, and 3 and 6 that have none, gated and not, kernels 1 to 3, every activation. The
  // fixed paths add some products in partial sums, so the two differ by rounding alone. A net run
  // in blocks (shorter and longer than a run, across the history rings' wraps) gives the ticks'
  // results exactly.
  const struct {
    size_t channels;
    bool gated;
    size_t kernel;
    const char* act;
  } rows[] = {
      {1, false, 3, "Tanh"},     {1, true, 2, "SiLU"},          {2, false, 3, "Tanh"},     {2, true, 3, "Sigmoid"},
      {4, false, 3, "Tanh"},     {4, true, 1, "LeakyHardtanh"}, {8, false, 3, "ReLU"},     {8, true, 3, "Tanh"},
      {16, false, 3, "Hardtanh"}, {16, true, 2, "LeakyReLU"},   {3, false, 3, "Tanh"},     {6, true, 3, "SiLU"},
  };
  std::mt19937 rng(3);
  std::normal_distribution<float> g(0.0f, 0.35f);
  for (const auto& r : rows) {
    // One channel cannot be halved, so the second array then has one channel as well.
    const size_t half = std::max<size_t>(r.channels / 2, 1);
    // Besides returning the array's config this appends its random weights to `w`, so the arrays
    // must be made in the order in which the network reads them.
    auto array = [&](size_t in, size_t c, size_t head, bool bias, std::vector<float>& w) {
      const size_t width = r.gated ? 2 * c : c, layers = 3;
      // Gating doubles `width`, the convolution's outputs, but not the 1x1. Four gated channels
      // with kernel 1 and a head of 2 take 4 + 3 * (32 + 16 + 16 + 4) + 8 = 216 weights.
      const size_t n = c * in + layers * (width * c * r.kernel + 2 * width + c * c + c) + head * c + (bias ? head : 0);
      for (size_t i = 0; i < n; ++i) w.push_back(g(rng));
      return R"({"input_size": )" + std::to_string(in) + R"(, "condition_size": 1, "head_size": )" +
             std::to_string(head) + R"(, "channels": )" + std::to_string(c) + R"(, "kernel_size": )" +
             std::to_string(r.kernel) + R"(, "dilations": [1, 2, 4], "activation": ")" + r.act +
             R"(", "gated": )" + (r.gated ? "true" : "false") + R"(, "head_bias": )" + (bias ? "true" : "false") +
             "}";
    };
    std::vector<float> w;
    // The declarators are evaluated from left to right, so the first array's weights come before
    // the second's; the scale follows both.
    const std::string first = array(1, r.channels, half, false, w), second = array(r.channels, half, 1, true, w);
    w.push_back(0.9f);
    const Value config = json_of(R"({"layers": [)" + first + "," + second + "]}");
    // Three nets with the same weights, because each keeps its own history and is driven in a
    // different way.
    Net fixed = built("WaveNet", config, w), general = built("WaveNet", config, w);
    Net blocks = built("WaveNet", config, w);
    std::uniform_real_distribution<float> u(-0.8f, 0.8f);
    std::vector<float> ticked, x(200);
    for (float& v : x) v = u(rng);
    for (const float v : x) {
      const float want = general_tick(std::get<WaveNet>(general.kind), v);
      ticked.push_back(std::get<WaveNet>(fixed.kind).tick(v));
      // The tolerance is absolute for outputs up to 1 and relative beyond, as rounding grows with
      // the size of the sums.
      ASSERT_NEAR(ticked.back(), want, 2e-5f * std::max(1.0f, std::fabs(want)))
          << r.channels << (r.gated ? " gated " : " ") << ticked.size();
    }
    size_t at = 0;
    // The blocks add up to the 200 samples of `x`. Each run overwrites its part of `x` with the
    // output, which is why the ticks above have to read the input first.
    for (const size_t n : {1, 63, 64, 65, 7}) {
      EXPECT_NO_ALLOC(blocks.run(std::span(x).subspan(at, n)));
      at += n;
    }
    for (size_t t = 0; t < at; ++t)
      ASSERT_EQ(x[t], ticked[t]) << r.channels << (r.gated ? " gated " : " ") << t;
  }
}

TEST(NamTick, WideArraysRunSeveralSamplesAtOnceAsTheyTick) {
  // Arrays of 16 and then 8 channels (as a standard capture has them), where a run takes several
  // samples through a layer together: dilations shorter than such a group (its taps read samples
  // of the group itself) and longer, kernels 1 to 4, gated and not. Blocks of every remainder give
  // the ticks' results exactly.
  std::mt19937 rng(8);
  std::normal_distribution<float> g(0.0f, 0.3f);
  for (const size_t kernel : {1, 2, 3, 4})
    for (const bool gated : {false, true}) {
      std::vector<float> w;
      // Appends weights to `w` as it builds the config, so the calls below keep the order first
      // array, second array, scale.
      auto array = [&](size_t in, size_t c, size_t head, bool bias) {
        const size_t width = gated ? 2 * c : c, layers = 6;
        const size_t n = c * in + layers * (width * c * kernel + 2 * width + c * c + c) + head * c + (bias ? head : 0);
        for (size_t i = 0; i < n; ++i) w.push_back(g(rng));
        return R"({"input_size": )" + std::to_string(in) + R"(, "condition_size": 1, "head_size": )" +
               std::to_string(head) + R"(, "channels": )" + std::to_string(c) + R"(, "kernel_size": )" +
               std::to_string(kernel) + R"(, "dilations": [1, 2, 3, 4, 5, 8], "activation": "Tanh", "gated": )" +
               (gated ? "true" : "false") + R"(, "head_bias": )" + (bias ? "true" : "false") + "}";
      };
      const std::string first = array(1, 16, 8, false), second = array(16, 8, 1, true);
      w.push_back(0.7f);
      const Value config = json_of(R"({"layers": [)" + first + "," + second + "]}");
      Net ticked = built("WaveNet", config, w), blocks = built("WaveNet", config, w);
      std::uniform_real_distribution<float> u(-0.8f, 0.8f);
      std::vector<float> x(300), want;
      for (float& v : x) v = u(rng);
      // The expected values are taken before any block runs, since run() works in place and
      // destroys the input.
      for (const float v : x) want.push_back(ticked.tick(v));
      size_t at = 0;
      // Divided by four these lengths leave remainders of 0, 1, 2 and 3, and they change from
      // block to block, so groups start at differing positions in the rings.
      for (const size_t n : {4, 3, 64, 1, 2, 60, 5, 64, 97}) {
        EXPECT_NO_ALLOC(blocks.run(std::span(x).subspan(at, n)));
        at += n;
      }
      // Confirms that the blocks cover all 300 samples, so that no untouched input is compared
      // below.
      ASSERT_EQ(at, x.size());
      for (size_t t = 0; t < at; ++t) ASSERT_EQ(x[t], want[t]) << "kernel " << kernel << (gated ? " gated " : " ") << t;
    }
}

TEST(NamTick, AStandardCaptureRunStaysWithinRoundingOfThePlainSums) {
  // Two arrays of ten layers (16 then 8 channels, dilations 1 to 512), the size most captures
  // have, run in blocks past their receptive field: whichever copy of the wide layers this
  // processor picks (fused multiply-adds or not), every output is the general loops' within 1e-5.
  std::mt19937 rng(12);
  std::normal_distribution<float> g(0.0f, 0.2f);
  std::vector<float> w;
  auto array = [&](size_t in, size_t c, size_t head, bool bias) {
    // The same count as for the common sizes: with the scale added afterwards this network has
    // 13802 weights.
    const size_t n = c * in + 10 * (3 * c * c + 2 * c + c * c + c) + head * c + (bias ? head : 0);
    for (size_t i = 0; i < n; ++i) w.push_back(g(rng));
    return R"({"input_size": )" + std::to_string(in) + R"(, "condition_size": 1, "head_size": )" +
           std::to_string(head) + R"(, "channels": )" + std::to_string(c) +
           R"(, "kernel_size": 3, "dilations": [1, 2, 4, 8, 16, 32, 64, 128, 256, 512], "activation": "Tanh",)" +
           R"( "gated": false, "head_bias": )" + (bias ? "true" : "false") + "}";
  };
  const std::string first = array(1, 16, 8, false), second = array(16, 8, 1, true);
  w.push_back(0.8f);
  const Value config = json_of(R"({"layers": [)" + first + "," + second + "]}");
  Net blocks = built("WaveNet", config, w), general = built("WaveNet", config, w);
  std::uniform_real_distribution<float> u(-0.7f, 0.7f);
  // With kernel 3 and dilations adding up to 1023, each array reaches back 2046 samples and the
  // two together 4092. The 6144 samples go about 2000 beyond that, and are 24 whole blocks of 256.
  std::vector<float> x(6144);
  for (float& v : x) v = u(rng);
  std::vector<float> want;
  for (const float v : x) want.push_back(general_tick(std::get<WaveNet>(general.kind), v));
  for (size_t at = 0; at < x.size(); at += 256) blocks.run(std::span(x).subspan(at, 256));
  float worst = 0.0f;
  for (size_t t = 0; t < x.size(); ++t) worst = std::max(worst, std::fabs(x[t] - want[t]));
  EXPECT_LT(worst, 1e-5f);
  // Two nearly silent outputs would agree within any tolerance, so the expected signal must have
  // some level.
  EXPECT_GT(*std::max_element(want.begin(), want.end()), 0.05f) << "the network's output is not trivially small";
}

TEST(NamTick, LinearIsAConvolutionAcrossTheWrap) {
  const float bias = 0.25f;
  // The taps are stored oldest first: the last one, 3, multiplies the newest sample. The bias
  // comes after them.
  Net net = built("Linear", json_of(R"({"receptive_field": 3, "bias": true})"), {0.5f, -2.0f, 3.0f, bias});
  // The elements of a braced list are evaluated in order, so the four ticks are consecutive
  // samples.
  const float impulse[] = {net.tick(1.0f), net.tick(0.0f), net.tick(0.0f), net.tick(0.0f)};
  const float want[] = {3.0f + bias, -2.0f + bias, 0.5f + bias, bias};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(impulse[i], want[i]) << i;
  std::vector<float> x;
  for (int i = 0; i < 11; ++i) x.push_back(static_cast<float>(i * i % 7) - 3.0f);
  // Without the reset the impulse test's samples would still be in the history. The sums below
  // take everything before sample 0 as silence.
  net.reset();
  for (size_t t = 0; t < x.size(); ++t) {
    float y = bias + 3.0f * x[t];
    if (t >= 1) y += -2.0f * x[t - 1];
    if (t >= 2) y += 0.5f * x[t - 2];
    // Small whole inputs and taps in halves are exact in float, so equality holds in whatever
    // order the sum is made. At t = 2 the inputs -3, -2 and 1 give 0.25 + 3 + 4 - 1.5 = 5.75.
    EXPECT_EQ(net.tick(x[t]), y) << t;
  }
}

// One built net of each kind, from the generated captures.
std::vector<Net> one_of_each() {
  std::vector<Net> nets;
  for (const char* file : {"gated_pair", "lstm", "linear"}) {
    const Value doc = json_of(plenvor::test::read_bytes(std::string(PLENVOR_TEST_DATA) + "/nam/" + file + ".nam"));
    nets.push_back(built(doc["architecture"], doc["config"], doc["weights"].get<std::vector<float>>(),
                         doc["sample_rate"]));
  }
  return nets;
}

TEST(NamTick, ResetAndCopyRestoreStateWithoutAllocating) {
  // The two lists are built alike, so an untouched net in `fresh` shows what a reset one should
  // play.
  std::vector<Net> nets = one_of_each(), fresh = one_of_each();
  std::vector<float> noise(300);
  std::mt19937 rng(3);
  std::normal_distribution<float> g(0.0f, 0.5f);
  for (float& v : noise) v = g(rng);
  for (size_t k = 0; k < nets.size(); ++k) {
    Net& net = nets[k];
    EXPECT_NO_ALLOC(for (const float v : noise) net.tick(v));
    // A reset has to lead back to the state after the build, including any settling done there;
    // the next loop compares it with a net that has never been ticked.
    EXPECT_NO_ALLOC(net.reset());
    for (const float v : noise) ASSERT_EQ(net.tick(v), fresh[k].tick(v)) << k;
    // The other side's state after more input: copied, the two play alike.
    for (int i = 0; i < 50; ++i) fresh[k].tick(0.3f);
    // By now `fresh[k]` is 50 samples ahead, so the nets differ until the copy brings over its
    // state.
    EXPECT_NO_ALLOC(net.copy_from(fresh[k]));
    for (const float v : noise) ASSERT_EQ(net.tick(v), fresh[k].tick(v)) << k;
  }
  // Between kinds nothing is copied.
  nets[0].reset();
  // `fresh[0]` has moved on, so a new net is built to stand for the reset state.
  Net reference = std::move(one_of_each()[0]);
  // The other net is of another kind, so this call must leave the reset state as it is.
  nets[0].copy_from(nets[1]);
  for (const float v : noise) ASSERT_EQ(nets[0].tick(v), reference.tick(v));
}

TEST(NamTick, CopyIntoAWaveNetWithFewerArraysTakesTheSharedOnes) {
  Value two = json_of(plenvor::test::read_bytes(std::string(PLENVOR_TEST_DATA) + "/nam/nano.nam"));
  Net big = built("WaveNet", two["config"], two["weights"].get<std::vector<float>>());
  // The first array alone, its head made mono.
  Value one = two["config"];
  one["layers"].erase(1);
  // The array is now the last one, and the last head must have size 1 for a mono output.
  one["layers"][0]["head_size"] = 1;
  // Rechannel 4, three layers of 48 + 8 + 16 + 4 = 76, and a head of 4 make 236. The scale added
  // at the build brings it to 237.
  const size_t first = 4 + 3 * (4 * 4 * 3 + 8 + 16 + 4) + 4;
  Net small = built("WaveNet", one, counting(first + 1));
  for (int i = 0; i < 37; ++i) big.tick(std::sin(static_cast<float>(i)));
  // The nets hold different weights and only the large one has been ticked, so equal histories
  // below can come only from this copy.
  small.copy_from(big);
  const WaveNet& s = std::get<WaveNet>(small.kind);
  const WaveNet& b = std::get<WaveNet>(big.kind);
  // The counter has to come along with the histories, as it tells where in the rings the current
  // sample lies.
  EXPECT_EQ(s.counter, b.counter);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(s.arrays[0].layers[i].history, b.arrays[0].layers[i].history) << i;
}

TEST(NamTick, LstmSettlesHalfASecondFromTheFilesState) {
  const Value doc = json_of(plenvor::test::read_bytes(std::string(PLENVOR_TEST_DATA) + "/nam/lstm.nam"));
  const auto weights = doc["weights"].get<std::vector<float>>();
  // No usable rate: 48000 Hz, 24000 samples of silence from h0 and c0.
  Net net = built("LSTM", doc["config"], weights, 0.0);
  EXPECT_EQ(net.sample_rate, 48000.0f);
  // build_lstm leaves the cells in the starting state from the file. The settling is left to
  // Net::build, so the loop below can repeat it by hand.
  auto raw = build_lstm(doc["config"], weights);
  ASSERT_TRUE(raw);
  Net by_hand;
  by_hand.kind = std::move(*raw);
  for (int i = 0; i < 24000; ++i) by_hand.tick(0.0f);
  const auto& cells = std::get<Lstm>(net.kind).cells;
  const auto& hand = std::get<Lstm>(by_hand.kind).cells;
  for (size_t i = 0; i < cells.size(); ++i) {
    // Exact equality pins both the number of silent samples and the state they start from.
    EXPECT_EQ(cells[i].xh, hand[i].xh);
    EXPECT_EQ(cells[i].c, hand[i].c);
  }
  // The snapshot holds the settled state, not the file's starting one.
  EXPECT_EQ(std::get<Lstm>(*net.snapshot).cells[0].xh, cells[0].xh);
}

TEST(NamTick, OverflowingNetworksAreNotBuilt) {
  // A weight of 1e39 reads as infinity; a tap of 3e38 overflows on a full-scale test signal.
  Value config = one_array(R"({"channels": 1, "kernel_size": 1, "dilations": [1]})");
  const float inf = std::bit_cast<float>(0x7f800000u);
  // The eight weights end with the scale, so the infinity sits in the last value read and the
  // count is still right.
  auto net = Net::build(capture_of("WaveNet", config, {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, inf}));
  ASSERT_FALSE(net);
  EXPECT_EQ(net.error().message, "the capture's weights hold values that are not finite numbers (a damaged file)");
  // 3e38 is a finite float, so it passes the check on the weights and is caught only by playing
  // the test signal.
  auto huge = Net::build(capture_of("Linear", json_of(R"({"receptive_field": 1})"), {3e38f}));
  ASSERT_FALSE(huge);
  // Only the shared opening is compared, so the refusal may go on to name either values that are
  // not finite or too high a level.
  EXPECT_TRUE(huge.error().message.starts_with("this capture's network gives no usable sound: ")) << huge.error().message;
}

}  // namespace
