// The vocoder panel's picture: the voice's band levels above a centre line, the shaped carrier's
// below it with five fading echoes, a frequency grid, the gate and consonant lamps, the header's
// note readouts and the grid of the twelve notes of the key. The levels are smoothed in the
// panel's memory; the tap is read without locking. [main-thread]
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tap.h"
#include "ui/context.h"

namespace plenvor::panels::keela {

inline constexpr size_t MAX_BANDS = 32;

// What the panel keeps between frames; reset on the first frame (when `source` differs).
struct KeelaMemory {
  std::string source;
  std::vector<float> scratch;  // storage reused by the ring reads
  std::array<float, MAX_BANDS> voice{};   // smoothed voice level per band, 0..1
  std::array<float, MAX_BANDS> shaped{};  // smoothed output level per band, 0..1
  float sung = 0;                         // last sung note
  float sung_hold = 0;                    // seconds it is still shown
};

// One frame's reading of the tap.
struct Meters {
  std::array<std::array<float, MAX_BANDS>, 5> echo{};  // rows 1..5 (80..400 ms old)
  std::optional<float> sung;                           // the sung note shown, if any
  float lowest = 0;                                    // lowest carrier note, 0 for none
  uint32_t classes = 0;                                // carrier pitch classes, bit 0 = C
  bool gate_open = false, consonant = false;
};

// Bands shown: the tap's count when it reports 8 or more, else the `bands` parameter (8..32).
size_t band_count(const dsp::FxTap* tap, double bands_param);

// Reads the tap into the memory's smoothed levels (dt in seconds, at most 0.1 counts) and answers
// the frame's lamps, echoes and notes. Without a tap the levels stay as they are.
Meters update(KeelaMemory& memory, const dsp::FxTap* tap, size_t bands, float dt);

// The note readouts right-aligned at `right` on the header line `y`, painted right to left.
void readouts(ui::Ui& ui, const Meters& m, bool sidechain, float right, float y);

// Where the display box's graph lies: x from gl to gr, y from gt to gb, the centre line at s.
struct Graph {
  float gl, gr, gt, gb, s, hu, hl;
};
Graph graph_of(const ImRect& box);

// The x of a frequency on the logarithmic axis from fl to fh (clamped slightly past both ends).
float freq_x(const Graph& g, double f, double fl, double fh);

// Frequencies of the grid lines shown between fl and fh.
std::vector<double> grid_lines(double fl, double fh);

// The top edge of a voice bar of level v (its bottom is the centre line less 1).
float voice_top(const Graph& g, float v);

struct DisplayInput {
  size_t bands = 8;
  double low_hz = 80, high_hz = 12000, formant = 0;
  bool sidechain = false;
};
// The display box's content (the box is filled and outlined by the panel).
void display(ui::Ui& ui, const ImRect& box, const KeelaMemory& memory, const Meters& m, const DisplayInput& in);

// The twelve notes from the key's tonic in a 3-column grid from x0 to `right`, below the box's top.
// `open` shows every note as in key (MIDI notes or the sidechain carrier).
void note_grid(ui::Ui& ui, const ImRect& box, float x0, float right, int key, int scale, bool open,
               bool sidechain, const Meters& m);

// The notes of a scale (index 0..12) from a key: bit p set for each pitch class in it.
uint32_t in_key(int key, int scale);

}  // namespace plenvor::panels::keela
