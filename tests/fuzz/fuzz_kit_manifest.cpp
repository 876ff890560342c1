// Coverage-guided fuzzing of the kit manifest reader and the assignment reader: whatever the text,
// a manifest that reads is put into canonical form that holds its invariants, writes to a text that
// reads back equal, and assignments applied to it leave it canonical.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dsp/tonnell/kit/loading.h"
#include "dsp/tonnell/kit/manifest.h"
#include "json/parse.h"

namespace kit = plenvor::dsp::tonnell::kit;

namespace {

void check_canonical(const kit::Manifest& m) {
  for (size_t i = 0; i < m.pads.size(); ++i) {
    const kit::PadDef& p = m.pads[i];
    if (p.note > 127 || p.name.empty() || (i > 0 && m.pads[i - 1].note >= p.note)) std::abort();
    for (size_t l = 0; l < p.layers.size(); ++l) {
      const auto [lo, hi] = p.layers[l].vel;
      if (lo < 1 || hi > 127 || lo > hi || p.layers[l].rr.empty()) std::abort();
      if (l > 0 && p.layers[l - 1].vel.first > lo) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<kit::Assign> assigns;
  if (auto doc = plenvor::json::parse_document(text)) {
    if (auto list = kit::read_assigns(doc->node())) assigns = std::move(*list);
  }
  auto parsed = kit::parse_manifest(text);
  if (!parsed) return 0;
  kit::Manifest m = std::move(*parsed);
  m.normalise();
  check_canonical(m);
  auto back = kit::parse_manifest(kit::write_manifest(m));
  if (!back) std::abort();
  if (!(*back == m)) std::abort();
  check_canonical(kit::effective(m, assigns));
  return 0;
}
