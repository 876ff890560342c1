// Chord symbols: the suffix grammar, canonical names of tone sets and the views of a chord.
#include <algorithm>

#include "lindell/theory.h"
#include "text/trim.h"

namespace plenvor::lindell::theory {
namespace {

// The search resumes behind the inserted text, so a replacement is not itself searched again.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

// "mi" becomes "m" everywhere except inside "omit".
void replace_mi(std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // An "mi" that follows an "o" and is followed by "t" belongs to "omit": "mi7omit5" becomes
    // "m7omit5".
    const bool in_omit = i > 0 && s[i - 1] == 'o' && s.compare(i, 3, "mit") == 0;
    if (s.compare(i, 2, "mi") == 0 && !in_omit) {
      out += 'm';
      ++i;
    } else {
      out += s[i];
    }
  }
  s = std::move(out);
}

std::string cleaned(std::string_view text) {
  std::string s;
  // Dropping brackets, spaces and commas lets "7(b9, #11)" read as "7b9#11". It is also what makes
  // the parentheses written by ChordSym::name readable again.
  for (char c : text)
    if (c != ' ' && c != '(' && c != ')' && c != ',') s += c;
  static constexpr std::pair<std::string_view, std::string_view> BEFORE_MI[] = {
      {"\u266D", "b"}, {"\u266F", "#"}, {"\u0394", "maj"}, {"^", "maj"},  {"\u00F87", "m7b5"},
      {"\u00F8", "m7b5"}, {"\u00B0", "dim"}, {"\u2212", "-"}, {"aug", "+"}, {"min", "m"},
  };
  // The order of the table matters. The half-diminished sign with a 7 comes before the bare sign,
  // which would otherwise leave "m7b57", and "min" has to be gone before replace_mi, which would
  // turn it into "mn".
  for (const auto& [from, to] : BEFORE_MI) replace_all(s, from, to);
  replace_mi(s);
  // This has to run before the next line, which would make "mmajaj" of "mMaj".
  replace_all(s, "mMaj", "mmaj");
  replace_all(s, "mM", "mmaj");
  replace_all(s, "6/9", "69");
  replace_all(s, "dom", "");
  if (s.starts_with("M")) {
    s = "maj" + s.substr(1);
    if (s == "maj") s.clear();
  }
  // Only a leading minus means minor. Later ones stay, since parse_suffix reads "-5", "-9" and
  // "-13" as flats.
  if (s.starts_with("-")) s = "m" + s.substr(1);
  if (s.starts_with("o")) s = "dim" + s.substr(1);
  return s;
}

Error cant_read(std::string_view what) { return Error{"can't read '" + std::string(what) + "'"}; }

}  // namespace

int Tone::semitones() const {
  // Degrees above 7 reuse the entry of the simple degree and add an octave: 9 gives (9 + 6) % 7 =
  // 1, the entry of degree 2, plus 12.
  return MAJOR_STEPS[(degree + 6) % 7] + (degree > 7 ? 12 : 0) + alteration;
}

std::vector<Tone> sorted_tones(std::vector<Tone> tones) {
  std::stable_sort(tones.begin(), tones.end(), [](Tone a, Tone b) { return a.order() < b.order(); });
  // unique removes only equal neighbours, so it depends on the sort. "9add9" yields the ninth
  // twice, and one of them goes here.
  tones.erase(std::unique(tones.begin(), tones.end()), tones.end());
  return tones;
}

