// The eight-line feedback delay network of the reverb's plate, hall, room, chamber and space
// algorithms, worked out a run of frames at a time. Every delay in the network is longer than a
// run, so within a run no line reads what the same run writes: each stage reads the whole run,
// computes it and writes it back, and the only frame-by-frame recursions left are the damping
// filters (eight side by side), the phasors and the low cut (four frames a step). The eight lines
// share one eight-lane vector, and the feedback and the diffusers take eight frames at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dsp/biquad.h"
#include "dsp/biquad_run.h"
#include "dsp/space/reverb_table.h"

namespace plenvor::dsp::space {

inline constexpr size_t NETWORK_LINES = 8;
// Frames per run at most; each guarded line keeps this many samples and one more past its end.
inline constexpr size_t NETWORK_RUN = 64;

// Equal delay lines side by side in one allocation, each followed by a copy of its first
// NETWORK_RUN + 1 samples, so that a run of reads starting anywhere in a line never wraps.
struct GuardedLines {
  std::vector<float> data;
  size_t n = 0;       // samples in each line
  size_t stride = 0;  // n plus the guard

  void allocate(size_t count, size_t samples);
  void clear();
  float* line(size_t j) { return data.data() + j * stride; }
  const float* line(size_t j) const { return data.data() + j * stride; }
  // Writes `frames` values from position `at` (at + frames <= n), keeping the guard in step.
  void write(size_t j, size_t at, const float* values, size_t frames);
};

// What the per-line quantities glide to: lengths in samples, feedback gains, damping coefficients.
struct LineTargets {
  float length[NETWORK_LINES] = {}, gain[NETWORK_LINES] = {}, coef[NETWORK_LINES] = {};
};

// The targets last worked out, and what from (an algorithm's row, size, decay time, damping, rate).
struct TargetsCache {
  LineTargets targets;
  const AlgoRow* row = nullptr;
  float size = 0.0f, decay_s = 0.0f, damping = 0.0f, rate = 0.0f;
};

// The network's state: its lines, the damping filters, the gliding per-line quantities and the
// modulation phasors.
struct Network {
  GuardedLines tails, allpasses, diffusers;  // diffusers: the left chain 0-3, the right chain 4-7
  float damp_states[NETWORK_LINES] = {};
  float lengths[NETWORK_LINES] = {}, gains[NETWORK_LINES] = {}, damp_coefs[NETWORK_LINES] = {};
  float phasor_cos[NETWORK_LINES] = {}, phasor_sin[NETWORK_LINES] = {};
  size_t at = 0;           // the write position of the tails and the line all-passes
  size_t diffuser_at = 0;  // the diffusers', whose lines are only as long as their longest delay
  uint32_t renormalise = 0;
  bool gliding = false;  // the per-line quantities still move toward their targets
  TargetsCache cache;
};

// What the block start works out for the runs.
struct NetworkBlock {
  const AlgoRow* row = nullptr;
  bool space = false;  // lines with an all-pass inside
  float rate = 48000.0f;
  float rot_c = 1.0f, rot_s = 0.0f;  // the phasors' rotation per frame
  LineTargets targets;
  float length_coef = 0.0f, base_coef = 0.0f;  // the glides' coefficients per frame
  BiquadRun* low_cut = nullptr;  // the two low-cut sections, run four frames at a time
};

// The frame-by-frame values of one run's smoothed controls.
struct NetworkControls {
  const float* predelay;  // samples
  const float* size;      // as set, before the clamp
  const float* depth;     // modulation depth, 0 to 1
  const float* early;
  const float* width;
};

// The pre-delay lines the network shares with the classic algorithm, and their write position.
struct PredelayLines {
  float* line[2];
  size_t n;
  size_t at;
};

// Allocates every line for the rate (zeroed), with the phasors at their start.
void prepare_network(Network& net, float sample_rate);
void clear_network(Network& net);
void start_phasors(Network& net);

// The per-line targets of an algorithm's row at a size (as set), decay time and damping (space:
// the row of algorithm 5); worked out again only when one of them changes.
const LineTargets& line_targets(Network& net, const AlgoRow& row, float size, float decay_s, float damping,
                                float rate);
// Takes the targets at once, or glides toward them from the next frame on.
void take_targets(Network& net, const LineTargets& targets);
void glide_to(Network& net, const LineTargets& targets);

// The longest run (1 to NETWORK_RUN frames) whose reads all lie before the run: shorter than every
// delay the lines may take while the per-line quantities glide, the size stays at or above `size`
// (as set) and the modulation depth's magnitude at or below `depth`.
size_t longest_run(const Network& net, const NetworkBlock& b, float size, float depth);

// Runs the network over `frames` frames (at most longest_run, and neither the lines nor the
// pre-delay wrap within the run): writes the inputs into the pre-delay lines and the network's
// output, after the block's low cut (whose state it carries on) and the width, into out_l and out_r.
void run_network(Network& net, const NetworkBlock& b, const PredelayLines& pre, const float* in_l,
                 const float* in_r, const NetworkControls& c, size_t frames, float* out_l, float* out_r);

}  // namespace plenvor::dsp::space
