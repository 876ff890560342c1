// The pad editor's sample view: the waveform of the selected hit, cut to what the envelope lets
// through and shaped by it, with the start marker (dragged to set start_ms) and a time ruler; and
// under it the strip of velocity layers and their hits, where a hit is picked and heard and the
// pad switched between cycling its hits and always playing one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tonnell/kit/loading.h"
#include "host/panel_host.h"
#include "tonnell/panel_state.h"
#include "ui/context.h"

namespace plenvor::panels::tonnell {

// What the view shows of a hit `duration` seconds long with n overview pairs, by the pad's values.
struct SampleSpan {
  double ratio = 1;   // playback speed
  double start = 0;   // s of sample
  double attack = 0, hold = 0;
  std::optional<double> decay;  // s of playback; none: no decay
  double end = 0;     // s of sample
  size_t count = 0;   // overview pairs shown
  double shown = 0;   // s of sample shown
  double startfrac = 0;
};
SampleSpan sample_span(const state::PadValues& v, double duration, size_t n);
// The envelope's level at position f (0..1) of the shown span.
double envelope_at(const SampleSpan& s, double f);
// How long the pad sounds, as the caption writes it.
std::string sounding_text(const SampleSpan& s);
// The ruler's step for a shown span, and a tick's label at that step.
double ruler_step(double shown);
std::string tick_label(double tick, double step);

// The hit the view shows: the selection when it fits the pad, else the last layer's first hit.
std::pair<size_t, size_t> shown_hit(const std::optional<std::pair<size_t, size_t>>& selection,
                                    const dsp::tonnell::kit::PadDef& pad);
// The loaded round robin of that hit, when the kit has it.
const dsp::tonnell::kit::Rr* loaded_hit(const dsp::tonnell::kit::Kit* kit, uint8_t note, size_t layer, size_t hit);

struct SampleView {
  ImRect box, strip;
  std::string_view track;
  const dsp::tonnell::kit::PadDef& pad;
  const dsp::tonnell::kit::Kit* kit;
  const state::PadValues& values;
  double now;
};
void tn_sample_view(host::PanelHost& host, ui::Ui& ui, TonnellState& st, const SampleView& view);

}  // namespace plenvor::panels::tonnell
