/*
 * Reads the rack's switches and positions from the host on each call, so only the table of mix
 * rows is kept.
 */
#include "ulvo/views/rack_units.h"

#include <string>

#include "dsp/ulvo/patch.h"
#include "dsp/ulvo/vocabulary.h"
#include "ulvo/views/bound.h"

namespace plenvor::panels::ulvo {

bool unit_on(host::PanelHost& host, size_t unit) { return host.model(bound::ref(on_row(unit))) > 0.5; }

Order chain_order(host::PanelHost& host) {
  return dsp::ulvo::fx::fx_order_by([&](size_t unit) { return host.model(bound::ref(pos_row(unit))); });
}

// The names are looked up once, on the first call; a unit of 17 or more gives none instead of
// reading past the table.
std::optional<size_t> mix_row(size_t unit) {
  static const std::array<std::optional<size_t>, UNITS> rows = [] {
    std::array<std::optional<size_t>, UNITS> out;
    for (size_t u = 0; u < UNITS; ++u)
      out[u] = dsp::ulvo::index("fx_" + std::string(dsp::ulvo::patch::UNIT_NAMES[u]) + "_mix");
    return out;
  }();
  return unit < UNITS ? rows[unit] : std::nullopt;
}

}  // namespace plenvor::panels::ulvo
