// The body at full size: a top band of five columns over a lower band of envelopes, modulation
// and pattern.
#include <algorithm>

#include "kavra/full_layout.h"
#include "kavra/sections.h"

namespace plenvor::panels::kavra {

// The nested helper `next` cuts cards from left to right, moving x past each width plus an 8 point
// gap, so the order of its calls is the order on screen. Only the pattern card bypasses it.
FullLayout full_layout(const ImRect& b, bool seq_wide) {
  const float W = b.GetWidth(), H = b.GetHeight();
  // A body 700 high gives a top band of 392, or 308 when widened; at 500 high the minimum of 330
  // holds and leaves 162 below the gap.
  const float th = seq_wide ? std::max(0.44f * H, 300.0f) : std::max(0.56f * H, 330.0f);
  const float top = b.Min.y, bottom = top + th, yb = bottom + 8;
  const float wo = std::clamp(0.25f * W, 300.0f, 380.0f);
  // The filter takes what the other four columns and the four gaps (32) leave: at W = 1200, wo is
  // 300 and wf is 440. It reaches its floor of 240 at W = 1000.
  const float wf = std::max(W - 128 - wo - 150 - 150 - 32, 240.0f);
  FullLayout g;
  float x = b.Min.x;
  const auto next = [&](float w, float y0, float y1) {
    const ImRect r(x, y0, x + w, y1);
    x += w + 8;
    return r;
  };
  g.control = next(128, top, bottom);
  g.oscillators = next(wo, top, bottom);
  g.mixer = next(150, top, bottom);
  g.filter = next(wf, top, bottom);
  g.output = next(150, top, bottom);
  // Rewinds the cursor so the lower band starts at the left edge again.
  x = b.Min.x;
  if (seq_wide) {
    g.envelopes = next(std::max(0.3f * W, 320.0f), yb, b.Max.y);
  } else {
    g.envelopes = next(std::max(0.32f * W, 330.0f), yb, b.Max.y);
    g.modulation = next(std::max(0.27f * W, 300.0f), yb, b.Max.y);
  }
  g.pattern = ImRect(x, yb, b.Max.x, b.Max.y);
  return g;
}

void kavra_full(host::PanelHost& host, ui::Ui& ui, const ImRect& body, const model::Plugin& snapshot,
                KavraUi& state, const dsp::FxTap* tap, bool live) {
  const FullLayout g = full_layout(body, state.seq_wide);
  control_card(host, ui, g.control, snapshot);
  sf_oscillators(host, ui, g.oscillators, snapshot, tap, live);
  mixer_card(host, ui, g.mixer, snapshot);
  sf_filter(host, ui, g.filter, snapshot, state, tap, live, true);
  output_card(host, ui, g.output, snapshot, tap);
  sf_envelopes(host, ui, g.envelopes, snapshot, tap);
  // The layout leaves this rectangle empty in the widened form, so it must be tested before it is
  // read.
  if (g.modulation) modulation_card(host, ui, *g.modulation, snapshot, tap);
  sf_pattern(host, ui, g.pattern, snapshot, state, tap);
}

}  // namespace plenvor::panels::kavra
