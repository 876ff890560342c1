/*
 * Checks the argument keys of a command against a fixed table and words the refusal when one does
 * not belong. refused_key finds the row for the command and plugin kind, lets through the keys
 * that row allows, and hands the first other key to refusal, which says where it should go or
 * suggests similar names. command_names and unknown_command read the same table to answer a
 * command name that does not exist. Only top-level key names are looked at, not their values.
 */
#include "commands/argument_keys.h"

#include <algorithm>

#include "dsp/registry.h"
#include "text/nearest.h"

namespace plenvor::commands {
namespace {

// Every command takes the editor's marks: the track it works for, the gesture an edit belongs to
// and the view it aims at.
constexpr std::string_view COMMON[] = {"track", "gesture", "target", "plugin"};
// The keys of a modulation route, which belong inside "mods".
constexpr std::string_view ROUTE_KEYS[] = {"from", "to",  "amount",      "via", "wheel", "source",
                                           "src",  "dst", "destination", "amt", "depth"};

// These lists hold the top-level keys a command takes beyond the COMMON ones. A key absent from
// its command's list is refused unless COMMON or the row's leading parameters cover it, so a
// command that gains an argument needs it added here as well.
constexpr std::string_view MIX[] = {"mix", "raw", "bus"};
constexpr std::string_view KITS[] = {"online", "query", "category"};
constexpr std::string_view PAD_SET[] = {"pad", "pads", "set", "reset"};
constexpr std::string_view MIC_SET[] = {"mic", "level_db", "pan", "mute"};
constexpr std::string_view KIT_LOAD[] = {"kit", "keep_shaping"};
constexpr std::string_view KIT_SAVE[] = {"name", "category"};
constexpr std::string_view PACK_INSTALL[] = {"id", "wait"};
constexpr std::string_view SAMPLE_ASSIGN[] = {"pad", "file", "mode", "layer", "vel", "mic", "name", "remove"};
constexpr std::string_view RIGS[] = {"instrument"};
constexpr std::string_view NAME[] = {"name"};
constexpr std::string_view RIG_LOAD[] = {"file", "instrument", "cab", "rig", "starting"};
constexpr std::string_view RESET[] = {"reset"};
// "target" already passes through COMMON. Listing it again makes it show up in the messages,
// because refusal names the row's own keys and leaves COMMON out; here it is the one key the
// message can offer.
constexpr std::string_view AB[] = {"target"};
constexpr std::string_view CHOP[] = {"source", "start", "end", "how", "grid", "bpm", "slices"};
constexpr std::string_view CHOP_SLICE[] = {"slice",   "gain_db", "tune",   "start_ms", "end_ms",
                                           "reverse", "name",    "select", "remove",   "target"};
constexpr std::string_view OVERVIEW[] = {"source", "columns"};
// "params" and "mods" are accepted as whole values; the names inside them are not checked here.
constexpr std::string_view SYNTH_PATCH[] = {"preset",       "category", "init",    "params",
                                            "mods_replace", "mods",     "fx_order"};
constexpr std::string_view PRESET_SAVE[] = {"name", "category", "about", "tags"};
constexpr std::string_view PRESET_LIST[] = {"category", "all"};
// "from" marks a request of the editor's own.
constexpr std::string_view KAVRA_PATCH[] = {"preset", "category", "init", "params",
                                            "mods",   "pattern",  "from"};
constexpr std::string_view LINDELL_SET[] = {
    "set",          "key",         "scale",    "voicing",   "voices",   "bass",   "top",
    "register",     "complexity",  "lead",     "strum_ms",  "velocity", "accent", "humanize_ms",
    "humanize_vel", "arp_octaves", "arp_gate", "base_note", "strum",    "latch",  "arp",
    "arp_rate",     "arp_pattern", "layout",   "outside",   "mode",     "chords", "match_song_key"};
constexpr std::string_view EQ_BAND[] = {"type", "place", "freq",       "gain",
                                        "q",    "slope", "dyn_thresh", "dyn_range"};
constexpr std::string_view FAVOURITE[] = {"id", "on"};
// What the editors ask of the list: the catalogue holds favourites only, so it answers them all.
constexpr std::string_view SOUND_LIST[] = {"favorite", "kind", "limit"};

// One row for each command and the plugin kind it belongs to; an empty kind fits every plugin.
// `knobs` lets that many of the plugin's leading registry parameters stand at the top level, so
// reordering those parameters changes what tovrin_set accepts. `params` and `mods` turn on the
// hints for keys that belong inside those objects, and `any` switches the check off. Rows are
// searched from the top, so a second row with the same name and kind would be ignored.
constexpr CommandKeys TABLE[] = {
    {"tonnell_mix", "tonnell", MIX},
    {"tonnell_kits", "tonnell", KITS},
    {"tonnell_pad_set", "tonnell", PAD_SET},
    {"tonnell_mic_set", "tonnell", MIC_SET},
    {"tonnell_kit_load", "tonnell", KIT_LOAD},
    {"tonnell_kit_save", "tonnell", KIT_SAVE},
    {"tonnell_pack_install", "tonnell", PACK_INSTALL},
    {"tonnell_sample_assign", "tonnell", SAMPLE_ASSIGN},
    {"tovrin_rigs", "tovrin", RIGS},
    {"tovrin_save", "tovrin", NAME},
    {"tovrin_load", "tovrin", RIG_LOAD},
    {.name = "tovrin_set", .kind = "tovrin", .keys = RESET, .knobs = 9},
    {"tovrin_ab", "tovrin", AB},
    {"chop", "chop", CHOP},
    {"chop_slice", "chop", CHOP_SLICE},
    {"chop_overview", "chop", OVERVIEW},
    {.name = "synth_patch", .kind = "ulvo", .keys = SYNTH_PATCH, .params = true, .mods = true},
    {"synth_preset_save", "ulvo", PRESET_SAVE},
    {"synth_presets", "ulvo", PRESET_LIST},
    {.name = "kavra_patch", .kind = "kavra", .keys = KAVRA_PATCH, .params = true, .mods = true},
    {"kavra_preset_save", "kavra", PRESET_SAVE},
    {"kavra_presets", "kavra", PRESET_LIST},
    {.name = "kavra_describe", .kind = "kavra", .keys = {}, .any = true},
    {.name = "kavra_arp", .kind = "kavra", .keys = {}, .any = true},
    {.name = "kavra_seq", .kind = "kavra", .keys = {}, .any = true},
    {"lindell_set", "lindell", LINDELL_SET},
    {"eq_band_add", "eq", EQ_BAND},
    {"sound_list", "", SOUND_LIST},
    {"sound_favorite", "", FAVOURITE},
};

bool holds(std::span<const std::string_view> names, std::string_view key) {
  return std::find(names.begin(), names.end(), key) != names.end();
}

// "a", "a or b", "a, b or c".
std::string or_list(std::span<const std::string> names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
    out += names[i];
  }
  return out;
}

// The names of the first `first` parameters of a kind, in registry order; SIZE_MAX gives them all,
// and a kind with no registry row gives none. The views point into the registry's text and do not
// own it.
std::vector<std::string_view> param_names(std::string_view kind, size_t first) {
  std::vector<std::string_view> out;
  if (const dsp::BuiltinInfo* row = dsp::exact_row(kind))
    for (size_t i = 0; i < row->params.size() && i < first; ++i) out.push_back(row->params[i].name);
  return out;
}

const CommandKeys* row_of(std::string_view name, std::string_view kind) {
  for (const CommandKeys& row : TABLE)
    if (row.name == name && (row.kind.empty() || row.kind == kind)) return &row;
  return nullptr;
}

// The message for a key `row` does not take.
std::string refusal(const CommandKeys& row, const std::string& key, std::span<const std::string_view> knobs,
                    std::span<const std::string_view> params) {
  const std::string head = std::string(row.name) + " takes no '" + key + "'";
  // Parameters are tried before route keys, so a key that is both gets the "params" hint.
  if (row.params && holds(params, key))
    return head + ": parameters go inside \"params\", as {\"params\": {\"" + key + "\": ...}}";
  // Reached only by keys the row does not take itself: "from" passes at the top level of
  // kavra_patch, while in synth_patch it gets this hint unless a parameter has that name.
  if (row.mods && holds(ROUTE_KEYS, key))
    return head +
           ": a modulation route goes inside \"mods\", as {\"mods\": [{\"from\": ..., \"to\": ..., "
           "\"amount\": ...}]}";
  std::vector<std::string_view> own(row.keys.begin(), row.keys.end());
  own.insert(own.end(), knobs.begin(), knobs.end());
  // Suggestions are drawn from the row's keys, its knobs and, when the row has `params`, the
  // parameter names. `own` is kept apart so that a name found only among the parameters can be
  // marked as belonging inside "params".
  std::vector<std::string_view> all = own;
  all.insert(all.end(), params.begin(), params.end());
  std::vector<std::string> named;
  for (const std::string_view near : text::nearest(key, all, 3))
    named.push_back(holds(own, near) ? std::string(near) : std::string(near) + " (inside \"params\")");
  if (!named.empty()) return head + "; did you mean " + or_list(named) + "?";
  if (own.empty()) return head + "; it takes no arguments";
  return head + "; it takes " + or_list(std::vector<std::string>(own.begin(), own.end()));
}

}  // namespace

