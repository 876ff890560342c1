// The library's tables, its two line formats, and lookup and search.
#include "lindell/library.h"

#include <utf8proc.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "text/case.h"
#include "text/trim.h"

namespace plenvor::lindell::library {
namespace {

using theory::ChordSym;
using theory::Key;

// Turns the two library texts into sets and progressions, and finds, filters and realises them as
// chords. sets() and progressions() parse their text on the first call and keep the result, so the
// pointers handed out by the find functions stay valid until the program ends. Chords are checked
// while parsing but stored as numeral text, so that chords() and in_key() can read them again in
// another key. Lookup compares names through slug and genres mainly through norm. The rhythm and
// voicing tables are fixed, and parsed entries point into them.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (size_t start = 0;;) {
    const size_t at = s.find(sep, start);
    out.push_back(text::trim(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start)));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return out;
}

// Runs of blanks count as one separator and give no empty words, unlike split, which keeps empty
// fields. The views point into s, so its text must outlive them.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    size_t j = i;
    while (j < s.size() && !(s[j] == ' ' || s[j] == '\t' || s[j] == '\n' || s[j] == '\r')) ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

std::vector<std::string> lower_words(std::string_view s) {
  std::vector<std::string> out;
  for (auto w : words(s)) out.push_back(text::to_lower(w));
  return out;
}

// Passes each trimmed line with its number, counted from 1, until f returns false. Blank lines are
// passed too, which keeps the numbers in error messages right.
template <class F>
void each_line(std::string_view text, F&& f) {
  size_t number = 0;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ++number;
    if (!f(number, text::trim(text.substr(start, end - start)))) return;
    start = end + 1;
  }
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement is not itself replaced. from must
  // not be empty, as it would match without end.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

bool contains(std::string_view hay, std::string_view needle) { return hay.find(needle) != std::string_view::npos; }

// Each word of the query must occur somewhere in the text, in any order and also inside a longer
// word.
bool query_matches(const std::string& hay, std::optional<std::string_view> query) {
  if (!query) return true;
  const std::string h = text::to_lower(hay);
  for (const auto& w : lower_words(*query))
    if (!contains(h, w)) return false;
  return true;
}

bool mood_matches(const std::vector<std::string>& moods, std::optional<std::string_view> mood) {
  if (!mood) return true;
  // A mood must equal a whole entry, unlike a query word. The stored moods were lower-cased by the
  // parsers, so only the request is folded here.
  const std::string m = text::to_lower(text::trim(*mood));
  return std::find(moods.begin(), moods.end(), m) != moods.end();
}

// A criterion counts only when it is given and not empty.
std::optional<std::string_view> given(std::optional<std::string_view> v) {
  if (v && text::trim(*v).empty()) return std::nullopt;
  return v;
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& w : v) s += (s.empty() ? "" : " ") + w;
  return s;
}

// The compiled-in texts always parse; if one ever did not, its first use stops the program.
template <class T>
std::vector<T> parsed_or_stop(Result<std::vector<T>> r, const char* name) {
  if (!r) {
    std::fprintf(stderr, "%s parses: %s\n", name, r.error().message.c_str());
    std::abort();
  }
  return std::move(*r);
}

// Gives a chord whatever happens, so lists built with it keep their length and positions; a word
// that can't be read becomes a C chord without notice to the caller.
ChordSym read_or_c(std::string_view word, const Key& key) {
  auto c = theory::parse_roman(word, key);
  if (c) return std::move(*c);
  return *ChordSym::parse("C");
}

}  // namespace

