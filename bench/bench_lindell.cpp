// The chord library and suggestions, on the main thread: parsing both built-in texts (what the
// first use of the library costs) and one next-chord suggestion for the panel.
#include <benchmark/benchmark.h>

#include "lindell/library.h"
#include "lindell/suggest.h"

namespace {

using namespace plenvor::lindell;

void BM_ParseBothLibraryTexts(benchmark::State& state) {
  for (auto _ : state) {
    auto sets = library::parse_sets(library::SETS_TEXT);
    auto progressions = library::parse_progressions(library::PROGRESSIONS_TEXT);
    benchmark::DoNotOptimize(sets);
    benchmark::DoNotOptimize(progressions);
    if (!sets || !progressions) state.SkipWithError("a built-in text does not parse");
  }
}

void BM_SuggestNextChord(benchmark::State& state) {
  const library::SetDef& set = *library::find_set(state.range(0) ? "pop" : "jazz");
  const theory::Key key = *theory::Key::parse("C major");
  const theory::ChordSym last = *theory::ChordSym::parse("G7");
  for (auto _ : state) {
    auto best = suggest::suggest(set, key, last, 3);
    benchmark::DoNotOptimize(best);
  }
}

BENCHMARK(BM_ParseBothLibraryTexts)->Unit(benchmark::kMillisecond);
// 0: the jazz set (10 progressions of its genre), 1: the pop set (11).
BENCHMARK(BM_SuggestNextChord)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
