// The chord library and suggestions, on the main thread: parsing both built-in texts (what the
// first use of the library costs), one next-chord suggestion for the panel and the chord table;
// on the audio thread: the voicing search and the processor's blocks.
#include <benchmark/benchmark.h>

#include <vector>

#include "lindell/library.h"
#include "dsp/lindell/mod.h"
#include "dsp/lindell/proc.h"
#include "lindell/suggest.h"

namespace {

using namespace plenvor;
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

// The voicing search's worst case on the audio thread: 6 voices from an 8-tone chord, leading on
// from 12 previous notes (every candidate scored against all of them).
void BM_VoiceWorstCase(benchmark::State& state) {
  const voicing::Chord chord = theory::ChordSym::parse("C13#11b9")->rt();
  voicing::VoiceCfg cfg;
  cfg.voices = 6;
  cfg.style = uint8_t(state.range(0));
  cfg.top = 9;
  voicing::Notes previous;
  previous.count = 12;
  for (uint8_t i = 0; i < 12; ++i) previous.notes[i] = uint8_t(40 + 3 * i);
  for (auto _ : state) {
    auto v = voicing::voice(chord, cfg, previous);
    benchmark::DoNotOptimize(v);
  }
}

// The chord table built on the main thread from the parameters and the state.
void BM_BuildTable(benchmark::State& state) {
  const State s = state_of(default_state());
  for (auto _ : state) {
    auto built = build({}, s);
    benchmark::DoNotOptimize(built);
  }
}

// process_midi per 256-frame block with the chord arpeggio (mode 5) at its fastest rate over
// every slot held at once by cues (up to 64 notes a tick, each with its scheduled note-off).
void BM_ProcessMidiRepeatArp(benchmark::State& state) {
  proc::Lindell p;
  p.prepare(48000, 256);
  p.set_params({{"arp", 5}, {"arp_rate", 0.0625}, {"voices", 6}, {"voicing", 3}});
  for (uint8_t slot = 0; slot < 24; ++slot) {
    proc::Cue c;
    c.tag = proc::Cue::SLOT;
    c.slot = slot;
    c.velocity = 100;
    c.on = true;
    p.link()->send(c);
  }
  std::vector<dsp::MidiEvent> storage(1024);
  dsp::ProcessCtx ctx;
  ctx.bpm = 240;
  ctx.playing = true;
  for (auto _ : state) {
    dsp::MidiOut out(storage);
    p.process_midi(256, ctx, {}, 0, out);
    ctx.position += 256;
    benchmark::DoNotOptimize(out.size());
  }
}

BENCHMARK(BM_ParseBothLibraryTexts)->Unit(benchmark::kMillisecond);
// 0: the jazz set (10 progressions of its genre), 1: the pop set (11).
BENCHMARK(BM_SuggestNextChord)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// 0 close, 2 spread, 6 quartal.
BENCHMARK(BM_VoiceWorstCase)->Arg(0)->Arg(2)->Arg(6)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_BuildTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessMidiRepeatArp)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