// Reads the cleaned suffix from left to right: quality, then number, then any run of modifiers.
// These only set flags and lists; the tones are put together at the end, so that sus, omitted and
// altered tones can override what the number implies.
Result<std::vector<Tone>> parse_suffix(std::string_view text) {
  std::string s = cleaned(text);
  std::string_view t = s;

  // Power chords are settled first, because the number branch below accepts a 5 without dropping
  // the third and would make "5" a major triad.
  if (t == "5" || t == "5no3") return std::vector<Tone>{{1, 0}, {5, 0}};
  if (t.starts_with("5add")) {
    const std::string_view tail = t.substr(4);
    if (tail == "2" || tail == "9") return std::vector<Tone>{{1, 0}, {5, 0}, {9, 0}};
    if (tail == "4" || tail == "11") return std::vector<Tone>{{1, 0}, {5, 0}, {11, 0}};
    return Error{"can't read 'add" + std::string(tail) + "'"};
  }

  // Both are alterations against the major scale: 0 is a major third or perfect fifth, -1 the flat
  // and 1 the sharp form.
  int third = 0, fifth = 0;
  bool maj_mark = false, dim_mark = false;
  auto eat = [&t](std::string_view p) {
    if (!t.starts_with(p)) return false;
    t.remove_prefix(p.size());
    return true;
  };
  // "maj" has to be tried before "m", which would take its first letter and leave "aj".
  if (eat("mmaj")) {
    third = -1, maj_mark = true;
  } else if (eat("maj")) {
    maj_mark = true;
  } else if (eat("dim")) {
    third = -1, fifth = -1, dim_mark = true, maj_mark = eat("maj");
  } else if (eat("+")) {
    fifth = 1, maj_mark = eat("maj");
  } else if (eat("m")) {
    third = -1, maj_mark = eat("maj");
  }
  // This is the seventh a bare number stands for: flat in "7", double flat in "dim7" and major in
  // "maj7". The major mark wins over the diminished one, as in "dimmaj7".
  const int default_seventh = maj_mark ? 0 : dim_mark ? -2 : -1;

  std::optional<int> seventh;
  int sus = 0, ext = 0;
  bool sixth = false, no3 = false, no5 = false;
  std::vector<Tone> altered, added;

  size_t digits = 0;
  while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
  // The whole run of digits counts as one number, so "13" is not read as 1 and 3, and "79" is
  // refused rather than split.
  const std::string_view number = t.substr(0, digits);
  t.remove_prefix(digits);
  if (number.empty()) {
    // A minor or diminished chord marked major implies the seventh even without a number, whereas
    // "maj" alone stays a triad.
    if (maj_mark && third == -1) seventh = 0;
  } else if (number == "2") {
    sus = 2;
  } else if (number == "4") {
    sus = 4;
  } else if (number == "5") {
  } else if (number == "6") {
    sixth = true;
  } else if (number == "69") {
    sixth = true;
    added.push_back({9, 0});
  } else if (number == "7" || number == "9" || number == "11" || number == "13") {
    seventh = default_seventh;
    ext = number == "7" ? 0 : std::stoi(std::string(number));
  } else {
    return cant_read(number);
  }

  // The result depends on the seventh known at the moment of the call: "7add13" adds a 13, "add13"
  // alone a 6.
  auto add13 = [&] { added.push_back(seventh ? Tone{13, 0} : Tone{6, 0}); };
  // Each pass takes one modifier off the front or returns an error, so the loop ends. Longer forms
  // come before their own beginnings: "sus" tried before "sus4" would leave a stray 4.
  while (!t.empty()) {
    if (eat("sus2")) sus = 2;
    else if (eat("sus4") || eat("sus")) sus = 4;
    else if (eat("alt")) {
      // "7alt" thus becomes 1, 3, b7, b9, #9 and b13, without a fifth. A later "b5" or "#5" brings
      // an altered fifth back by clearing no5.
      altered.insert(altered.end(), {{9, -1}, {9, 1}, {13, -1}});
      no5 = true;
      if (!seventh) seventh = -1;
    } else if (eat("add#11")) added.push_back({11, 1});
    else if (eat("add9") || eat("add2")) added.push_back({9, 0});
    else if (eat("add11") || eat("add4")) added.push_back({11, 0});
    else if (eat("add13") || eat("add6")) add13();
    else if (eat("addb9")) added.push_back({9, -1});
    else if (eat("no3") || eat("omit3")) no3 = true;
    else if (eat("no5") || eat("omit5")) no5 = true;
    else if (eat("maj7")) seventh = 0;
    else if (eat("maj9")) seventh = 0, ext = std::max(ext, 9);
    else if (eat("b5") || eat("-5")) fifth = -1, no5 = false;
    else if (eat("#5") || eat("+5")) fifth = 1, no5 = false;
    else if (eat("b9") || eat("-9")) altered.push_back({9, -1});
    else if (eat("#9") || eat("+9")) altered.push_back({9, 1});
    else if (eat("#11") || eat("+11")) altered.push_back({11, 1});
    else if (eat("b13") || eat("-13")) altered.push_back({13, -1});
    else if (eat("9")) added.push_back({9, 0});
    else if (eat("11")) added.push_back({11, 0});
    else if (eat("13")) add13();
    else if (eat("7")) {
      // A seventh that was set earlier keeps its kind; a late 7 only fills a gap, as in "sus7".
      if (!seventh) seventh = default_seventh;
    } else return cant_read(t);
  }

  std::vector<Tone> tones{{1, 0}};
  // A suspension takes the place of the third, so the third's alteration is then ignored.
  if (sus) tones.push_back({uint8_t(sus), 0});
  else if (!no3) tones.push_back({3, int8_t(third)});
  if (!no5) tones.push_back({5, int8_t(fifth)});
  if (sixth) tones.push_back({6, 0});
  if (seventh) tones.push_back({7, int8_t(*seventh)});
  // Looks at the tones actually built, so a minor quality whose third was suspended or omitted
  // does not count.
  const bool minor_third = std::find(tones.begin(), tones.end(), Tone{3, -1}) != tones.end();
  if (ext >= 9) tones.push_back({9, 0});
  // "11" brings its eleventh over any third, but "13" only over a minor one: "13" gives 9 and 13,
  // "m13" gives 9, 11 and 13. With sus4 the fourth is already there.
  if (ext >= 11 && sus != 4 && (ext == 11 || minor_third)) tones.push_back({11, 0});
  if (ext >= 13) tones.push_back({13, 0});
  for (Tone a : altered) {
    // Only the plain tone of that degree is replaced. "13b9" loses its natural ninth, while
    // "7b9#9" keeps both altered ones.
    tones.erase(std::remove(tones.begin(), tones.end(), Tone{a.degree, 0}), tones.end());
    tones.push_back(a);
  }
  // Added tones go in after the replacement, so "7b9add9" keeps both ninths.
  tones.insert(tones.end(), added.begin(), added.end());
  return sorted_tones(std::move(tones));
}

