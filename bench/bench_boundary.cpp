// What the plug-in boundary costs over the bare processor: the gate's processing of stereo
// blocks of 256 frames at 48 kHz with no events, once called directly and once through the
// instance's CLAP process callback. Then every effect through the callback: static at blocks of
// 16, 64, 256 and 1024 frames (what a call costs beside what a frame costs), with one parameter
// automated densely (a new value every 16 frames, the grid changes are applied on), and idle on
// silence once its tail has died away.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "clap/desc.h"
#include "clap/entry.h"
#include "clap/instance.h"
#include "dsp/denormals.h"
#include "dsp/factory.h"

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

// The parameter an effect's dense-automation run moves, and settings that make it work: the EQ
// with three bells moving the first one's gain; every other effect its first continuous
// parameter.
struct Automation {
  std::string_view name;
  std::vector<std::pair<std::string_view, double>> settings;
};

Automation automation_of(const plenvor::clap::Table& table) {
  if (table.plugin_id == "eq")
    return {"b1_gain",
            {{"b1_on", 1}, {"b1_gain", 4}, {"b2_on", 1}, {"b2_gain", -3}, {"b3_on", 1}, {"b3_gain", 2}}};
  for (const auto& d : table.defs)
    if (d.processor_index && d.kind == plenvor::clap::ParamKind::Continuous) return {d.name, {}};
  return {table.defs.front().name, {}};
}

enum class Mode { STATIC, DENSE, IDLE };

// One effect through the process callback in blocks of `block` frames. DENSE: its automated
// parameter gets a value every 16 frames, swinging between the 40 % and 60 % points of its range.
// IDLE: the input is silent, and the timing starts once the effect has fallen asleep (or after a
// minute of silence, for one that never does).
void BM_Effect(benchmark::State& state, uint32_t row, Mode mode, uint32_t block) {
  const bool dense = mode == Mode::DENSE;
  using namespace plenvor::clap;
  clap_host host{};
  host.clap_version = {1, 2, 10};
  host.name = "bench";
  host.version = "1";
  const Table& table = params::table(row);
  const Automation a = automation_of(table);
  const clap_plugin* p = Instance::create(row, descriptor(row), &host);
  p->init(p);
  Instance& inst = Instance::of(p);
  for (const auto& [name, value] : a.settings)
    if (auto i = table.index_by_name(name)) inst.shared->set_value(*i, table.clean(*i, value));
  p->activate(p, RATE, 1, block);
  p->start_processing(p);
  const uint32_t at = *table.index_by_name(a.name);
  const ParamDef& d = table.defs[at];

  std::vector<clap_event_param_value> events(block / 16);
  for (uint32_t k = 0; k < events.size(); ++k) {
    auto& e = events[k];
    e.header = {sizeof e, k * 16, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    e.param_id = d.id;
    e.note_id = -1;
    e.port_index = e.channel = e.key = -1;
  }
  struct Queue {
    std::vector<clap_event_param_value>* events;
    bool dense;
  } queue{&events, dense};
  clap_input_events in_events = {
      &queue,
      [](const clap_input_events* l) {
        auto* q = static_cast<const Queue*>(l->ctx);
        return q->dense ? static_cast<uint32_t>(q->events->size()) : 0u;
      },
      [](const clap_input_events* l, uint32_t i) -> const clap_event_header* {
        return &(*static_cast<const Queue*>(l->ctx)->events)[i].header;
      }};
  std::vector<float> in_l(block), in_r(block);
  if (mode != Mode::IDLE) {
    const auto l = noise(1), r = noise(2);
    for (uint32_t i = 0; i < block; ++i) in_l[i] = l[i % BLOCK], in_r[i] = r[i % BLOCK];
  }
  std::vector<float> out_l(block), out_r(block);
  float* ins[2] = {in_l.data(), in_r.data()};
  float* outs[2] = {out_l.data(), out_r.data()};
  clap_audio_buffer in_bus = {ins, nullptr, 2, 0, 0}, out_bus = {outs, nullptr, 2, 0, 0};
  clap_output_events sink = {nullptr,
                             [](const clap_output_events*, const clap_event_header*) { return true; }};
  clap_process record{};
  record.steady_time = -1;
  record.frames_count = block;
  record.audio_inputs = &in_bus;
  record.audio_inputs_count = 1;
  record.audio_outputs = &out_bus;
  record.audio_outputs_count = 1;
  record.in_events = &in_events;
  record.out_events = &sink;
  if (mode == Mode::IDLE) {
    const plenvor::clap::Rt& rt = *inst.runtime;
    for (uint64_t f = 0; f < uint64_t(RATE) * 60 && !rt.idle.asleep; f += block) p->process(p, &record);
  }
  uint64_t n = 0;
  for (auto _ : state) {
    if (dense)
      for (auto& e : events) {
        const double f = (n++ % 2) ? 0.6 : 0.4;
        e.value = d.min + f * (d.max - d.min);
      }
    p->process(p, &record);
    benchmark::DoNotOptimize(out_l.data());
  }
  state.counters["ns_per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations() * block),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (dense) state.SetLabel(std::string(a.name));
  if (mode == Mode::IDLE) state.SetLabel(inst.runtime->idle.asleep ? "asleep" : "awake");
  p->stop_processing(p);
  p->deactivate(p);
  p->destroy(p);
}

const bool effects_registered = [] {
  using namespace plenvor::clap;
  for (uint32_t row = 0; row < ROW_COUNT; ++row) {
    const Def& def = defs()[row];
    if (def.kind != KIND_AUDIO_EFFECT || !plenvor::dsp::create(def.id)) continue;
    const std::string id(def.id);
    for (const uint32_t block : {16u, 64u, 256u, 1024u})
      benchmark::RegisterBenchmark(("effect_static/" + id + "/" + std::to_string(block)).c_str(), BM_Effect, row,
                                   Mode::STATIC, block);
    benchmark::RegisterBenchmark(("effect_automated/" + id).c_str(), BM_Effect, row, Mode::DENSE, BLOCK);
    benchmark::RegisterBenchmark(("effect_idle/" + id).c_str(), BM_Effect, row, Mode::IDLE, BLOCK);
  }
  return true;
}();

}  // namespace

BENCHMARK(BM_GateBare);
BENCHMARK(BM_CopyHostInput);
BENCHMARK(BM_GateThroughTheBoundary);
BENCHMARK_MAIN();
