// A project's tempo and metre as segments, converting between seconds and beats. Beats are
// quarter notes from the start of the project; beat 0 is second 0.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace plenvor::tempo {

struct TempoPoint {
  double beat = 0.0;
  double bpm = 120.0;
  bool ramp = false;  // the tempo moves linearly with the beat from here to the next point
};

struct SigPoint {
  uint32_t numerator = 4;
  uint32_t denominator = 4;
  uint32_t bar = 0;  // counted from 0; the bar at which the signature takes effect
};

struct Metre {
  uint32_t numerator = 4;
  uint32_t denominator = 4;
};

// One tempo segment: from its start the tempo goes linearly (in beats) from start to end bpm.
struct Seg {
  double start_beat = 0.0;
  double start_sec = 0.0;
  double start_bpm = 120.0;
  double end_bpm = 120.0;
  double length = 0.0;  // in beats; infinite for the last segment
};

struct MetreSeg {
  uint64_t bar = 0;
  double beat = 0.0;  // where the bar starts
  uint32_t numerator = 4;
  uint32_t denominator = 4;
};

struct MeterBounds {
  double start = 0.0;          // first beat of the metre segment
  std::optional<double> next;  // first beat of the following one, if any
};

struct Tick {
  uint8_t kind = 0;  // 0 bar, 1 beat, 2 subdivision
  double sec = 0.0;
};

// Built once off the audio thread; queries never allocate and may run on any thread. Unusable
// input is cleaned, never refused: non-finite tempos become 120, others are held to 20..999 BPM;
// a metre's 0 becomes 1 and anything above 64 becomes 64.
struct TempoMap {
  TempoMap(Metre metre, std::span<const TempoPoint> tempos, std::span<const SigPoint> signatures,
           double default_bpm);

  double beat_to_sec(double beat) const;
  double sec_to_beat(double sec) const;
  double bpm_at_sec(double sec) const;
  MeterBounds meter_bounds(double beat) const;
  // The first metronome tick at or after `sec`, with `subdivisions` ticks per beat of the metre.
  Tick next_tick(double sec, uint32_t subdivisions) const;

  std::span<const Seg> segs() const { return segs_; }
  std::span<const MetreSeg> metres() const { return metres_; }

 private:
  std::vector<Seg> segs_;         // never empty, the first at second 0
  std::vector<MetreSeg> metres_;  // never empty, the first at bar 0, beat 0
};

}  // namespace plenvor::tempo
