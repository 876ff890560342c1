// What one parameter change costs each processor, the way the plug-in boundary makes it: the map
// entry is overwritten, the processor is offered the value through set_param_real, and when it
// declines, set_params gets the whole map. Every parameter of each processor in turn, moved
// between the 40 % and 60 % points of its range.
//
// The benchmark's time is the mean over all of a processor's parameters. The counters add the
// median over its parameters ("median_ns") and the dearest parameter ("worst_ns", named in the
// label), each parameter timed as the median of repeated runs of 16 changes.
//
// The EQ runs with all 24 bands on (bells at spread frequencies), the case where a whole-map
// reading costs most.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/processor_bench.h"
#include "dsp/factory.h"
#include "dsp/params.h"
#include "dsp/registry.h"

namespace {

using plenvor::dsp::ParamMap;
constexpr float SR = 48000.0f;

ParamMap starting_map(std::string_view id) {
  ParamMap map = plenvor::dsp::default_params(id);
  if (id == "eq")
    for (int b = 1; b <= 24; ++b) {
      const std::string band = "b" + std::to_string(b) + "_";
      map[band + "on"] = 1;
      map[band + "freq"] = 40.0 * std::pow(2.0, (b - 1) * 0.4);
      map[band + "gain"] = b % 2 ? 4.0 : -3.0;
    }
  return map;
}

struct Subject {
  plenvor::dsp::ProcessorBox processor;
  ParamMap map;
  std::vector<double*> slots;  // map entry of each list position
  std::vector<double> low, high;
  bool flip = false;

  explicit Subject(const plenvor::dsp::BuiltinInfo& row)
      : processor(plenvor::dsp::create(row.id)), map(starting_map(row.id)) {
    processor->prepare(SR, 1024);
    processor->set_params(map);
    // A few blocks of material first, so that the processor runs as it would in a host.
    auto in = plenvor::bench::material(1, SR);
    std::vector<float> l(256), r(256);
    plenvor::dsp::ProcessCtx ctx;
    ctx.sample_rate = SR;
    for (size_t at = 0; at + 256 <= in.size() && at < 8 * 256; at += 256) {
      std::copy_n(in.begin() + long(at), 256, l.begin());
      std::copy_n(in.begin() + long(at), 256, r.begin());
      processor->process(l, r, ctx);
    }
    for (const auto& spec : row.params) {
      slots.push_back(&map[std::string(spec.name)]);
      low.push_back(spec.min + 0.4 * (spec.max - spec.min));
      high.push_back(spec.min + 0.6 * (spec.max - spec.min));
    }
  }

  void change(size_t k) {
    const double v = flip ? high[k] : low[k];
    *slots[k] = v;
    if (!processor->set_param_real(static_cast<uint32_t>(k), v)) processor->set_params(map);
  }
};

// Median of 15 runs of 16 changes of parameter k, in ns per change.
double time_parameter(Subject& s, size_t k) {
  using clock = std::chrono::steady_clock;
  double runs[15];
  for (double& run : runs) {
    const auto t0 = clock::now();
    for (int i = 0; i < 16; ++i) {
      s.flip = !s.flip;
      s.change(k);
    }
    run = std::chrono::duration<double, std::nano>(clock::now() - t0).count() / 16.0;
  }
  std::nth_element(runs, runs + 7, runs + 15);
  return runs[7];
}

void one_change(benchmark::State& state, const plenvor::dsp::BuiltinInfo* row) {
  Subject s(*row);
  const size_t count = row->params.size();
  std::vector<double> each(count);
  for (size_t k = 0; k < count; ++k) each[k] = time_parameter(s, k);
  const size_t worst = size_t(std::max_element(each.begin(), each.end()) - each.begin());
  const double worst_ns = each[worst];
  std::nth_element(each.begin(), each.begin() + long(count / 2), each.end());
  size_t k = 0;
  for (auto _ : state) {
    s.flip = k == 0 ? !s.flip : s.flip;
    s.change(k);
    k = k + 1 == count ? 0 : k + 1;
  }
  state.counters["median_ns"] = each[count / 2];
  state.counters["worst_ns"] = worst_ns;
  state.SetLabel(std::string(row->params[worst].name));
}

const bool registered = [] {
  for (const plenvor::dsp::BuiltinInfo* row : plenvor::dsp::builtin_rows())
    if (!row->params.empty() && plenvor::dsp::create(row->id))
      benchmark::RegisterBenchmark(("param_change/" + std::string(row->id)).c_str(), one_change, row);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
