// Coverage-guided fuzzing of the instrument manifest reader and the player's state record: whatever
// the text, a manifest that reads is tidied into the order its invariants state, its problems are
// listed without a fault, and a state record encodes to a text that parses back equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "dsp/sampled/manifest.h"
#include "text/utf8.h"

namespace sampled = plenvor::dsp::sampled;

namespace {

void check_tidy(const sampled::Manifest& m) {
  for (const sampled::Articulation& a : m.articulations)
    for (size_t z = 0; z < a.zones.size(); ++z) {
      const sampled::Zone& zone = a.zones[z];
      if (zone.layers.empty() || (z > 0 && a.zones[z - 1].root > zone.root)) std::abort();
      for (size_t l = 0; l < zone.layers.size(); ++l) {
        if (zone.layers[l].rr.empty()) std::abort();
        if (l > 0 && zone.layers[l - 1].vel.first > zone.layers[l].vel.first) std::abort();
      }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const sampled::State state = sampled::State::parse(text);
  auto valid = [](const std::optional<std::string>& t) { return !t || plenvor::text::valid_utf8(*t); };
  if (const auto encoded = sampled::State::encode(state);
      encoded && valid(state.instrument) && valid(state.id) && valid(state.articulation)) {
    if (!(sampled::State::parse(*encoded) == state)) std::abort();
  }
  auto parsed = sampled::parse_manifest(text);
  if (!parsed) return 0;
  sampled::Manifest m = std::move(*parsed);
  sampled::Manifest::normalise(m);
  check_tidy(m);
  (void)sampled::Manifest::problems(m);
  return 0;
}
