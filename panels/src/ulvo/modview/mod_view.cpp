/*
 * Divides the view among the envelope card, the LFO card, the matrix and, when there is height for
 * it, a strip of source chips. The strip's height is settled first, and the cards share what is
 * left above it.
 */
#include <algorithm>
#include <cmath>

#include "ulvo/style/paint.h"
#include "ulvo/views.h"

namespace plenvor::panels::ulvo {

namespace {

// Envelopes, LFOs, macros, then the performance and random sources.
constexpr uint32_t STRIP_ORDER[] = {1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 17, 18, 9, 10, 11, 12, 13, 14, 19, 20, 21, 22};

// The same arguments with another rectangle; host and state stay shared.
ViewArgs in(const ViewArgs& v, const ImRect& r) { return ViewArgs{v.host, v.ui, v.state, r, v.track, v.snapshot, v.live}; }

}  // namespace

void mod_view(const ViewArgs& v) {
  const float x0 = v.rect.Min.x, y0 = v.rect.Min.y, x1 = v.rect.Max.x, y1 = v.rect.Max.y;
  const float bw = x1 - x0, bh = y1 - y0;
  // Without a strip, -10 cancels the gap in U, so the cards reach y1.
  float strip = -10;
  if (bh > 620) {
    const float cols = std::max(1.0f, std::floor((bw - 20 + 5) / 75));
    // 22 is the length of STRIP_ORDER. A width of 1000 gives 13 columns, so 2 rows and a height of
    // 94.
    strip = std::ceil(22 / cols) * 29 + 36;
  }
  const float U = y1 - strip - 10;
  if (bw >= 900) {
    const float col = x0 + (bw - 10) * 0.54f;
    const float env_bottom = y0 + std::trunc((U - y0 - 10) * 0.5f);
    ulvo_env_card(in(v, ImRect(x0, y0, col, env_bottom)));
    ulvo_lfo_card(in(v, ImRect(x0, env_bottom + 10, col, U)));
    ulvo_matrix(in(v, ImRect(col + 10, y0, x1, U)));
  } else {
    const float mid = x0 + (bw - 10) * 0.5f, bottom = y0 + (U - y0 - 10) * 0.62f;
    ulvo_env_card(in(v, ImRect(x0, y0, mid, bottom)));
    ulvo_lfo_card(in(v, ImRect(mid + 10, y0, x1, bottom)));
    ulvo_matrix(in(v, ImRect(x0, bottom + 10, x1, U)));
  }
  if (strip > 0) {
    ImRect inner = style::section(v.ui.cx, v.ui.painter, ImRect(x0, y1 - strip, x1, y1),
                                  "SOURCES  \u00B7  LIVE  \u00B7  DRAG ONE ONTO A KNOB IN THE SYNTH VIEW, OR PICK IT IN A ROW",
                                  "", style::LFO);
    inner.Min.y -= 2;
    ulvo_sources(in(v, inner), STRIP_ORDER);
  }
}

}  // namespace plenvor::panels::ulvo
