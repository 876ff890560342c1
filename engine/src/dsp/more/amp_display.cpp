/*
 * Converts the amp's tone stack and optional cabinet into SectionSpec entries, keeping the signal
 * order that amp_filters() gives.
 */
#include "dsp/more/amp_display.h"

#include "dsp/more/amp.h"

namespace plenvor::dsp::more {

std::vector<SectionSpec> amp_sections(bool cab, float bass, float mid, float treble, float presence) {
  std::vector<SectionSpec> out;
  for (const AmpFilter& f : amp_filters(cab, bass, mid, treble, presence))
    out.push_back({f.kind, f.hz, f.q, f.db});
  return out;
}

}  // namespace plenvor::dsp::more