std::span<const CommandKeys> command_keys() { return TABLE; }

// Commands in table order, with the rows of empty kind included for every plugin. Even a kind the
// table does not know therefore gets sound_list and sound_favorite.
std::vector<std::string_view> command_names(std::string_view kind) {
  std::vector<std::string_view> out;
  for (const CommandKeys& row : TABLE)
    if (row.kind.empty() || row.kind == kind) out.push_back(row.name);
  return out;
}

std::optional<std::string> refused_key(std::string_view name, const json::Value& args,
                                       std::string_view kind) {
  const CommandKeys* row = row_of(name, kind);
  // No message here means no objection, not that the command exists: a name without a row passes,
  // and so do arguments that are not an object. A caller that wants unknown names reported has to
  // check for them itself.
  if (!row || row->any || !args.is_object()) return std::nullopt;
  const std::vector<std::string_view> knobs = param_names(kind, row->knobs);
  for (const auto& [key, value] : args.items()) {
    // Any one of the three sources is enough: for tovrin_set, "track" passes through COMMON,
    // "reset" through the row, and a leading parameter through the knobs.
    if (holds(COMMON, key) || holds(row->keys, key) || holds(knobs, key)) continue;
    // The full parameter list is built only once a key has failed, so accepted calls do not pay
    // for it. The return below ends the loop, so one message covers just the first bad key.
    const std::vector<std::string_view> params =
        row->params ? param_names(kind, SIZE_MAX) : std::vector<std::string_view>{};
    return refusal(*row, key, knobs, params);
  }
  return std::nullopt;
}

std::string unknown_command(std::string_view kind, std::string_view name) {
  const std::vector<std::string_view> names = command_names(kind);
  const std::string head = std::string(kind) + " has no command '" + std::string(name) + "'";
  std::vector<std::string> near;
  for (const std::string_view n : text::nearest(name, names, 3)) near.emplace_back(n);
  // Near names replace the full list; all the plugin's commands are spelled out only when nothing
  // is close.
  if (!near.empty()) return head + "; did you mean " + or_list(near) + "?";
  std::string listed;
  for (const std::string_view n : names) listed += (listed.empty() ? "" : ", ") + std::string(n);
  return head + "; its commands: " + listed;
}

}  // namespace plenvor::commands