// Works from the tones alone: picks a number and a head, then appends sus, fifths, alterations and
// added tones. The spellings have to stay within what parse_suffix reads, so a change to one of
// the two needs a look at the other.
std::string canonical_suffix(std::span<const Tone> tones) {
  auto has = [&](int d, int a) { return std::find(tones.begin(), tones.end(), Tone{uint8_t(d), int8_t(a)}) != tones.end(); };
  auto has_degree = [&](int d) {
    return std::any_of(tones.begin(), tones.end(), [d](Tone t) { return t.degree == d; });
  };
  if (tones.size() == 2 && has(5, 0)) return "5";

  const bool m3 = has(3, -1), M3 = has(3, 0), any3 = has_degree(3);
  const bool sus2 = has_degree(2) && !any3, sus4 = has_degree(4) && !any3;
  const bool b5 = has(5, -1), s5 = has(5, 1);
  const bool bb7 = has(7, -2), b7 = has(7, -1), maj7 = has(7, 0), sev = bb7 || b7 || maj7;
  const bool six = has(6, 0), n9 = has(9, 0), n11 = has(11, 0), n13 = has(13, 0);

  std::string alts;
  if (has(9, -1)) alts += "b9";
  if (has(9, 1)) alts += "#9";
  if (has(11, 1)) alts += "#11";
  if (has(13, -1)) alts += "b13";

  // The number is the largest whose implied tones are all there (an altered 9 or 11 stands in for
  // the plain one: the alteration replaces it when the name is read): 13 brings 9 and, over a
  // minor third, 11; 11 brings 9. An 11 or 13 the number leaves out is added by name.
  const bool any9 = has_degree(9), any11 = has_degree(11);
  int n = 7;
  if (sev && n9) n = 9;
  if (sev && n11 && any9 && !(M3 && !m3)) n = 11;
  if (sev && n13 && any9 && (!m3 || any11)) n = 13;
  // With 1, 3, 5, b7, 9 and 11 the major third keeps the number at 9, and the eleventh is spelled
  // out: "9add11". Over a minor third the same set is "m11".
  const bool add11_mark = sev && n11 && !(n == 11 || (n == 13 && m3));
  const bool add13_mark = sev && n13 && n != 13;
  const std::string num = std::to_string(n);
  const bool altered = M3 && has(9, -1) && has(9, 1) && has(13, -1);
  const auto six_text = [&] { return std::string(n9 ? "6/9" : "6"); };

  std::string head;
  bool plain = false;  // a head after which the fifth, 9 and 11 texts are left out
  if (m3) {
    if (b5 && bb7) {
      head = "\u00B07", plain = true;
    } else if (b5 && b7) {
      head = "m" + num + "b5", plain = true;
    } else if (b5 && !sev) {
      head = "\u00B0", plain = true;
    } else if (s5 && M3 && !sev) {
      head = "+", plain = true;
    } else if (maj7) {
      head = "mMaj" + num;
    } else if (b7) {
      if (altered) return "7alt";
      head = "m" + num;
    } else if (six && !sev) {
      head = "m" + six_text();
    } else {
      head = "m";
    }
  } else if (s5 && M3 && !sev) {
    head = "+", plain = true;
  } else if (maj7) {
    head = "maj" + num;
  } else if (b7) {
    if (altered) return "7alt";
    head = num;
  } else if (six) {
    head = six_text();
  }

  std::string fifths, adds;
  if (!plain) {
    // A minor major seventh keeps its flat fifth in the name, which would otherwise read back with a
    // perfect one.
    if (b5 && (!m3 || maj7)) fifths += "b5";
    if (s5 && sev) fifths += "#5";
    // With a sixth the ninth is already named by the "6/9" head.
    if (n9 && !six && !sev) adds += "add9";
    if (n11 && !sev) adds += "add11";
  }
  // The diminished seventh head carries no extension number, so its ninth and eleventh are spelled
  // out, as add9 and add11 after the 7.
  if (m3 && b5 && bb7) {
    if (n9) adds += "add9";
    if (n11) adds += "add11";
  } else {
    if (add11_mark) adds += "add11";
    if (add13_mark) adds += "add13";
  }
  const std::string sus = sus2 ? "sus2" : sus4 ? "sus4" : "";
  // The head has to lead, since parse_suffix takes a number only right after the quality, and its
  // seventh must be known before "add13" is read, or that would become a 6.
  std::string result = head + sus + fifths + alts + adds;
  // Every name reads with a fifth unless it says otherwise.
  if (!has_degree(5) && (any3 || sus2 || sus4)) result += "no5";
  return result;
}

