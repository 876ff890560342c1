// "tonnell_mix" (the kit's produced mixes, raw mode and the kit bus) and "tonnell_kits" (the kit
// library: installed kits, downloadable packs, installations under way, kits in memory).
#include <algorithm>
#include <filesystem>
#include <vector>

#include "commands/tonnell.h"
#include "dsp/tonnell/kit/cache.h"
#include "dsp/tonnell/library/index.h"
#include "dsp/tonnell/library/install.h"
#include "dsp/tonnell/library/places.h"
#include "dsp/tonnell/mod/resolve.h"
#include "dsp/tonnell/tonnell_params.h"
#include "text/ascii_case.h"
#include "text/case.h"
#include "text/trim.h"
#include "text/utf8.h"

namespace plenvor::commands::tonnell {
namespace {

namespace fs = std::filesystem;
using dsp::tonnell::TONNELL_PARAMS;
using dsp::tonnell::TONNELL_PARAM_COUNT;

std::string bus_names() {
  std::vector<std::string> names;
  for (const auto& p : TONNELL_PARAMS) names.emplace_back(p.name);
  return joined(names);
}

// Matches the trimmed name in any letter case, but stores the spelling of the manifest and quotes
// the request as it was given in the message.
Status choose_mix(state::State& s, const kit::Manifest& m, const std::string& wanted) {
  if (m.mixes.empty()) return Error{m.name + " has no mixes"};
  const std::string_view key = text::trim(wanted);
  const auto found = std::find_if(m.mixes.begin(), m.mixes.end(),
                                  [&](const kit::MixDef& mix) { return text::same_ascii_case(mix.name, key); });
  if (found == m.mixes.end()) {
    std::vector<std::string> names;
    for (const kit::MixDef& mix : m.mixes) names.push_back(mix.name);
    return Error{m.name + " has no mix '" + wanted + "'. Mixes: " + joined(names)};
  }
  // The kit's first mix is stored as no choice at all, the same state that loading a kit leaves.
  if (found->name == m.mixes.front().name) s.mix.reset();
  else s.mix = found->name;
  // Choosing a mix leaves raw mode. mix reads "raw" after this, so a request with both a mix and
  // "raw": true ends up raw.
  s.raw = false;
  return {};
}

// Each key of "bus" in byte order, written into the parameter map at once.
Status set_bus(const state::State& s, const kit::Manifest& m, const json::Value& bus, model::Plugin& snapshot) {
  // Built from the state with the mix and raw flag already changed, so relative values start from
  // what the new choice gives.
  const dsp::tonnell::Base b = dsp::tonnell::base(s, m);
  const json::Value keys = json::sorted(bus);
  for (auto it = keys.begin(); it != keys.end(); ++it) {
    // Names must match exactly here, letter case included, unlike mix names.
    const auto* p = std::find_if(std::begin(TONNELL_PARAMS), std::end(TONNELL_PARAMS),
                                 [&](const auto& spec) { return spec.name == it.key(); });
    if (p == std::end(TONNELL_PARAMS)) return Error{"the kit bus has no '" + it.key() + "'. Bus: " + bus_names()};
    const size_t k = static_cast<size_t>(p - std::begin(TONNELL_PARAMS));
    auto value = value_of(it.value(), it.key(), b.param(snapshot.params, k));
    if (!value) return value.error();
    // The map does not hold the wanted value itself but what user_for makes of it; b.param is the
    // way back, so code that reads the map must go through it.
    snapshot.params[it.key()] = b.user_for(k, *value);
  }
  return {};
}

// Computes the base again after the changes, so "kit_settings" shows the values now in force and
// not those requested.
json::Value mix_reply(const state::State& s, const kit::Manifest& m, const model::Plugin& snapshot,
                      const std::string& track) {
  const dsp::tonnell::Base b = dsp::tonnell::base(s, m);
  const kit::MixDef* selected = dsp::tonnell::selected_mix(s, m);
  json::Value mixes = json::Value::array();
  for (const kit::MixDef& mix : m.mixes) mixes.push_back({{"name", mix.name}, {"about", mix.about}});
  json::Value settings = json::Value::object();
  for (size_t k = 0; k < TONNELL_PARAM_COUNT; ++k)
    settings[std::string(TONNELL_PARAMS[k].name)] = two_decimals(b.param(snapshot.params, k));
  return {{"track", track},
          {"mix", selected ? json::Value(selected->name) : json::Value(nullptr)},
          {"raw", s.raw},
          {"mixes", mixes},
          {"kit_settings", settings}};
}

// Lower-cased words of "query"; an item matches when its text holds every one.
std::vector<std::string> query_words(const json::Value& args) {
  std::vector<std::string> words;
  const std::string query = text::to_lower(answer::os(args, "query").value_or(""));
  std::string word;
  // Runs one step past the end so that the end of the text closes the last word like a blank does;
  // the size test comes first, so nothing is read there. "Kick  808" gives kick and 808, without
  // an empty word between them.
  for (size_t i = 0; i <= query.size(); ++i) {
    const bool space = i == query.size() || query[i] == ' ' || query[i] == '\t' || query[i] == '\n' ||
                       query[i] == '\r' || query[i] == '\f' || query[i] == '\v';
    if (!space) {
      word += query[i];
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      // A string that was moved from has no specified content, so it is emptied before the next
      // word.
      word.clear();
    }
  }
  return words;
}

// Both fields must already be in lower case, because matches lowers the item's text but not these.
// No words and no category let everything through.
struct Filter {
  std::vector<std::string> words;
  std::optional<std::string> category;