// Each row takes its label by index from RHYTHM_LABELS, so the rows and that list must be
// reordered together. A hit is start, length and velocity: {1.5, 0.45, 0.8} in "gospel" starts on
// the 'and' of beat 2. The vectors are built at start-up, so other files' static initialisers must
// not rely on this table.
const Rhythm RHYTHMS[20] = {
    {"whole", RHYTHM_LABELS[0], "each chord held for its full length: pads, ballads, trap, cinematic", {{0, 4, 1}}, true},
    {"half", RHYTHM_LABELS[1], "struck on beats 1 and 3", {{0, 1.95f, 1}, {2, 1.95f, 0.9f}}, false},
    {"quarters", RHYTHM_LABELS[2], "struck on every beat", {{0, 0.9f, 1}, {1, 0.9f, 0.8f}, {2, 0.9f, 0.92f}, {3, 0.9f, 0.8f}}, false},
    {"eighths", RHYTHM_LABELS[3], "eighth notes, rock and synth drive",
     {{0, 0.45f, 1}, {0.5f, 0.45f, 0.78f}, {1, 0.45f, 0.9f}, {1.5f, 0.45f, 0.78f}, {2, 0.45f, 0.95f}, {2.5f, 0.45f, 0.78f},
      {3, 0.45f, 0.9f}, {3.5f, 0.45f, 0.78f}},
     false},
    {"pulse", RHYTHM_LABELS[4], "tight eighths for supersaws and plucks",
     {{0, 0.32f, 1}, {0.5f, 0.32f, 0.8f}, {1, 0.32f, 0.92f}, {1.5f, 0.32f, 0.8f}, {2, 0.32f, 0.96f}, {2.5f, 0.32f, 0.8f},
      {3, 0.32f, 0.92f}, {3.5f, 0.32f, 0.8f}},
     false},
    {"offbeat", RHYTHM_LABELS[5], "on the 'and' of every beat: classic house piano",
     {{0.5f, 0.3f, 1}, {1.5f, 0.3f, 0.9f}, {2.5f, 0.3f, 1}, {3.5f, 0.3f, 0.9f}}, false},
    {"stab", RHYTHM_LABELS[6], "syncopated short stabs: deep house, techno",
     {{0, 0.3f, 1}, {0.75f, 0.22f, 0.82f}, {1.5f, 0.3f, 0.9f}, {2.5f, 0.22f, 0.85f}, {3.25f, 0.3f, 0.92f}}, false},
    {"garage", RHYTHM_LABELS[7], "skippy 2-step garage chords",
     {{0, 0.4f, 1}, {0.75f, 0.22f, 0.8f}, {1.75f, 0.22f, 0.85f}, {2.5f, 0.4f, 0.95f}, {3.25f, 0.22f, 0.8f}}, false},
    {"gospel", RHYTHM_LABELS[8], "long-short-long with a push into beat 3", {{0, 1.4f, 1}, {1.5f, 0.45f, 0.8f}, {2, 1.9f, 0.95f}},
     false},
    {"lazy", RHYTHM_LABELS[9], "held, played a touch behind the beat: lo-fi", {{0.06f, 3.8f, 0.9f}}, false},
    {"comp", RHYTHM_LABELS[10], "Charleston-style comping on 1 and the 'and' of 2", {{0, 0.9f, 1}, {1.5f, 0.9f, 0.85f}, {3, 0.6f, 0.75f}},
     false},
    {"afro", RHYTHM_LABELS[11], "the 3-3-2 bounce of afrobeats", {{0, 1.2f, 1}, {1.5f, 1.2f, 0.85f}, {3, 0.9f, 0.9f}}, false},
    {"piano", RHYTHM_LABELS[12], "amapiano piano groove around the log drum",
     {{0, 0.5f, 1}, {0.75f, 0.45f, 0.8f}, {1.5f, 0.7f, 0.9f}, {2.5f, 0.45f, 0.85f}, {3.25f, 0.6f, 0.85f}}, false},
    {"funk", RHYTHM_LABELS[13], "short 16th-note stabs",
     {{0, 0.18f, 1}, {0.75f, 0.18f, 0.8f}, {1.5f, 0.18f, 0.9f}, {2, 0.18f, 0.85f}, {2.75f, 0.18f, 0.8f}, {3.5f, 0.18f, 0.9f}},
     false},
    {"twofour", RHYTHM_LABELS[14], "chords on the backbeat: country, reggae", {{1, 0.45f, 1}, {3, 0.45f, 0.95f}}, false},
    {"bossa", RHYTHM_LABELS[15], "bossa nova comping", {{0, 1, 1}, {1.5f, 1, 0.85f}, {3, 0.9f, 0.9f}}, false},
    {"anthem", RHYTHM_LABELS[16], "driving eighths accented 3-3-2: pop and rock choruses",
     {{0, 0.45f, 1}, {0.5f, 0.4f, 0.62f}, {1, 0.4f, 0.7f}, {1.5f, 0.45f, 0.95f}, {2, 0.4f, 0.66f}, {2.5f, 0.4f, 0.72f},
      {3, 0.45f, 0.93f}, {3.5f, 0.4f, 0.66f}},
     false},
    {"neo", RHYTHM_LABELS[17],
     "a long chord, a ghosted sixteenth and a push on every half bar: neo-soul and R&B keys",
     {{0, 0.7f, 1}, {0.75f, 0.2f, 0.55f}, {1.5f, 0.4f, 0.8f}, {2, 0.7f, 0.95f}, {2.75f, 0.2f, 0.55f}, {3.5f, 0.4f, 0.8f}},
     false},
    {"push", RHYTHM_LABELS[18],
     "short stabs on the offbeats with a sixteenth push into the 'and' of three: deep house",
     {{0.5f, 0.28f, 1}, {1.5f, 0.28f, 0.85f}, {2.25f, 0.18f, 0.7f}, {2.5f, 0.28f, 0.95f}, {3.5f, 0.28f, 0.85f}}, false},
    {"church", RHYTHM_LABELS[19],
     "12/8 ballad: each beat struck with a triplet pickup into the next: gospel and soul ballads",
     {{0, 0.62f, 1}, {0.667f, 0.3f, 0.55f}, {1, 0.62f, 0.82f}, {1.667f, 0.3f, 0.6f}, {2, 0.62f, 0.95f}, {2.667f, 0.3f, 0.55f},
      {3, 0.62f, 0.82f}, {3.667f, 0.3f, 0.6f}},
     false},
};

