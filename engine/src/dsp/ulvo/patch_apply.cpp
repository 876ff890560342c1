// Choosing a factory preset for a patch and applying a patch to a parameter set.
#include <algorithm>
#include <cmath>

#include "dsp/ulvo/patch.h"
#include "dsp/ulvo/vocabulary.h"
#include "text/case.h"

namespace plenvor::dsp::ulvo::patch {
namespace {

// position_row counts from FX_FIRST, so a shift of the rows ahead of the effects stops the build
// here until this number is looked at again.
static_assert(FX_FIRST == 362);

// Null covers both a missing key and a value that is not an object, so callers need no type check
// first. The pointer leads into the patch and lasts only as long as it does.
const json::Value* member(const json::Value& patch, std::string_view key) {
  if (!patch.is_object()) return nullptr;
  const auto it = patch.find(key);
  return it == patch.end() ? nullptr : &*it;
}

// Only the JSON boolean true counts; 1 or "true" reads as false.
bool is_true(const json::Value& patch, std::string_view key) {
  const json::Value* v = member(patch, key);
  return v && v->is_boolean() && v->get<bool>();
}

template <class Names>
std::string joined(const Names& names) {
  std::string out;
  for (std::string_view name : names) out.append(out.empty() ? "" : ", ").append(name);
  return out;
}

// The category asked for: none, a valid lower-case category, or the unknown-category message.
Result<std::optional<std::string>> category_of(const json::Value& patch) {
  const json::Value* v = member(patch, "category");
  // A category that is not a string is treated as absent, not as an error.
  if (!v || !v->is_string()) return std::optional<std::string>();
  const std::string& given = v->get_ref<const std::string&>();
  std::string c = text::to_lower(given);
  if (std::find(std::begin(CATEGORIES), std::end(CATEGORIES), c) == std::end(CATEGORIES))
    return Error{"unknown category '" + given + "'. Categories: " + joined(CATEGORIES)};
  return std::optional<std::string>(std::move(c));
}

// The preset named t inside category c: the lookup's own answer when it lies there, else the
// best-rated preset of the category for the name's words.
Result<const presets::Preset*> in_category(const std::string& t, const std::string& c) {
  // An error from the lookup, such as a name that fits several presets, is dropped here: the
  // category may still settle which one is meant.
  if (auto found = presets::find(t); found && (*found)->category == c) return *found;
  std::vector<std::string> words;
  for (size_t i = 0; i < t.size();) {
    const size_t start = t.find_first_not_of(" \t\n\r\f\v", i);
    if (start == std::string::npos) break;
    // The last word has no white space after it, so the search gives npos and the minimum turns
    // that into the end of the text.
    const size_t end = std::min(t.find_first_of(" \t\n\r\f\v", start), t.size());
    words.push_back(key(std::string_view(t).substr(start, end - start)));
    i = end;
  }
  // The search answers best rating first, so the first hit in the category is the best one. A name
  // of white space alone gives no words, every preset then rates 0, and the category's first
  // preset in list order is taken.
  for (const presets::Preset* p : presets::search(words))
    if (p->category == c) return p;
  return Error{"no '" + c + "' preset matches '" + t + "' (synth_presets category=" + c + " lists them)"};
}

// The category is checked first, so an unknown one fails even when the preset is skipped. A preset
// name with a category is looked up inside it, a name alone goes to the general lookup, and a
// category alone gives its first preset in list order. A "preset" that is not a string counts as
// absent.
Result<const presets::Preset*> pick(const json::Value& patch, bool skip_preset) {
  if (!patch.is_object()) return nullptr;
  auto category = category_of(patch);
  if (!category) return category.error();
  const json::Value* preset = skip_preset ? nullptr : member(patch, "preset");
  if (preset && preset->is_string()) {
    const std::string& t = preset->get_ref<const std::string&>();
    if (!*category) return presets::find(t);
    return in_category(t, **category);
  }
  if (*category)
    for (const presets::Preset& p : presets::all())
      if (p.category == **category) return &p;
  return nullptr;
}

// One "params" value as a number: true 1, false 0, numbers as they are, words by their row.
Result<double> param_number(const std::string& name, const json::Value& v) {
  if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
  if (v.is_number()) return v.get<double>();
  if (!v.is_string()) return Error{name + " must be a number or a name"};
  // The answer has two layers: an empty outer one means the name is unknown, while the inner
  // result carries the number or the message about the word.
  auto read = string_value(name, v.get_ref<const std::string&>());
  if (!read) return Error{"Ulvo has no parameter '" + name + "'"};
  return *read;
}

Status apply_params(ParamMap& params, const json::Value& patch) {
  const json::Value* given = member(patch, "params");
  if (!given || given->is_null()) return {};
  if (!given->is_object())
    return Error{"'params' must be an object of parameter name to number or name"};
  // Each entry is taken with its value as it is met: looking a name up again in the object would
  // cost a search per name.
  std::vector<std::pair<const std::string*, const json::Value*>> entries;
  entries.reserve(given->size());
  for (const auto& [name, v] : given->items()) entries.emplace_back(&name, &v);
  // Sorting by name makes the end the right insertion hint for each entry below, and makes the
  // first error reported independent of the order in the patch.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
  ParamMap converted;
  for (const auto& [name, v] : entries) {
    auto number = param_number(*name, *v);
    if (!number) return number.error();
    converted.emplace_hint(converted.end(), *name, *number);
  }
  // Everything is converted before this single merge, so a bad value returns before any parameter
  // is touched.
  return merge(params, converted);
}

// The first of the keys that the object holds with a string value.
const std::string* first_text(const json::Value& item, std::initializer_list<std::string_view> keys) {
  // The order of the keys argument decides, not the order in the object, and a key whose value is
  // not a string is passed over for the next one.
  for (std::string_view k : keys)
    if (const json::Value* v = member(item, k); v && v->is_string()) return &v->get_ref<const std::string&>();
  return nullptr;
}

// Routes are applied in array order and each sees the result of those before it, so an entry with
// amount 0 can free a slot for a later one. An item that is not an object fails at "from", since
// member finds nothing in it.
Status apply_mods(ParamMap& params, const json::Value& patch) {
  const json::Value* mods = member(patch, "mods");
  if (!mods || mods->is_null()) return {};
  if (!mods->is_array()) return Error{"'mods' must be an array of { from, to, amount, via? }"};
  for (const json::Value& item : *mods) {
    const std::string* from = first_text(item, {"from", "source", "src"});
    if (!from) return Error{"each mod needs \"from\" (a source such as lfo1, env2, velocity, macro1)"};
    const std::string* to = first_text(item, {"to", "destination", "dst"});
    if (!to) return Error{"each mod needs \"to\" (a parameter name such as filter1_cutoff)"};
    const json::Value* depth = nullptr;
    // Stops at the first key present whatever its type, unlike first_text: {"amount": "x",
    // "depth": 0.5} is an error and does not fall back to depth.
    for (std::string_view k : {"amount", "amt", "depth"})
      if ((depth = member(item, k))) break;
    if (!depth || !depth->is_number()) return Error{"each mod needs a numeric \"amount\" (-1 to 1; 0 removes it)"};
    const std::string* via = first_text(item, {"via"});
    auto slot = set_mod(params, *from, *to, via ? std::optional<std::string_view>(*via) : std::nullopt,
                        depth->get<double>());
    if (!slot) return slot.error();
  }
  return {};
}

// A unit's index from a name as "fx_order" takes it (lower case, leading "fx_" removed).
std::optional<size_t> unit_named(std::string_view reduced) {
  // These two long names are accepted beside the short ones that UNIT_NAMES holds.
  if (reduced == "distortion") return fx::DIST;
  if (reduced == "compressor") return fx::COMP;
  for (size_t u = 0; u < fx::UNIT_COUNT; ++u)
    if (UNIT_NAMES[u] == reduced) return u;
  return std::nullopt;
}

size_t position_row(size_t unit) { return FX_FIRST + fx::OFFSETS[unit] + 1; }

// Puts the listed units first and the others after them in their present order, then numbers them
// all from 1. With ["reverb", "delay"] reverb gets 1 and delay 2, and the unit that led the chain
// until now gets 3 if it is neither of them.
Status apply_fx_order(ParamMap& params, const json::Value& patch) {
  const json::Value* order = member(patch, "fx_order");
  if (!order || order->is_null()) return {};
  if (!order->is_array()) return Error{"'fx_order' must be an array of unit names"};
  std::vector<size_t> units;
  std::array<bool, fx::UNIT_COUNT> listed{};
  for (const json::Value& item : *order) {
    if (!item.is_string()) return Error{"fx_order takes unit names"};
    std::string reduced = text::to_lower(item.get_ref<const std::string&>());
    // The prefix is removed as often as it repeats: "FX_fx_Delay" becomes "delay" with a cut of 6.
    size_t cut = 0;
    while (std::string_view(reduced).substr(cut).starts_with("fx_")) cut += 3;
    reduced.erase(0, cut);
    const auto unit = unit_named(reduced);
    if (!unit) return Error{"unknown effects unit '" + reduced + "'. Units: " + joined(UNIT_NAMES)};
    // A repeated unit keeps its first place: ["delay", "eq", "delay"] gives delay 1 and eq 2.
    if (!listed[*unit]) units.push_back(*unit);
    listed[*unit] = true;
  }
  // The present order has to be read before the loop below overwrites the position rows it is
  // computed from.
  for (size_t u : chain_order(params))
    if (!listed[u]) units.push_back(u);
  for (size_t place = 0; place < units.size(); ++place)
    set(params, position_row(units[place]), static_cast<double>(place + 1));
  return {};
}

}  // namespace

fx::Order chain_order(const ParamMap& params) {
  return fx::fx_order_by([&](size_t u) { return value(params, position_row(u)); });
}

Result<const presets::Preset*> pick_preset(const json::Value& patch) { return pick(patch, false); }

Result<const presets::Preset*> apply(ParamMap& params, const json::Value& patch, bool skip_preset) {
  // A patch that is not an object succeeds with no preset and leaves the set alone.
  if (!patch.is_object()) return nullptr;
  auto picked = pick(patch, skip_preset);
  if (!picked) return picked.error();
  // The start is the picked preset, else an empty set for "init", else the present parameters, so
  // "init" has no effect once a preset is picked. All edits go to this copy, which keeps params
  // intact when a later step fails.
  ParamMap work = *picked ? (*picked)->params : is_true(patch, "init") ? ParamMap() : params;
  if (auto status = apply_params(work, patch); !status) return status.error();
  // This runs after "params" and before "mods": it also drops modulation rows that "params" has
  // just set, and the patch's own routes are then added to empty slots.
  if (is_true(patch, "mods_replace"))
    for (size_t s = 0; s < MOD_SLOTS; ++s)
      for (size_t r = 0; r < 4; ++r) work.erase(std::string(ULVO_PARAMS[MOD1_SRC + 4 * s + r].name));
  if (auto status = apply_mods(work, patch); !status) return status.error();
  // Comes after "params" because units left out of "fx_order" are placed by the position rows as
  // they stand by then.
  if (auto status = apply_fx_order(work, patch); !status) return status.error();
  params = std::move(work);
  return *picked;
}

}  // namespace plenvor::dsp::ulvo::patch
