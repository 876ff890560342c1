// Finding factory presets by loosely written names and by describing words.
#include <algorithm>

#include "dsp/ulvo/presets/presets.h"
#include "dsp/ulvo/renamed.h"
#include "dsp/ulvo/vocabulary.h"
#include "text/case.h"
#include "text/nearest.h"

namespace plenvor::dsp::ulvo::presets {
namespace {

// An empty part is found in any text, which is why find skips its fragment step for an empty key.
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// What the lookups compare of each factory preset, built once beside the list.
struct Keys {
  std::string name, category, description;
  std::vector<std::string> tags;
};

// Has the same order and length as all(), so one index serves both lists. The description is only
// lower-cased, while name, category and tags go through norm.
const std::vector<Keys>& keys() {
  static const std::vector<Keys> KEYS = [] {
    std::vector<Keys> out;
    for (const Preset& p : all()) {
      Keys k{norm(p.name), norm(p.category), text::to_lower(p.description), {}};
      for (const std::string& t : p.tags) k.tags.push_back(norm(t));
      out.push_back(std::move(k));
    }
    return out;
  }();
  return KEYS;
}

// The rating of a preset for the words, or none when some word earns nothing.
std::optional<int> rating(const Keys& k, std::span<const std::string> words) {
  // Each word earns only its best match: with "bass" in the name and "warm" in the description,
  // the words "bass" and "warm" give 4 + 1 = 5. A tag has to equal the word, where the other
  // fields need only contain it. No words at all rate 0, which is a match.
  int total = 0;
  for (const std::string& w : words) {
    if (contains(k.name, w)) {
      total += 4;
    } else if (contains(k.category, w) || std::find(k.tags.begin(), k.tags.end(), w) != k.tags.end()) {
      total += 3;
    } else if (contains(k.description, w)) {
      total += 1;
    } else {
      return std::nullopt;
    }
  }
  return total;
}

// Names beyond the limit are left out without a sign of it in the text.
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
    // The length is tested after norm, so characters that norm drops do not count towards it.
    if (std::string w = norm(n.substr(i, end - i)); w.size() > 2) words.push_back(std::move(w));
    i = end;
  }
  return words;
}

}  // namespace

std::string norm(std::string_view text) { return key(text); }

std::vector<const Preset*> search(std::span<const std::string> words) {
  std::vector<std::pair<int, const Preset*>> rated;
  const auto list = all();
  for (size_t i = 0; i < list.size(); ++i)
    if (const auto r = rating(keys()[i], words)) rated.emplace_back(*r, &list[i]);
  // The stable sort keeps presets of equal rating in list order, which makes the answer
  // repeatable.
  std::stable_sort(rated.begin(), rated.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<const Preset*> out;
  out.reserve(rated.size());
  for (const auto& [r, p] : rated) out.push_back(p);
  return out;
}

// Goes from strict to loose: the whole key, then a fragment of exactly one name, then the words,
// and last the nearest spellings, which serve only as suggestions in the message.
Result<const Preset*> find(std::string_view name) {
  const std::string n = renamed::preset_name(name);
  const std::string k = norm(n);
  const auto list = all();
  const auto& names = keys();
  // Runs before the fragment step so that a preset whose key is also part of longer names can
  // still be reached.
  for (size_t i = 0; i < list.size(); ++i)
    if (names[i].name == k) return &list[i];
  if (!k.empty()) {
    std::vector<const Preset*> fragment;
    for (size_t i = 0; i < list.size(); ++i)
      if (contains(names[i].name, k)) fragment.push_back(&list[i]);
    if (fragment.size() == 1) return fragment[0];
    if (fragment.size() > 1) return Error{"'" + n + "' matches several presets: " + names_of(fragment, 10)};
  }
  const auto words = words_of(n);
  auto found = words.empty() ? std::vector<const Preset*>() : search(words);
  if (found.empty()) {
    std::vector<std::string_view> names;
    for (const Preset& p : list) names.push_back(p.name);
    for (std::string_view near : text::nearest(n, names, 8))
      for (const Preset& p : list)
        if (p.name == near) found.push_back(&p);
    // A single near spelling has to end here as an error; the size test below would otherwise
    // return it as if it had been found.
    if (found.size() == 1) return Error{"no preset named '" + n + "'. Closest: " + names_of(found, 8)};
  }
  if (found.empty()) return Error{"no preset named '" + n + "'. synth_presets lists them by category"};
  // One preset matching all the words is accepted as the answer; several are listed, best rating
  // first.
  if (found.size() == 1) return found[0];
  return Error{"no preset named '" + n + "'. Closest: " + names_of(found, 8)};
}

}  // namespace plenvor::dsp::ulvo::presets