// After the description come voices, centre, low, high, bass, style and rootless: "stab" has four
// voices around note 67 within 57 to 86. Row 1 must stay the general default, since producer() and
// SetDef both refer to it by index.
const ProducerVoicing PRODUCER_VOICINGS[16] = {
    {"stab", "four-note close stabs, rootless over the bass, up where they cut", 4, 67, 57, 86, 1, 0, true},
    {"piano", "two-hand piano: close chord with its root, bass an octave down", 4, 64, 52, 84, 1, 0, false},
    {"organ", "close organ chords in the middle register", 4, 63, 53, 80, 1, 0, true},
    {"neo", "drop-2 rootless voicings with the tensions on top", 5, 64, 52, 86, 1, 3, true},
    {"gospel", "tight five-note upper structures over the bass", 5, 68, 57, 88, 1, 0, true},
    {"pop", "open triads and add9s, root in the bass", 4, 62, 50, 84, 1, 1, false},
    {"rock", "low, full triads like a rhythm guitar", 3, 57, 47, 74, 1, 0, false},
    {"guitar", "open guitar-like shapes", 4, 60, 48, 80, 1, 1, false},
    {"trap", "dark close chords in the low-mid register, no bass (the 808 has it)", 4, 60, 50, 76, 0, 0, false},
    {"keys", "drop-2 electric piano voicings", 4, 62, 52, 82, 1, 3, true},
    {"jazz", "drop-2 rootless piano voicings", 4, 62, 52, 82, 1, 3, true},
    {"lush", "wide spread voicings for pads and supersaws", 5, 62, 48, 88, 1, 2, false},
    {"anthem", "big spread triads and add9s", 4, 62, 48, 86, 1, 2, false},
    {"strings", "orchestral spread with the root low", 4, 60, 45, 84, 1, 2, false},
    {"funk", "high, tight stabs", 4, 70, 60, 88, 1, 0, true},
    {"quartal", "chords stacked in fourths", 4, 64, 52, 88, 1, 6, false},
};