  bool matches(const std::string& category_for_test, const std::string& id, const std::string& name,
               const std::string& category, const std::vector<std::string>& tags, const std::string& about) const {
    // The field needs this-> because the parameter of the same name hides it. The category to test
    // comes separately from the one that is searched, since callers may put another in its place.
    if (this->category && *this->category != category_for_test) return false;
    std::string tag_text;
    for (const auto& t : tags) tag_text += (tag_text.empty() ? "" : " ") + t;
    // The blanks keep a word from matching across two fields, as the words themselves contain
    // none. A part of a word is enough: "kick" finds "kicks".
    const std::string hay = text::to_lower(id + " " + name + " " + category + " " + tag_text + " " + about);
    return std::all_of(words.begin(), words.end(), [&](const std::string& w) { return hay.find(w) != std::string::npos; });
  }
};

// The packs of the index and the note that explains a failed fetch.
std::vector<library::PackInfo> packs_for(const fs::path& root, bool online, std::optional<std::string>& note) {
  const std::string base = library::packs_url();
  if (base.empty()) {
    note = library::NO_PACKS_ADDRESS;
    return library::cached_index(root);
  }
  auto packs = library::pack_index(root, base, online);
  if (packs) return std::move(*packs);
  note = "could not fetch the pack list: " + packs.error().message;
  auto cached = library::pack_index(root, base, false);
  return cached ? std::move(*cached) : std::vector<library::PackInfo>{};
}

json::Value installed_json(const std::vector<library::KitInfo>& all, const Filter& f) {
  const auto report = kit::report();
  json::Value out = json::Value::array();
  for (const library::KitInfo& k : all) {
    // A user's kit answers to "user" as well as to its own category: one filed under "rock" is
    // found by either. Without a filter its own category is used.
    const std::string cat = k.user && f.category == "user" ? "user" : k.category;
    if (!f.matches(cat, k.id, k.name, k.category, k.tags, k.about)) continue;
    json::Value item = kit_json(k);
    // The memory report is matched by kit name; "memory_mb" is present just for kits it lists.
    const auto held = std::find_if(report.begin(), report.end(), [&](const auto& r) { return std::get<0>(r) == k.name; });
    if (held != report.end()) item["memory_mb"] = megabytes(static_cast<double>(std::get<1>(*held)));
    out.push_back(std::move(item));
  }
  return out;
}

json::Value downloadable_json(const std::vector<library::PackInfo>& packs, const std::vector<library::KitInfo>& all,
                              const Filter& f) {
  json::Value out = json::Value::array();
  for (const library::PackInfo& p : packs) {
    // A pack counts as installed when a kit has its id or lies in a folder named after it, so it
    // is not offered again. The filter does not affect this, because all is the unfiltered list.
    const bool covered = std::any_of(all.begin(), all.end(), [&](const library::KitInfo& k) {
      return k.id == p.id || kit::folder_name(k.dir) == p.id;
    });
    // The filter's category is in lower case, so the pack's has to be as well before they are
    // compared.
    const std::string cat = text::to_lower(p.category);
    if (covered || !f.matches(cat, p.id, p.name, p.category, p.tags, p.about)) continue;
    out.push_back({{"id", p.id},
                   {"name", p.name},
                   {"category", p.category},
                   {"tags", p.tags},
                   {"about", p.about},
                   {"license", p.license},
                   {"credit", p.credit},
                   {"download_mb", megabytes(static_cast<double>(p.bytes))}});
  }
  return out;
}

}  // namespace

// The order matters: the mix is chosen first, "raw" may then override the flag that choice
// cleared, and the bus is set against the result. Without any of the three it reports the present
// settings.
answer::CommandAnswer mix(const json::Value& args, model::Plugin& snapshot, const std::string& track) {
  state::State s = state::State::parse(snapshot.state);
  const auto dir = dsp::tonnell::resolve_dir(s);
  if (!dir) return answer::message("this Tonnell has no kit loaded (tonnell_kit_load)");
  const auto m = kit::manifest(*dir);
  if (!m) return answer::message(m.error().message);
  if (args.is_object()) {
    if (const auto wanted = answer::os(args, "mix"))
      if (auto chosen = choose_mix(s, **m, *wanted); !chosen) return answer::message(chosen.error().message);
    if (const auto raw = answer::ob(args, "raw")) s.raw = *raw;
    if (const auto bus = args.find("bus"); bus != args.end() && bus->is_object())
      if (auto set = set_bus(s, **m, *bus, snapshot); !set) return answer::message(set.error().message);
  }
  snapshot.state = s.encode();
  return reply(mix_reply(s, **m, snapshot, track));
}

answer::CommandAnswer kits(const json::Value& args) {
  const fs::path root = library::kits_root();
  std::optional<std::string> note;
  // Going online has to be asked for with a plain true; a missing "online" counts as false.
  const std::vector<library::PackInfo> packs = packs_for(root, answer::ob(args, "online") == true, note);
  Filter f{query_words(args), std::nullopt};
  if (const auto category = answer::os(args, "category")) f.category = text::to_lower(*category);
  const std::vector<library::KitInfo> all = library::installed(root);
  json::Value installing = json::Value::array();
  // Each stage other than "done" is listed. Finished installations are left out, since "installed"
  // is read from the library itself.
  for (const library::InstallStatus& st : library::install_status())
    if (st.stage != "done") installing.push_back(library::status_json(st));
  json::Value in_memory = json::Value::array();
  for (const auto& [name, bytes, users] : kit::report())
    in_memory.push_back({{"kit", name}, {"mb", megabytes(static_cast<double>(bytes))}, {"users", users}});
  json::Value out{{"installed", installed_json(all, f)},
                  {"downloadable", downloadable_json(packs, all, f)},
                  {"folder", text::lossy_utf8(root.string())},
                  {"installing", installing},
                  {"in_memory", in_memory}};
  // The key is absent when the pack list came without trouble, so its presence tells the user why
  // the list may be old or empty.
  if (note) out["note"] = *note;
  return reply(out);
}

}  // namespace plenvor::commands::tonnell
