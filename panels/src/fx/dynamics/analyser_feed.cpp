/*
 * Advances an analyser by one frame from a tap's ring, then paints its trace as a gradient fill
 * with the line on top.
 */
#include "fx/dynamics/analyser_feed.h"

#include <algorithm>
#include <vector>

#include "kit/shapes.h"

namespace plenvor::panels::fx::dynamics {

void spectrum(ui::Ui& ui, kit::Analyzer& analyzer, const dsp::TapRing& ring, float sample_rate,
              const kit::FreqAxis& axis, const ImRect& rect, size_t bins, float tilt, const SpectrumLook& look,
              float base_y) {
  // A frame that took 0.5 s after a stall still advances the analyser by just 0.1 s.
  const float dt = std::min(ImGui::GetIO().DeltaTime, 0.1f);
  analyzer.update(ring, axis, bins, sample_rate, dt, tilt);
  if (analyzer.silent()) return;
  const std::vector<ImVec2> pts = analyzer.points(rect, -84, -6);
  kit::fill_grad(ui.painter, pts, look.fill_top, look.fill_base, base_y);
  kit::stroke(ui.painter, pts.data(), static_cast<int>(pts.size()), theme::to_im(look.line), 0, look.line_width);
}

}  // namespace plenvor::panels::fx::dynamics
