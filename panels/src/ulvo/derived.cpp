/*
 * Turns the plug-in's saved-state text into the preset name and user tables the panel shows, and
 * names wavetables from them. A fingerprint lets an unchanged text skip parsing. User names come
 * from the stored copy, so refresh_derived has to run before table_name can see a new state.
 */
#include "ulvo/derived.h"

#include <algorithm>

#include "dsp/ulvo/patch.h"
#include "dsp/ulvo/tables.h"
#include "hash/siphash.h"

namespace plenvor::panels::ulvo {

namespace {
constexpr uint64_t ABSENT_PRINT = 0x756C766F2D6E6F6Eull;  // "ulvo-non"
constexpr size_t FACTORY_TABLES = 160;
}  // namespace

uint64_t state_print(const std::optional<std::string>& text) {
  if (!text) return ABSENT_PRINT;
  hash::SipHasher13 h;
  h.write_u64(text->size());
  h.write(*text);
  return h.finish();
}

bool refresh_derived(Derived& d, const model::Plugin& snapshot) {
  const uint64_t print = state_print(snapshot.state);
  if (d.known && d.key == snapshot.id && d.print == print) return false;
  namespace patch = dsp::ulvo::patch;
  std::optional<std::string_view> text;
  if (snapshot.state) text = *snapshot.state;
  const patch::State state = patch::State::parse(text);
  d.preset = state.preset.value_or("Init");
  for (size_t i = 0; i < USER_SLOTS; ++i) d.user[i] = i < state.user.size() ? state.user[i] : std::nullopt;
  // The key and fingerprint are stored after the fields, so if deriving throws, the next call
  // tries again.
  d.key = snapshot.id;
  d.print = print;
  d.known = true;
  return true;
}

std::string table_name(const UlvoState& state, size_t index) {
  if (index < FACTORY_TABLES) {
    return dsp::ulvo::tables::names()[index];
  }
  // Index 161 is slot 1, named "User 2" when empty.
  const size_t slot = std::min(index - FACTORY_TABLES, USER_SLOTS - 1);
  if (const auto& t = state.derived.user[slot]) return t->name;
  return "User " + std::to_string(slot + 1);
}

}  // namespace plenvor::panels::ulvo
