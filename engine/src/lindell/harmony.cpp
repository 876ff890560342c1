// A chord's colour and function in a key: colour levels, added tensions, classification, Roman
// numerals and the spelling of voiced notes.
#include <algorithm>
#include <charconv>

#include "lindell/theory.h"
#include "text/trim.h"

namespace plenvor::lindell::theory {
namespace {

// Reads and writes chords as Roman numerals of a key, says what part a chord plays there, and
// makes it plainer or richer. Text enters through parse_roman, which takes the numeral off with
// roman_head and turns the rest into tones; roman_of goes the other way. enrich and classify
// compare pitch-class masks: a chord fits a scale when its mask is a subset of the scale's.
// complexity thins a chord itself but leaves additions to enrich. Nothing here changes shared
// state, so calls can come in any order.
constexpr size_t GENERAL_CANDIDATES[] = {7, 1, 4, 6, 5, 2, 3, 0};
// Both lists index SCALES and the first scale holding the whole chord wins, so their order decides
// the answer. enrich uses the general list even in a minor key; classify switches to this one.
constexpr size_t MINOR_CANDIDATES[] = {1, 4, 5, 2, 3, 0, 7, 6};
constexpr const char* NUMERALS[7] = {"I", "II", "III", "IV", "V", "VI", "VII"};

// In C++ -1 % 12 is -1, so 12 is added and the sum reduced again to give 11, a valid shift for
// in_mask.
int mod12(int v) { return ((v % 12) + 12) % 12; }
bool in_mask(uint16_t mask, int pc) { return (mask >> mod12(pc)) & 1u; }
bool is_power(const ChordSym& c) { return c.tones.size() == 2 && c.has(5, 0); }
uint16_t scale_mask(size_t scale, Pitch tonic) { return Key{scale, tonic}.mask(); }

// An accidental in semitones folded into -5..+6, written as signs.
int fold(int v) {
  const int d = mod12(v);
  return d <= 6 ? d : d - 12;
}
std::string signs(int accidental) {
  return std::string(size_t(std::max(accidental, 0)), '#') + std::string(size_t(std::max(-accidental, 0)), 'b');
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// The upper-case numeral of a pitch in the key, accidentals measured from the tonic's major scale.
std::string numeral_of(Pitch p, const Key& key) {
  // The letter picks the numeral and the semitones only the accidental, so enharmonic notes
  // differ. In C, Eb gives 3 - 0 - 4 = -1, "bIII", while D# gives 3 - 0 - 2 = 1, "#II".
  const int degree = ((int(p.letter) - int(key.tonic.letter)) % 7 + 7) % 7;
  return signs(fold(p.pc() - key.tonic.pc() - MAJOR_STEPS[degree])) + NUMERALS[degree];
}

// The degree counts from 1 and indexes MAJOR_STEPS directly, so it must be 1 to 7. In C, degree 3
// with accidental -1 goes up two letters and 4 - 1 = 3 semitones, to Eb.
Pitch degree_pitch(const Key& key, int degree, int accidental) {
  return key.tonic.up(degree - 1, MAJOR_STEPS[degree - 1] + accidental);
}

}  // namespace

std::string Func::describe() const {
  switch (kind) {
    case Kind::in_key: return "in key";
    case Kind::borrowed: return "borrowed from " + detail;
    case Kind::secondary_dominant: return "secondary dominant " + detail;
    case Kind::passing_diminished: return "passing diminished " + detail;
    case Kind::chromatic_colour: break;
  }
  return "chromatic colour";
}

// Level 0 keeps degrees up to 5, so a sus2 or sus4 survives; level 1 keeps up to 7; level 2 is the
// chord as written; 3 and above add one or two tones.
ChordSym complexity(const ChordSym& chord, const Key& key, uint8_t level) {
  if (level >= 4) return enrich(chord, key, 2);
  if (level == 3) return enrich(chord, key, 1);
  if (level == 2) return chord;
  if (level == 0 && is_power(chord)) return chord;
  const int top = level == 0 ? 5 : 7;
  std::vector<Tone> kept;
  for (Tone t : chord.tones)
    if (t.degree <= top) kept.push_back(t);
  // A 6 passes the limit of 7, so it is dropped separately, and only beside a seventh; a plain
  // sixth chord keeps it.
  if (level == 1 && chord.has_degree(7)) std::erase_if(kept, [](Tone t) { return t.degree == 6; });
  if (kept == chord.tones) return chord;
  return chord.with_tones(std::move(kept));
}

// Adds at most count tones, a seventh first and then 9, 11 and 13. A power chord instead gains
// just its third, whatever the count.
ChordSym enrich(const ChordSym& chord, const Key& key, size_t count) {
  const int root = chord.root.pc();
  const uint16_t key_mask = key.mask();
  if (is_power(chord)) {
    auto tones = chord.tones;
    // In C major, G5 tests 7 + 4 = 11, which is in the key, and becomes major; D5 tests 2 + 4 = 6,
    // which is not, and becomes minor.
    tones.push_back(in_mask(key_mask, root + 4) ? Tone{3, 0} : Tone{3, -1});
    return chord.with_tones(std::move(tones));
  }
  if (chord.has(7, -2)) return chord;
  if (chord.has(5, 1) && chord.has(3, 0) && !chord.has(7, -1)) return chord;

  const uint16_t pcs = chord.pc_mask();
  std::optional<uint16_t> ref;
  // The scale that supplies the tensions is the key if the chord fits it, else the first fitting
  // candidate on the same tonic, else a scale built on the chord's own root and chosen by its
  // third, fifth and seventh.
  if ((pcs & key_mask) == pcs) ref = key_mask;
  for (size_t i = 0; !ref && i < std::size(GENERAL_CANDIDATES); ++i) {
    const uint16_t m = scale_mask(GENERAL_CANDIDATES[i], key.tonic);
    if ((pcs & m) == pcs) ref = m;
  }
  if (!ref) {
    size_t scale = 0;
    if (chord.has(3, 0) && chord.has(7, -1)) scale = 7;
    else if (chord.has(3, -1)) scale = chord.has(5, -1) ? 11 : 4;
    ref = scale_mask(scale, chord.root);
  }

  std::vector<Tone> tones = chord.tones;
  // These helpers look at the growing list, not at the original chord, so a seventh added below
  // counts when the 11 is considered.
  auto has_degree = [&tones](int d) {
    return std::any_of(tones.begin(), tones.end(), [d](Tone t) { return t.degree == d; });
  };
  auto has = [&tones](Tone t) { return std::find(tones.begin(), tones.end(), t) != tones.end(); };
  size_t added = 0;
  if (count >= 1 && !has_degree(7) && !has_degree(6)) {
    const bool dim = chord.has(3, -1) && chord.has(5, -1);
    // The minor seventh is tried first. In C major, G finds 7 + 10 = 17, pitch class 5, and gets
    // it; C finds 10 missing and 11 present, and gets a major seventh.
    if (in_mask(*ref, root + 10)) tones.push_back({7, -1}), ++added;
    else if (dim && in_mask(*ref, root + 9)) tones.push_back({7, -2}), ++added;
    else if (!dim && in_mask(*ref, root + 11)) tones.push_back({7, 0}), ++added;
  }
  // Taken from the chord as passed in, so a triad that has just gained a minor seventh does not
  // count as dominant here.
  const bool dominant = chord.has(3, 0) && chord.has(7, -1);
  for (int degree : {9, 11, 13}) {
    if (added >= count) break;
    if (has_degree(degree)) continue;
    if (degree == 9 && has_degree(2)) continue;
    if (degree == 11 && has_degree(4)) continue;
    const int semis = degree == 9 ? 14 : degree == 11 ? 17 : 21;
    // Over a major third the natural 11 is not used: the choice is a raised 11 or none. In C
    // major, Fmaj9 has 5 + 6 = 11 in the key and takes it.
    if (degree == 11 && !has({3, -1}) && has_degree(3)) {
      if (in_mask(*ref, root + 6) && has_degree(7)) tones.push_back({11, 1}), ++added;
      continue;
    }
    if (in_mask(*ref, root + semis)) {
      tones.push_back({uint8_t(degree), 0}), ++added;
    } else if (dominant && degree != 11) {
      // A dominant whose natural 9 or 13 lies outside the scale gets the flattened one, without a
      // test that the scale holds it.
      tones.push_back({uint8_t(degree), -1}), ++added;
    }
  }
  if (added == 0) return chord;
  return chord.with_tones(std::move(tones));
}

Func classify(const ChordSym& chord, const Key& key) {
  const uint16_t pcs = chord.pc_mask();
  const uint16_t key_mask = key.mask();
  if ((pcs & key_mask) == pcs) return {Func::Kind::in_key, ""};

  const bool dom7 = chord.has(3, 0) && chord.has(7, -1);
  // A chord can act as a dominant if it has a major third and either a minor seventh or no major
  // seventh, sixth or raised fifth.
  const bool capable = chord.has(3, 0) && (chord.has(7, -1) || !(chord.has(7, 0) || chord.has(6, 0) || chord.has(5, 1)));
  const auto& list = key.is_minor() ? std::span<const size_t>(MINOR_CANDIDATES) : std::span<const size_t>(GENERAL_CANDIDATES);
  const char* fitting = nullptr;
  for (size_t scale : list) {
    if (scale == key.scale) continue;
    const uint16_t m = scale_mask(scale, key.tonic);
    if ((pcs & m) == pcs) {
      // The Func built from this pointer reads up to a terminating zero, so the labels in SCALES
      // must end in one.
      fitting = SCALES[scale].label.data();
      break;
    }
  }
  const int root = chord.root.pc(), tonic = key.tonic.pc();
  // The dominant of the home tonic is settled first, so it does not reach the tests below and come
  // out as "V7/I".
  if (mod12(root + 5) == tonic && capable) {
    if (fitting) return {Func::Kind::borrowed, fitting};
    return {Func::Kind::secondary_dominant, chord.has(7, -1) ? "V7" : "V"};
  }

  const auto& iv = SCALES[key.scale].intervals;
  const bool five_tests = key.scale != 8 && key.scale != 9 && key.scale != 10;
  auto index_of = [&](int pc) -> std::optional<size_t> {
    for (size_t i = 0; i < iv.size(); ++i)
      if (mod12(tonic + iv[i]) == mod12(pc)) return i;
    return std::nullopt;
  };
  auto usable = [&](int pc) {
    const auto i = index_of(pc);
    if (!i) return false;
    if (!five_tests) return true;
    // The target needs a perfect fifth above it within the scale. From the fourth degree on, the
    // same note is found as a fourth below: in major, 11 - 5 = 6 rules out the seventh degree.
    if (*i < 3) return *i + 4 < iv.size() && iv[*i + 4] - iv[*i] == 7;
    return iv[*i] - iv[*i - 3] == 5;
  };
  auto target = [&](Pitch p) {
    std::string text = numeral_of(p, key);
    if (iv.size() == 7) {
      // Dereferenced unchecked, so target may only be given a pitch whose class has passed usable.
      const size_t i = *index_of(p.pc());
      const size_t j = (i + 2) % 7;
      if (mod12(int(iv[j]) - int(iv[i])) == 3) text = lower(text);
    }
    return text;
  };
  // Targets a fourth up, a semitone down and a semitone up. In C major, A7 aims at 9 + 5 = 14, D,
  // whose third is minor: "V7/ii". Db7 aims at 1 + 11 = 12, C: "subV7/I".
  const int t = root + 5, s = root + 11, p = root + 1;
  if (dom7 && usable(t)) return {Func::Kind::secondary_dominant, "V7/" + target(chord.root.up(3, 5))};
  if (dom7 && usable(s)) return {Func::Kind::secondary_dominant, "subV7/" + target(chord.root.up(-1, -1))};
  if (chord.has(3, -1) && chord.has(5, -1) && usable(p))
    return {Func::Kind::passing_diminished, "vii\u00B07/" + target(chord.root.up(1, 1))};
  // Placed between the seventh chords and the plain triads, so a triad that fits a parallel scale
  // reads as borrowed before "V/" is tried.
  if (fitting) return {Func::Kind::borrowed, fitting};
  if (capable && usable(t)) return {Func::Kind::secondary_dominant, "V/" + target(chord.root.up(3, 5))};
  return {Func::Kind::chromatic_colour, ""};
}

std::optional<RomanHead> roman_head(std::string_view text) {
  RomanHead h;
  size_t i = 0;
  while (i < text.size()) {
    const std::string_view r = text.substr(i);
    if (r[0] == 'b') h.accidental -= 1, i += 1;
    else if (r[0] == '#') h.accidental += 1, i += 1;
    else if (r.starts_with("\u266D")) h.accidental -= 1, i += 3;
    else if (r.starts_with("\u266F")) h.accidental += 1, i += 3;
    else break;
  }
  // Longer numerals must come before their own prefixes, or "VII" would match as V with "II" left
  // over.
  static constexpr std::pair<std::string_view, int> CANDIDATES[] = {
      {"VII", 7}, {"III", 3}, {"VI", 6}, {"IV", 4}, {"II", 2}, {"V", 5}, {"I", 1}};
  const std::string_view r = text.substr(i);
  for (const auto& [numeral, degree] : CANDIDATES) {
    if (r.size() < numeral.size()) continue;
    const std::string_view got = r.substr(0, numeral.size());
    const bool upper = got == numeral;
    const bool low = got == lower(std::string(numeral));
    if (!upper && !low) continue;
    h.degree = degree;
    h.lower = low;
    h.rest = r.substr(numeral.size());
    return h;
  }
  return std::nullopt;
}

Result<ChordSym> parse_roman(std::string_view text, const Key& key) {
  const std::string_view t = text::trim(text);
  size_t slash = std::string_view::npos;
  // A slash before 9 belongs to a 6/9 chord, so "I6/9/3" is split at its second slash.
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] == '/' && (i + 1 >= t.size() || t[i + 1] != '9')) {
      slash = i;
      break;
    }
  const std::string_view head_text = text::trim(t.substr(0, slash));
  const auto head = roman_head(head_text);
  if (!head) return Error{"'" + std::string(t) + "' is not a Roman numeral chord"};