Result<ChordSym> ChordSym::parse(std::string_view text) {
  const std::string_view t = text::trim(text);
  if (t.empty()) return Error{"empty chord symbol"};
  const auto root = Pitch::parse_prefix(t);
  if (!root) return Error{"'" + std::string(t) + "' does not start with a note name (A-G)"};
  std::string rest(t.substr(root->second));
  // Done before the search for a bass, so that the last slash of "C6/9/E" is the one before E and
  // "C6/9" has none.
  replace_all(rest, "6/9", "69");

  ChordSym c;
  c.root = root->first;
  const size_t slash = rest.rfind('/');
  if (slash != std::string::npos) {
    const std::string_view after = text::trim(std::string_view(rest).substr(slash + 1));
    const char first = after.empty() ? '\0' : after[0];
    // Without a note letter behind it the slash stays in the suffix. "C6 / 9" gets past the
    // replacement above because of its spaces, and cleaned joins it to "69" later.
    if ((first >= 'A' && first <= 'G') || (first >= 'a' && first <= 'g')) {
      const auto bass = Pitch::parse_prefix(after);
      // The note name has to use up all the text after the slash; anything left over is an error.
      if (!bass || bass->second != after.size())
        return Error{"can't read the bass note '" + std::string(after) + "'"};
      c.bass = bass->first;
      rest.resize(slash);
    }
  }
  // The suffix keeps the spelling it was given apart from the "6/9" change and trimming;
  // parse_suffix cleans its own copy.
  c.suffix = std::string(text::trim(rest));
  auto tones = parse_suffix(c.suffix);
  if (!tones) return Error{tones.error().message + " in '" + std::string(t) + "'"};
  c.tones = std::move(*tones);
  return c;
}