// Keeps letters and digits of any script in lower case and puts one dash for each run of other
// characters between them: "Deep House / R&B!" gives "deep-house-r-b". Text without a letter or
// digit gives an empty string.
std::string slug(std::string_view text) {
  const std::string low = text::to_lower(text);
  std::string out;
  bool dash = false;
  size_t i = 0;
  while (i < low.size()) {
    utf8proc_int32_t c = -1;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(low.data() + i),
                              static_cast<utf8proc_ssize_t>(low.size() - i), &c);
    // For invalid UTF-8 utf8proc returns a negative length. Stepping one byte and treating it as a
    // separator keeps the loop moving.
    if (n <= 0) n = 1, c = -1;
    const bool alnum = c >= 0 && text::is_alphanumeric(char32_t(c));
    if (alnum) {
      // The dash is written only when another letter or digit follows, so there is none at either
      // end.
      if (dash && !out.empty()) out += '-';
      dash = false;
      out.append(low, i, size_t(n));
    } else {
      dash = true;
    }
    i += size_t(n);
  }
  return out;
}

// Brings spellings of a genre to one form for comparison, so both sides must pass through it. The
// result is not meant for display.
std::string norm(std::string_view text) {
  std::string s = text::to_lower(text::trim(text));
  for (char& c : s)
    if (c == '&' || c == '-' || c == '_') c = ' ';
  std::string collapsed;
  for (auto w : words(s)) collapsed += (collapsed.empty() ? "" : " ") + std::string(w);
  // "R&B" has become "r b" by now and goes through "rnb" to "r&b", where "RnB" ends too. "Lo-Fi"
  // is already "lo fi", and "lofi" is brought to it last.
  collapsed = replace_all(std::move(collapsed), "r b", "rnb");
  collapsed = replace_all(std::move(collapsed), "rnb", "r&b");
  return replace_all(std::move(collapsed), "lofi", "lo fi");
}

// Accepts the short name or the label in any case and punctuation: "Half Notes" and "half" both
// find row 1. An unknown name gives null, which parse_progressions reports as an error.
const Rhythm* rhythm(std::string_view name) {
  const std::string s = slug(name);
  for (const Rhythm& r : RHYTHMS)
    if (r.slug == s || slug(r.label) == s) return &r;
  return nullptr;
}

// The name must match exactly, case included. An unknown one gets "piano" rather than an error, so
// the result can be used without a check.
const ProducerVoicing& producer(std::string_view name) {
  for (const auto& p : PRODUCER_VOICINGS)
    if (p.name == name) return p;
  return PRODUCER_VOICINGS[1];
}

// Reads '@' headers, each followed by its labelled chord lines. The first error ends the reading
// and is returned in place of all the sets.
Result<std::vector<SetDef>> parse_sets(std::string_view text) {
  std::vector<SetDef> out;
  std::optional<Error> failure;
  auto fail = [&](size_t line, std::string message) {
    // Returning false is what makes each_line stop, so the callback can record an error and leave
    // in one statement.
    failure = Error{"sets.txt line " + std::to_string(line) + ": " + message};
    return false;
  };
  each_line(text, [&](size_t line, std::string_view t) {
    if (t.empty() || t[0] == '#') return true;
    if (t[0] == '@') {
      const auto parts = split(t.substr(1), '|');
      // Name, genre, moods, key, producer and description. The count is exact, so no field may
      // contain a '|'.
      if (parts.size() != 6) return fail(line, "a set header has 6 fields");
      auto key = Key::parse(parts[3]);
      if (!key) return fail(line, key.error().message);
      SetDef s;
      s.name = std::string(parts[0]);
      s.genre = text::to_lower(parts[1]);
      s.moods = lower_words(parts[2]);
      s.key = *key;
      s.producer = &producer(parts[4]);
      s.about = std::string(parts[5]);
      out.push_back(std::move(s));
      return true;
    }
    if (out.empty()) return fail(line, "chords before a set header");
    const size_t colon = t.find(':');
    if (colon == std::string_view::npos) return fail(line, "expected main:, colour: or rich:");
    const std::string_view label = text::trim(t.substr(0, colon));
    // Chord lines belong to the latest header, whose key is already known and is used to check
    // them.
    SetDef& s = out.back();
    std::vector<std::string>* list = label == "main"                       ? &s.main
                                     : label == "colour" || label == "color" ? &s.colour
                                     : label == "rich"                       ? &s.rich
                                                                             : nullptr;
    if (!list) return fail(line, "unknown line '" + std::string(label) + "'");
    std::vector<std::string> chords;
    std::vector<bool> marks;
    // The chords are collected apart and moved in once the whole line has been read, so a second
    // line with the same label replaces the first instead of adding to it.
    for (auto w : words(t.substr(colon + 1))) {
      std::string_view bare = w;
      while (bare.starts_with("!")) bare.remove_prefix(1);
      auto c = theory::parse_roman(bare, s.key);
      if (!c) return fail(line, c.error().message);
      chords.emplace_back(w);
      // The word keeps its "!" in the stored text, and the mark is also noted as a flag; the chord
      // check sees the bare numeral.
      marks.push_back(bare.size() != w.size());
    }
    *list = std::move(chords);
    // Flags are kept for the main chords alone, one for each, so chromatic and main share their
    // indices.
    if (list == &s.main) s.chromatic = std::move(marks);
    return true;
  });
  if (failure) return *failure;
  // Checked after the last line because a set's chord lines may come in any order. The rich list
  // may be left out, but if given it needs seven chords to pair with the main ones.
  for (const auto& s : out)
    if (s.main.size() != 7 || s.colour.size() != 5 || (s.rich.size() != 0 && s.rich.size() != 7))
      return Error{"set '" + s.name + "' needs 7 main and 5 colour chords"};
  return out;
}