  ChordSym c;
  c.root = degree_pitch(key, head->degree, head->accidental);
  std::string suffix(head->rest);
  if (head->lower) {
    const std::string_view r = head->rest;
    // A lower-case numeral means minor: "ii7" becomes "m7" and "iimaj7" becomes "mMaj7". This test
    // must precede the one for "m", which "maj" would also pass.
    if (r.starts_with("maj")) {
      suffix = "mMaj" + std::string(r.substr(3));
    } else if (!(r.starts_with("dim") || r.starts_with("\u00B0") || r.starts_with("\u00F8") || r.starts_with("+") ||
                 r.starts_with("m") || r.starts_with("aug") || r.starts_with("sus") || r.starts_with("5") ||
                 r.starts_with("o"))) {
      suffix = "m" + suffix;
    }
  }
  for (size_t at = suffix.find("6/9"); at != std::string::npos; at = suffix.find("6/9", at + 2)) suffix.replace(at, 3, "69");
  auto tones = parse_suffix(suffix);
  if (!tones) return Error{tones.error().message + " in '" + std::string(t) + "'"};
  c.suffix = std::move(suffix);
  c.tones = std::move(*tones);

  if (slash != std::string_view::npos) {
    const std::string_view written = t.substr(slash + 1);
    const std::string_view b = text::trim(written);
    const auto bh = roman_head(b);
    // The bass is tried as a whole numeral, then as a number, then as a note name. Numbers count
    // from the key's tonic, not the chord's root: "V/3" in C has E in the bass.
    if (bh && bh->rest.empty()) {
      c.bass = degree_pitch(key, bh->degree, bh->accidental);
    } else {
      size_t i = 0;
      int acc = 0;
      while (i < b.size() && b[i] == 'b') --acc, ++i;
      while (i < b.size() && b[i] == '#') ++acc, ++i;
      std::string_view digits = b.substr(i);
      // std::from_chars takes a minus sign but no plus, so the plus is removed here and a minus
      // refused below.
      if (digits.starts_with("+")) digits.remove_prefix(1);
      int number = 0;
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
      const bool is_degree = !digits.empty() && digits[0] != '-' && ec == std::errc() &&
                             end == digits.data() + digits.size() && number >= 1 && number <= 7;
      if (is_degree) {
        c.bass = degree_pitch(key, number, acc);
      } else if (auto p = Pitch::parse_prefix(b); p && p->second == b.size()) {
        c.bass = p->first;
      } else {
        return Error{"can't read the bass '/" + std::string(written) + "' in '" + std::string(t) + "'"};
      }
    }
  }
  return c;
}

