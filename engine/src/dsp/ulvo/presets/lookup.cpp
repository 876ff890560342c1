// Finding factory presets by loosely written names and by describing words.
#include <algorithm>

#include "dsp/ulvo/presets/presets.h"
#include "dsp/ulvo/renamed.h"
#include "dsp/ulvo/vocabulary.h"
#include "text/case.h"

namespace plenvor::dsp::ulvo::presets {
namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The rating of a preset for the words, or none when some word earns nothing.
std::optional<int> rating(const Preset& p, std::span<const std::string> words) {
  const std::string nm = norm(p.name), ct = norm(p.category), ds = text::to_lower(p.description);
  int total = 0;
  for (const std::string& w : words) {
    if (contains(nm, w)) {
      total += 4;
    } else if (contains(ct, w) ||
               std::any_of(p.tags.begin(), p.tags.end(), [&](const std::string& t) { return norm(t) == w; })) {
      total += 3;
    } else if (contains(ds, w)) {
      total += 1;
    } else {
      return std::nullopt;
    }
  }
  return total;
}

template <class List>
std::string names_of(const List& list, size_t most) {
  std::string out;
  for (size_t i = 0; i < list.size() && i < most; ++i) out.append(i ? ", " : "").append(list[i]->name);
  return out;
}

// The words of a name for the word step: white-space separated pieces in norm form, longer than
// two characters.
std::vector<std::string> words_of(std::string_view n) {
  std::vector<std::string> words;
  constexpr std::string_view SPACE = " \t\n\v\f\r";
  for (size_t i = n.find_first_not_of(SPACE); i != std::string_view::npos; i = n.find_first_not_of(SPACE, i)) {
    const size_t end = std::min(n.find_first_of(SPACE, i), n.size());
    if (std::string w = norm(n.substr(i, end - i)); w.size() > 2) words.push_back(std::move(w));
    i = end;
  }
  return words;
}

}  // namespace

std::string norm(std::string_view text) { return key(text); }

std::vector<const Preset*> search(std::span<const std::string> words) {
  std::vector<std::pair<int, const Preset*>> rated;
  for (const Preset& p : all())
    if (const auto r = rating(p, words)) rated.emplace_back(*r, &p);
  std::stable_sort(rated.begin(), rated.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<const Preset*> out;
  out.reserve(rated.size());
  for (const auto& [r, p] : rated) out.push_back(p);
  return out;
}

Result<const Preset*> find(std::string_view name) {
  const std::string n = renamed::preset_name(name);
  const std::string k = norm(n);
  const auto list = all();
  for (const Preset& p : list)
    if (norm(p.name) == k) return &p;
  if (!k.empty()) {
    std::vector<const Preset*> fragment;
    for (const Preset& p : list)
      if (contains(norm(p.name), k)) fragment.push_back(&p);
    if (fragment.size() == 1) return fragment[0];
    if (fragment.size() > 1) return Error{"'" + n + "' matches several presets: " + names_of(fragment, 10)};
  }
  const auto words = words_of(n);
  const auto found = words.empty() ? std::vector<const Preset*>() : search(words);
  if (found.empty()) return Error{"no preset named '" + n + "'. synth_presets lists them by category"};
  if (found.size() == 1) return found[0];
  return Error{"no preset named '" + n + "'. Closest: " + names_of(found, 8)};
}

}  // namespace plenvor::dsp::ulvo::presets