// One progression per line: name, genre, moods, key, rhythm, chords and description. As in
// parse_sets, the first error discards everything.
Result<std::vector<ProgDef>> parse_progressions(std::string_view text) {
  std::vector<ProgDef> out;
  std::optional<Error> failure;
  auto fail = [&](size_t line, std::string message) {
    failure = Error{"progressions.txt line " + std::to_string(line) + ": " + message};
    return false;
  };
  each_line(text, [&](size_t line, std::string_view t) {
    if (t.empty() || t[0] == '#') return true;
    const auto parts = split(t, '|');
    if (parts.size() != 7) return fail(line, std::to_string(parts.size()) + " fields, expected 7");
    auto key = Key::parse(parts[3]);
    if (!key) return fail(line, key.error().message);
    const Rhythm* r = rhythm(parts[4]);
    if (!r) return fail(line, "unknown rhythm '" + std::string(parts[4]) + "'");
    ProgDef p;
    p.name = std::string(parts[0]);
    p.genre = text::to_lower(parts[1]);
    p.moods = lower_words(parts[2]);
    p.key = *key;
    p.rhythm = r;
    p.about = std::string(parts[6]);
    for (auto w : words(parts[5])) {
      std::string_view numeral = w;
      // A chord without a length lasts a whole bar of four beats; "IV:2" lasts two.
      double beats = 4;
      if (const size_t colon = w.rfind(':'); colon != std::string_view::npos) {
        numeral = w.substr(0, colon);
        std::string_view len = w.substr(colon + 1);
        // std::from_chars does not accept a leading plus, so "+2" is read as "2".
        if (len.starts_with("+")) len.remove_prefix(1);
        const auto [end, ec] = std::from_chars(len.data(), len.data() + len.size(), beats);
        // The number must use up all the text after the colon, so "IV:2x" and "IV:" are both
        // errors.
        if (len.empty() || ec != std::errc() || end != len.data() + len.size())
          return fail(line, "bad length in '" + std::string(w) + "'");
      }
      auto c = theory::parse_roman(numeral, p.key);
      if (!c) return fail(line, c.error().message);
      // The parsed chord served only as a check. The numeral itself is kept, because in_key reads
      // it again for the key asked for.
      p.chords.emplace_back(std::string(numeral), beats);
    }
    out.push_back(std::move(p));
    return true;
  });
  if (failure) return *failure;
  return out;
}

const std::vector<SetDef>& sets() {
  // The language runs this initialiser once, even when several threads make the first call
  // together. The vector is const, so pointers to its elements stay good.
  static const std::vector<SetDef> parsed = parsed_or_stop(parse_sets(SETS_TEXT), "sets.txt");
  return parsed;
}

const std::vector<ProgDef>& progressions() {
  static const std::vector<ProgDef> parsed = parsed_or_stop(parse_progressions(PROGRESSIONS_TEXT), "progressions.txt");
  return parsed;
}

