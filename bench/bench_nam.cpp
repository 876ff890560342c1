// Capture networks per sample: WaveNets of the three common sizes (two arrays of 10 layers,
// kernel 3, dilations 1 to 512), ticked one sample at a time and run in runs of 64 samples as the
// amp plays them, LSTMs of 1 x 24, 1 x 64 and 1 x 96 and Linear models of 256 and 2048 taps, on
// noise after settling. The figures calibrate the capture cost estimate (tovrin/nam/cost.cpp).
// "s/sample" is the time per sample (1.2u: 1.2 µs); "MAC/s" the multiply-adds of the products.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "base64/base64.h"
#include "json/parse.h"
#include "tovrin/nam/net.h"

namespace {

using namespace plenvor::tovrin::nam;
using plenvor::json::Value;

constexpr size_t BLOCK = 256;

Capture seeded(const std::string& arch, const std::string& config, size_t weights) {
  std::mt19937 rng(11);
  std::normal_distribution<float> g(0.0f, 0.2f);
  std::vector<float> w(weights);
  for (float& v : w) v = g(rng);
  std::vector<uint8_t> bytes(w.size() * 4);
  std::memcpy(bytes.data(), w.data(), bytes.size());
  Capture c;
  c.architecture = arch;
  c.config = *plenvor::json::parse(config);
  c.weights = plenvor::base64::encode_unpadded(bytes);
  return c;
}

const char* const DILATIONS = "[1, 2, 4, 8, 16, 32, 64, 128, 256, 512]";

std::string wavenet_array(size_t in, size_t channels, size_t head, bool head_bias) {
  return R"({"input_size": )" + std::to_string(in) + R"(, "condition_size": 1, "head_size": )" + std::to_string(head) +
         R"(, "channels": )" + std::to_string(channels) + R"(, "kernel_size": 3, "dilations": )" + DILATIONS +
         R"(, "activation": "Tanh", "gated": false, "head_bias": )" + (head_bias ? "true" : "false") + "}";
}

// Weights and multiply-adds per sample of one ungated array of 10 layers.
size_t array_weights(size_t in, size_t c, size_t head, bool bias) {
  return c * in + 10 * (3 * c * c + 2 * c + c * c + c) + head * c + (bias ? head : 0);
}
size_t array_macs(size_t in, size_t c, size_t head) { return c * in + 10 * (3 * c * c + c + c * c) + head * c; }

// Ticked one sample at a time, or (`runs`) handed over in runs of 64 samples as the amp plays them.
void run(benchmark::State& state, Net net, size_t macs, bool runs = false) {
  std::vector<float> in(BLOCK * 16);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-0.5f, 0.5f);
  for (float& v : in) v = u(rng);
  std::vector<float> out(BLOCK);
  size_t at = 0;
  for (auto _ : state) {
    float sum = 0.0f;
    if (runs) {
      std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(at), BLOCK, out.begin());
      for (size_t i = 0; i < BLOCK; i += 64) net.run(std::span(out).subspan(i, 64));
      sum = out[BLOCK - 1];
    } else {
      for (size_t i = 0; i < BLOCK; ++i) sum += net.tick(in[at + i]);
    }
    benchmark::DoNotOptimize(sum);
    at = (at + BLOCK) % in.size();
  }
  const double samples = static_cast<double>(state.iterations() * BLOCK);
  state.counters["s/sample"] = benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["MAC/s"] = benchmark::Counter(samples * static_cast<double>(macs), benchmark::Counter::kIsRate);
}

void wavenet(benchmark::State& state) {
  const size_t c = static_cast<size_t>(state.range(0)), half = c / 2;
  const bool runs = state.range(1) != 0;
  const std::string size = c == 4 ? "nano" : c == 8 ? "feather" : "standard";
  state.SetLabel(size + (runs ? ", runs of 64" : ""));
  const std::string config = R"({"layers": [)" + wavenet_array(1, c, half, false) + "," +
                             wavenet_array(c, half, 1, true) + R"(], "head": null})";
  const size_t weights = array_weights(1, c, half, false) + array_weights(c, half, 1, true) + 1;
  auto net = Net::build(seeded("WaveNet", config, weights));
  if (!net) return state.SkipWithError(net.error().message.c_str());
  run(state, std::move(*net), array_macs(1, c, half) + array_macs(c, half, 1), runs);
}

void lstm(benchmark::State& state) {
  const size_t h = static_cast<size_t>(state.range(0));
  const std::string config = R"({"num_layers": 1, "input_size": 1, "hidden_size": )" + std::to_string(h) + "}";
  auto net = Net::build(seeded("LSTM", config, 4 * h * (1 + h) + 4 * h + 2 * h + h + 1));
  if (!net) return state.SkipWithError(net.error().message.c_str());
  run(state, std::move(*net), 4 * h * (1 + h) + h);
}

void linear(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  auto net = Net::build(seeded("Linear", R"({"receptive_field": )" + std::to_string(n) + R"(, "bias": true})", n + 1));
  if (!net) return state.SkipWithError(net.error().message.c_str());
  run(state, std::move(*net), n);
}

}  // namespace

BENCHMARK(wavenet)->ArgsProduct({{4, 8, 16}, {0, 1}});
BENCHMARK(lstm)->Arg(24)->Arg(64)->Arg(96);
BENCHMARK(linear)->Arg(256)->Arg(2048);

BENCHMARK_MAIN();