std::string ChordSym::name() const {
  // A suffix that starts with an accidental would be read as part of the root ("C" and "b5" as a
  // C flat power chord): it goes in parentheses, "C(b5)", which the suffix grammar reads past.
  const bool accidental_first = suffix.starts_with('b') || suffix.starts_with('#') ||
                                suffix.starts_with("\u266D") || suffix.starts_with("\u266F");
  std::string s = root.name() + (accidental_first ? "(" + suffix + ")" : suffix);
  if (bass) s += "/" + bass->name();
  return s;
}

ChordSym ChordSym::with_tones(std::vector<Tone> new_tones) const {
  ChordSym c;
  c.root = root;
  c.bass = bass;
  // Sorted first, so that duplicates are gone when canonical_suffix counts the tones. The old
  // suffix is dropped, since it may no longer fit them.
  c.tones = sorted_tones(std::move(new_tones));
  c.suffix = canonical_suffix(c.tones);
  return c;
}

std::vector<Pitch> ChordSym::spelled() const {
  std::vector<Pitch> out;
  out.reserve(tones.size());
  // Passes the degree distance as well as the semitones, so a #9 (8 steps) and a b3 (2 steps)
  // remain distinct requests.
  for (Tone t : tones) out.push_back(root.up(t.degree - 1, t.semitones()));
  return out;
}

std::vector<std::string> ChordSym::note_names() const {
  const auto pitches = spelled();
  std::vector<std::string> out;
  // The bass is listed only when it is not a chord tone: C/D gives D, C, E, G, but C/E stays C, E,
  // G. pcs differs here and puts the bass first in both cases.
  if (bass && std::find(pitches.begin(), pitches.end(), *bass) == pitches.end()) out.push_back(bass->name());
  for (const Pitch& p : pitches) out.push_back(p.name());
  return out;
}

std::vector<uint8_t> ChordSym::pcs() const {
  std::vector<uint8_t> out;
  auto put = [&out](int pc) {
    if (std::find(out.begin(), out.end(), uint8_t(pc)) == out.end()) out.push_back(uint8_t(pc));
  };
  if (bass) put(bass->pc());
  // Remainders of negative numbers are negative in C++, so -1 needs the added 12 to become 11; a
  // b13 at 20 semitones becomes 8.
  for (Tone t : tones) put((root.pc() + ((t.semitones() % 12) + 12)) % 12);
  return out;
}

uint16_t ChordSym::pc_mask() const {
  uint16_t m = 0;
  // Includes the bass, as pcs does, but loses the order.
  for (uint8_t pc : pcs()) m |= uint16_t(1u << pc);
  return m;
}

bool ChordSym::has(int degree, int alteration) const {
  return std::find(tones.begin(), tones.end(), Tone{uint8_t(degree), int8_t(alteration)}) != tones.end();
}

bool ChordSym::has_degree(int degree) const {
  return std::any_of(tones.begin(), tones.end(), [degree](Tone t) { return t.degree == degree; });
}

// Needs a major third and a flat seventh, so "7alt" counts and "7sus4" does not.
bool ChordSym::is_dominant() const { return has(3, 0) && has(7, -1); }
// Ignores the seventh, so "m7b5" counts as well as the diminished triad.
bool ChordSym::is_diminished() const { return has(3, -1) && has(5, -1); }

voicing::Chord ChordSym::rt() const {
  voicing::Chord c;
  c.root = uint8_t(root.pc());
  c.bass = bass ? uint8_t(bass->pc()) : c.root;
  // Compares pitch classes, so a bass equal to the root, as in C/C, is no slash chord.
  c.slash = c.bass != c.root ? 1 : 0;
  // At most eight tones are passed on, in the order of the tone list; the rest are left out.
  c.count = uint8_t(std::min<size_t>(tones.size(), 8));
  for (size_t i = 0; i < c.count; ++i) {
    // Clamped before the cast, because a negative count would wrap around: -1 would become 255.
    c.semis[i] = uint8_t(std::clamp(tones[i].semitones(), 0, 30));
    c.degree[i] = tones[i].degree;
    c.alter[i] = tones[i].alteration;
  }
  return c;
}

}  // namespace plenvor::lindell::theory