// An exact id is looked for through the whole library first, so it beats an earlier partial match.
// After that the first set whose id contains the text or whose genre equals it is taken; an empty
// slug is contained in every id and so finds the first set.
const SetDef* find_set(std::string_view text) {
  const std::string s = slug(text);
  const auto& all = sets();
  for (const auto& set : all)
    if (set.id() == s) return &set;
  const std::string n = norm(text);
  for (const auto& set : all)
    if (contains(set.id(), s) || norm(set.genre) == n) return &set;
  return nullptr;
}

// Tries exact names before partial ones, like find_set, but does not look at the genre.
const ProgDef* find_progression(std::string_view text) {
  const std::string s = slug(text);
  const auto& all = progressions();
  for (const auto& p : all)
    if (slug(p.name) == s) return &p;
  for (const auto& p : all)
    if (contains(slug(p.name), s)) return &p;
  return nullptr;
}

std::vector<std::string> genres() {
  std::vector<std::string> out;
  for (const auto& s : sets()) out.push_back(s.genre);
  for (const auto& p : progressions()) out.push_back(p.genre);
  // std::unique removes only neighbouring duplicates, so the sort has to come first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string SetDef::id() const { return slug(name); }

SetChords SetDef::chords(std::optional<Key> in) const {
  SetChords c;
  // Without a key the set sounds in its own; with one, the same numerals are read from the new
  // tonic.
  c.key = in.value_or(key);
  for (const auto& w : main) {
    std::string_view bare = w;
    while (bare.starts_with("!")) bare.remove_prefix(1);
    c.main.push_back(read_or_c(bare, c.key));
  }
  // A full list written by hand is used as it is. Otherwise each main chord gains up to one tone
  // from enrich, so rich[i] still belongs to main[i].
  if (rich.size() == 7) {
    for (const auto& w : rich) c.rich.push_back(read_or_c(w, c.key));
  } else {
    for (const auto& m : c.main) c.rich.push_back(theory::enrich(m, c.key, 1));
  }
  for (const auto& w : colour) c.colour.push_back(read_or_c(w, c.key));
  return c;
}

// All criteria given must hold, and blank ones are ignored. The genre may also be part of the
// set's name, and the query can find the name of the set's own key.
bool SetDef::matches(std::optional<std::string_view> g, std::optional<std::string_view> mood,
                     std::optional<std::string_view> query) const {
  if ((g = given(g))) {
    const std::string n = norm(*g);
    if (n != norm(genre) && !contains(norm(name), n)) return false;
  }
  if (!mood_matches(moods, given(mood))) return false;
  return query_matches(name + " " + genre + " " + joined(moods) + " " + about + " " + key.name(), given(query));
}

// Only the chords move to the new key; the order and the lengths in beats stay as written.
std::vector<std::pair<ChordSym, double>> ProgDef::in_key(std::optional<Key> in) const {
  const Key k = in.value_or(key);
  std::vector<std::pair<ChordSym, double>> out;
  out.reserve(chords.size());
  for (const auto& [numeral, beats] : chords) out.emplace_back(read_or_c(numeral, k), beats);
  return out;
}

std::string ProgDef::numerals() const {
  std::string s;
  for (const auto& c : chords) s += (s.empty() ? "" : " ") + c.first;
  return s;
}

// Stricter than the set's version, since the genre must be equal and the name is not tried. The
// query searches the numerals in place of the key's name.
bool ProgDef::matches(std::optional<std::string_view> g, std::optional<std::string_view> mood,
                      std::optional<std::string_view> query) const {
  if ((g = given(g)) && norm(*g) != norm(genre)) return false;
  if (!mood_matches(moods, given(mood))) return false;
  return query_matches(name + " " + genre + " " + joined(moods) + " " + about + " " + numerals(), given(query));
}

// Adds the same single tone that chords() uses for a set without a rich list, so both agree for
// the same chord and key.
ChordSym richer(const ChordSym& chord, const Key& key) { return theory::enrich(chord, key, 1); }

// Returns the numeral and the function as plain values, both measured in the same key; no JSON is
// built here.
std::pair<std::string, theory::Func> func_json(const ChordSym& chord, const Key& key) {
  return {theory::roman_of(chord, key), theory::classify(chord, key)};
}

}  // namespace plenvor::lindell::library