std::string roman_of(const ChordSym& chord, const Key& key) {
  const std::string numeral = numeral_of(chord.root, key);
  std::string out;
  if (chord.has(3, -1)) {
    std::string_view s = chord.suffix;
    std::string rest;
    // The longer prefixes go first, since cutting just "m" would turn "min7" into "in7". "mMaj7"
    // becomes "Maj7", to which parse_roman puts the "m" back.
    if (s.starts_with("m7b5")) rest = "\u00F87" + std::string(s.substr(4));
    else if (s.starts_with("min")) rest = s.substr(3);
    else if (s.starts_with("m") && !s.starts_with("maj")) rest = s.substr(1);
    else if (s.starts_with("-")) rest = s.substr(1);
    else rest = s;
    out = lower(numeral) + rest;
  } else {
    out = numeral + chord.suffix;
  }
  if (chord.bass) out += "/" + numeral_of(*chord.bass, key);
  return out;
}

// Gives one name per note in the same order. A chord tone's spelling wins over the bass's, and
// notes outside both follow the key's preference for flats or sharps.
std::vector<std::string> voiced_names(std::span<const uint8_t> notes, const ChordSym& chord, const Key& key) {
  std::vector<Pitch> pitches = chord.spelled();
  if (chord.bass) pitches.push_back(*chord.bass);
  const bool flats = prefers_flats(key);
  std::vector<std::string> out;
  out.reserve(notes.size());
  for (uint8_t note : notes) {
    auto it = std::find_if(pitches.begin(), pitches.end(), [note](Pitch p) { return p.pc() == note % 12; });
    out.push_back(spelled_midi(note, it != pitches.end() ? *it : spell_pc(note % 12, flats)));
  }
  return out;
}

}  // namespace plenvor::lindell::theory
