// Reading saved states: the record decoder on a gate's own state and on 8 MiB states made of many
// small values the gate does not use (a long array under an unknown key, many unknown names).
#include <benchmark/benchmark.h>

#include <string>

#include "clap/saved_state.h"

namespace {

using plenvor::clap::Saved;

const std::string HEAD = R"({"format":"plenvor-plugin","version":1,"plugin":"com.plenvor.gate",)";
constexpr size_t SIZE = 8 << 20;

std::string gate_state() {
  return HEAD + R"("engine":"1.0.0","params":{"attack_ms":1.0,"hold_ms":60.0,"range_db":-40.0,)"
                R"("release_ms":120.0,"sc_external":0.0,"threshold_db":-45.0},"state":null})";
}

std::string long_array() {
  std::string s = HEAD + R"("params":{},"junk":[)";
  while (s.size() < SIZE) s += "0,";
  return s + "0]}";
}

std::string many_names() {
  std::string s = HEAD + R"("params":{)";
  for (size_t n = 0; s.size() < SIZE; ++n) s += "\"n" + std::to_string(n) + "\":1.5,";
  return s + R"("threshold_db":-30}})";
}

bool wanted(std::string_view name) { return name == "threshold_db" || name == "hold_ms"; }

void decode(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto saved = Saved::decode(text, wanted);
    benchmark::DoNotOptimize(saved);
    if (!saved) state.SkipWithError(saved.error().message.c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_DecodeGateState(benchmark::State& state) { decode(state, gate_state()); }
void BM_DecodeLongUnknownArray(benchmark::State& state) { decode(state, long_array()); }
void BM_DecodeManyUnknownNames(benchmark::State& state) { decode(state, many_names()); }

BENCHMARK(BM_DecodeGateState);
BENCHMARK(BM_DecodeLongUnknownArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeManyUnknownNames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
