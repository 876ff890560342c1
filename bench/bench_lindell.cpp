// The chord library and suggestions, on the main thread: parsing both built-in texts (what the
// first use of the library costs), one next-chord suggestion for the panel and the chord table;
// on the audio thread: the voicing search and the processor's blocks.
#include <benchmark/benchmark.h>

#include <vector>

#include "lindell/library.h"
#include "dsp/lindell/mod.h"
#include "dsp/handover.h"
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

// Every chord slot pressed by the editor's cues.
void press_every_slot(proc::Lindell& p) {
  for (uint8_t slot = 0; slot < 24; ++slot) {
    proc::Cue c;
    c.tag = proc::Cue::SLOT;
    c.slot = slot;
    c.velocity = 100;
    c.on = true;
    p.link()->send(c);
  }
}

// process_midi per 256-frame block with the chord arpeggio (mode 5) at its fastest rate over
// every slot held at once by cues (up to 64 notes a tick, each with its scheduled note-off).
void BM_ProcessMidiRepeatArp(benchmark::State& state) {
  proc::Lindell p;
  p.prepare(48000, 256);
  p.set_params({{"arp", 5}, {"arp_rate", 0.0625}, {"voices", 6}, {"voicing", 3}});
  press_every_slot(p);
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

// The busiest block the processor meets: a tick of the chord arpeggio (mode 5 at 1/64 and 240
// BPM) over 24 held chords while the schedule is filled to its limit by the strummed, humanized
// note-ons (250 ms apart) of 84 chords struck just before the arpeggio was switched on. Set up
// afresh, untimed, for each block; the counters show the events of the timed block and the
// notes still scheduled when it starts (some humanized ones have come due by then).
void BM_ProcessMidiTickOverFullSchedule(benchmark::State& state) {
  proc::Lindell p;
  p.prepare(48000, 256);
  const dsp::ParamMap strummed = {{"strum_ms", 250}, {"humanize_ms", 30}, {"voices", 6}, {"bass", 2}, {"voicing", 3}};
  dsp::ParamMap higher = strummed, pads = strummed, arp = strummed;
  higher["base_note"] = 96;
  pads["layout"] = 1;
  arp.insert({{"arp", 5}, {"arp_rate", 0.0625}, {"arp_gate", 1}, {"base_note", 72}});
  auto install = [&](const dsp::ParamMap& params) {
    auto box = dsp::hand_over(std::make_unique<Built>(build(params, state_of(default_state()))));
    p.install_prebuilt(*box);
  };
  auto presses = [](uint8_t from, uint8_t count) {
    std::vector<dsp::MidiEvent> list;
    for (uint8_t k = from; k < from + count; ++k) list.push_back({0, {0x90, k, 100}, 3});
    return list;
  };
  const auto low = presses(48, 24), high = presses(96, 24), pad_keys = presses(36, 12), arp_keys = presses(72, 24);
  std::vector<dsp::MidiEvent> storage(1024);
  dsp::ProcessCtx ctx;
  ctx.bpm = 240;
  ctx.playing = true;
  auto block = [&](std::span<const dsp::MidiEvent> in) {
    dsp::MidiOut out(storage);
    p.process_midi(256, ctx, in, 0, out);
    ctx.position += 256;
    return out.size();
  };
  size_t notes = 0, scheduled = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p.reset();
    ctx.position = 1024;  // grid lines every 750 frames: 1500 (arpeggio still off), then 2250
    install(strummed);
    press_every_slot(p);
    block(low);
    install(higher);
    block(high);
    install(pads);
    block(pad_keys);
    install(arp);
    block(arp_keys);
    scheduled = p.scheduled();
    state.ResumeTiming();  // frames 2048 to 2303: the first tick, on the grid line at 2250
    notes = block({});
  }
  state.counters["notes"] = double(notes);
  state.counters["scheduled"] = double(scheduled);
}

BENCHMARK(BM_ParseBothLibraryTexts)->Unit(benchmark::kMillisecond);
// 0: the jazz set (10 progressions of its genre), 1: the pop set (11).
BENCHMARK(BM_SuggestNextChord)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// 0 close, 2 spread, 6 quartal.
BENCHMARK(BM_VoiceWorstCase)->Arg(0)->Arg(2)->Arg(6)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_BuildTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessMidiRepeatArp)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ProcessMidiTickOverFullSchedule)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
