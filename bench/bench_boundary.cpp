// What the plug-in boundary costs over the bare processor: the gate's processing of stereo
// blocks of 256 frames at 48 kHz with no events, once called directly and once through the
// instance's CLAP process callback.
#include <benchmark/benchmark.h>

#include <vector>

#include "desc.h"
#include "dsp/denormals.h"
#include "dsp/factory.h"
#include "entry.h"
#include "instance.h"

namespace {

constexpr uint32_t BLOCK = 256;
constexpr float RATE = 48000.0f;

// Deterministic white noise at about -25 dBFS RMS.
std::vector<float> noise(uint32_t seed) {
  std::vector<float> v(BLOCK);
  for (auto& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.2f;
  }
  return v;
}

// Time per frame, printed with its unit.
void per_frame(benchmark::State& state) {
  state.counters["ns_per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations() * BLOCK),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GateBare(benchmark::State& state) {
  auto gate = plenvor::dsp::create("gate");
  if (!gate) return state.SkipWithError("no gate processor");
  gate->prepare(RATE, 1024);
  plenvor::dsp::ParamMap defaults;
  for (const auto& p : plenvor::dsp::builtin_info("gate")->params)
    defaults.emplace(std::string(p.name), p.def);
  gate->set_params(defaults);
  const auto in_l = noise(1), in_r = noise(2);
  std::vector<float> l(BLOCK), r(BLOCK);
  plenvor::dsp::ProcessCtx ctx;
  ctx.sample_rate = RATE;
  for (auto _ : state) {
    plenvor::dsp::FlushDenormals ftz;
    std::copy(in_l.begin(), in_l.end(), l.begin());
    std::copy(in_r.begin(), in_r.end(), r.begin());
    gate->process(l, r, ctx);
    benchmark::DoNotOptimize(l.data());
  }
  per_frame(state);
}

void BM_GateThroughTheBoundary(benchmark::State& state) {
  if (!plenvor::dsp::create("gate")) return state.SkipWithError("no gate processor");
  clap_host host{};
  host.clap_version = {1, 2, 10};
  host.name = "bench";
  host.version = "1";
  uint32_t row = 0;
  while (plenvor::clap::defs()[row].id != "gate") ++row;
  const clap_plugin* p = plenvor::clap::Instance::create(row, plenvor::clap::descriptor(row), &host);
  p->init(p);
  p->activate(p, RATE, 1, BLOCK);
  p->start_processing(p);
  auto in_l = noise(1), in_r = noise(2);
  std::vector<float> out_l(BLOCK), out_r(BLOCK);
  float* ins[2] = {in_l.data(), in_r.data()};
  float* outs[2] = {out_l.data(), out_r.data()};
  clap_audio_buffer in_bus = {ins, nullptr, 2, 0, 0}, out_bus = {outs, nullptr, 2, 0, 0};
  clap_input_events no_events = {
      nullptr, [](const clap_input_events*) { return 0u; },
      [](const clap_input_events*, uint32_t) -> const clap_event_header* { return nullptr; }};
  clap_output_events sink = {nullptr,
                             [](const clap_output_events*, const clap_event_header*) { return true; }};
  clap_process record{};
  record.steady_time = -1;
  record.frames_count = BLOCK;
  record.audio_inputs = &in_bus;
  record.audio_inputs_count = 1;
  record.audio_outputs = &out_bus;
  record.audio_outputs_count = 1;
  record.in_events = &no_events;
  record.out_events = &sink;
  for (auto _ : state) {
    p->process(p, &record);
    benchmark::DoNotOptimize(out_l.data());
  }
  per_frame(state);
  p->stop_processing(p);
  p->deactivate(p);
  p->destroy(p);
}

// Reading a host channel in: subnormal and non-finite samples as 0, the rest held to +-1000.
void BM_CopyHostInput(benchmark::State& state) {
  auto in = noise(3);
  in[17] = 1e30f;  // the bounds are checked on every sample whatever it holds
  std::vector<float> out(BLOCK);
  for (auto _ : state) {
    plenvor::dsp::FlushDenormals ftz;
    plenvor::dsp::copy_host_input(in.data(), out.data(), BLOCK);
    benchmark::DoNotOptimize(out.data());
  }
  per_frame(state);
}

}  // namespace

BENCHMARK(BM_GateBare);
BENCHMARK(BM_CopyHostInput);
BENCHMARK(BM_GateThroughTheBoundary);
BENCHMARK_MAIN();
