/*
 * Turns the registry's rows that carry a plug-in code into one constant table, built on the first
 * call and shared by every lookup. Row numbers are positions in that table, so find() and defs()
 * agree on them. Names and help texts are not copied in: info() looks the registry up again by id.
 */
#include "clap/desc.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace plenvor::clap {
namespace {

std::array<Def, ROW_COUNT> plugin_rows() {
  std::array<Def, ROW_COUNT> table{};
  size_t n = 0;
  for (const dsp::BuiltinInfo* row : dsp::builtin_rows()) {
    if (row->plugin.code.empty()) continue;
    const dsp::PluginFacts& p = row->plugin;
    // The instrument flag wins over notes_only; a row with neither is an audio effect.
    const uint8_t kind = row->instrument ? KIND_INSTRUMENT : p.notes_only ? KIND_NOTE_EFFECT : KIND_AUDIO_EFFECT;
    // A null traits pointer is replaced by NONE, so sidechain() can dereference it without a
    // check.
    table[n++] = Def{row->id, p.code, p.features, p.category, kind, row->traits ? row->traits : &traits::NONE};
  }
  return table;
}

// Built on first use (the registry's rows are constant; dsp::PLUGIN_ROWS counts those with a plug-in).
const std::array<Def, ROW_COUNT>& table() {
  static const std::array<Def, ROW_COUNT> rows = plugin_rows();
  return rows;
}

// Unlike std::isspace, this ignores the locale and accepts negative chars.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::span<const Def, ROW_COUNT> defs() { return table(); }

void fatal(const char* message) {
  std::fprintf(stderr, "plenvor: %s\n", message);
  std::abort();
}

std::string Def::clap_id() const { return std::string(CLAP_ID_PREFIX) + std::string(id); }

const dsp::BuiltinInfo& Def::info() const {
  const dsp::BuiltinInfo* row = dsp::builtin_info(id);
  if (!row) fatal("every plugin row names a built-in");
  return *row;
}

std::string first_sentence(std::string_view help) {
  // "Warm. Wide." gives "Warm."; a text without ". " is kept whole.
  size_t p = help.find(". ");
  std::string_view s = p == std::string_view::npos ? help : help.substr(0, p + 1);
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

std::string Def::description() const { return first_sentence(info().help); }

bool Def::sidechain() const { return kind == KIND_AUDIO_EFFECT && traits->sidechain; }

bool Def::sidechain_switch() const { return sidechain() && !traits->carrier; }

namespace desc {
std::optional<std::pair<uint32_t, const Def*>> find(std::string_view clap_id) {
  // The bare prefix is refused too, so the remainder is never empty.
  if (clap_id.size() <= CLAP_ID_PREFIX.size() || !clap_id.starts_with(CLAP_ID_PREFIX)) return std::nullopt;
  std::string_view rest = clap_id.substr(CLAP_ID_PREFIX.size());
  for (uint32_t i = 0; i < ROW_COUNT; ++i)
    if (table()[i].id == rest) return std::make_pair(i, &table()[i]);
  return std::nullopt;
}
}  // namespace desc

}  // namespace plenvor::clap
