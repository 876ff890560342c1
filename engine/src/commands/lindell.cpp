/*
 * Turns JSON arguments into parameters and state text of the chord instrument, and into cues for a
 * running processor. For a set command, plugin_command parses the state, apply_set writes sound,
 * playing style and custom chords in that order, and the state is encoded back before the
 * description is made. The order matters because later arguments override or are read against what
 * earlier ones wrote, above all the key. Auditioning shares the key and chord readers but leaves
 * the snapshot alone and sends its result through the link.
 */
#include "commands/lindell.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include "dsp/lindell/mod.h"
#include "lindell/library.h"
#include "lindell/suggest.h"
#include "text/case.h"
#include "text/trim.h"

namespace plenvor::commands::lindell {
namespace {

namespace lib = plenvor::lindell::library;
using plenvor::lindell::LINDELL_PARAMS;
using plenvor::lindell::State;
using plenvor::lindell::proc::Cue;
using plenvor::lindell::proc::Link;

// Limits the step cues alone: play still lists the names of all chords in its answer.
constexpr size_t MAX_STEPS = 32;

// Null stands both for arguments that are no object and for an absent key, so callers need one
// test. The pointer leads into `args` and must not outlive it.
const json::Value* member(const json::Value& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  const auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

// Folds A to Z and compares other bytes exactly. The sizes are compared first because this form of
// std::equal trusts `b` to be as long as `a`.
bool same_ascii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto low = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return low(x) == low(y);
         });
}

std::string without(std::string text, std::string_view chars) {
  std::erase_if(text, [&](char c) { return chars.find(c) != std::string_view::npos; });
  return text;
}

// The whole text as a finite decimal number.
std::optional<double> decimal(std::string_view t) {
  double v = 0.0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars stops at the first character it cannot use, so the end is checked to refuse "60x".
  // It also reads "inf" and "nan", which isfinite turns away.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string joined(std::span<const std::string_view> names) {
  std::string out;
  for (const auto name : names) out += (out.empty() ? "" : ", ") + std::string(name);
  return out;
}

// Clamped into the parameter's range (NaN stays NaN) and stored under its name.
void put(dsp::ParamMap& params, std::string_view name, double value) {
  // A name without a row in the table stores nothing and reports nothing, so the names passed here
  // must match the table's.
  for (const auto& row : LINDELL_PARAMS) {
    if (row.name != name) continue;
    if (value < row.min) value = row.min;
    if (value > row.max) value = row.max;
    params.insert_or_assign(std::string(name), value);
    return;
  }
}

std::string lowered(std::string_view text) { return text::to_lower(text::trim(text)); }

// `top`: a number as it is, a chord tone's name, 0 for any other type.
Status put_top(const json::Value& v, dsp::ParamMap& params) {
  // put returns nothing; the comma stores the value first and then returns an empty Status, which
  // means success. The other put_ functions use the same form.
  if (v.is_number()) return put(params, "top", v.get<double>()), Status{};
  if (!v.is_string()) return put(params, "top", 0), Status{};
  static const std::pair<std::string_view, double> TOPS[] = {
      {"", 0},      {"any", 0},   {"auto", 0},  {"root", 1},   {"1", 1},       {"3", 3},   {"3rd", 3},
      {"third", 3}, {"5", 5},     {"5th", 5},   {"fifth", 5},  {"7", 7},       {"7th", 7}, {"seventh", 7},
      {"9", 9},     {"9th", 9},   {"ninth", 9}, {"tension", 9},
  };
  const std::string t = lowered(v.get<std::string>());
  for (const auto& [name, value] : TOPS)
    if (t == name) return put(params, "top", value), Status{};
  return Error{"top is any, root, 3, 5, 7 or 9"};
}

// `register`: a number as it is, low / mid / high, "set" or "auto" for the set's, or a number
// written as text; 0 for any other type.
Status put_register(const json::Value& v, dsp::ParamMap& params) {
  if (v.is_number()) return put(params, "register", v.get<double>()), Status{};
  if (!v.is_string()) return put(params, "register", 0), Status{};
  const std::string t = lowered(v.get<std::string>());
  // Stays empty when the text is neither a known word nor a number: " High " gives 74, "60" gives
  // 60 and "c4" ends in the message.
  std::optional<double> note;
  if (t == "low") note = 55;
  else if (t == "mid" || t == "middle") note = 64;
  else if (t == "high") note = 74;
  else if (t == "set" || t == "auto") note = 0;
  else note = decimal(t);
  if (!note) return Error{"register is a MIDI note or low / mid / high"};
  put(params, "register", *note);
  return {};
}

// Takes a switch, an index or a name: true stores 1 ("up"), false 0 ("off"), and a type that is
// none of these stores 0. Names also match with their hyphens removed, so "Up-Down" finds "updown"
// and stores 3. The position in ARP_NAMES is the stored value, so reordering that list changes
// what saved parameters mean.
Status put_arp(const json::Value& v, dsp::ParamMap& params) {
  if (v.is_boolean()) return put(params, "arp", v.get<bool>() ? 1 : 0), Status{};
  if (v.is_number()) return put(params, "arp", v.get<double>()), Status{};
  if (!v.is_string()) return put(params, "arp", 0), Status{};
  const std::string_view t = text::trim(v.get_ref<const std::string&>());
  const std::string bare = without(std::string(t), "-");
  for (size_t i = 0; i < std::size(ARP_NAMES); ++i)
    if (same_ascii(t, ARP_NAMES[i]) || same_ascii(bare, ARP_NAMES[i])) return put(params, "arp", double(i)), Status{};
  return Error{"arp is off, up, down, updown, random, chord or pattern"};
}

// Text is tried as a plain number first and as a note value second: "0.5" stores 0.5, while "1/16"
// fails as a number at its slash and goes to grid_beats. Unlike put_arp, other JSON types are
// refused.
Status put_arp_rate(const json::Value& v, dsp::ParamMap& params) {
  if (v.is_number()) return put(params, "arp_rate", v.get<double>()), Status{};
  if (v.is_string()) {
    const std::string t = lowered(v.get<std::string>());
    std::optional<double> beats = decimal(t);
    if (!beats)
      if (const auto grid = answer::grid_beats(t)) beats = *grid;
    if (beats) return put(params, "arp_rate", *beats), Status{};
  }
  return Error{"arp_rate is beats or a note value like 1/16"};
}

Status put_pattern(const std::string& text, dsp::ParamMap& params) {
  // The stored value is the rhythm's position in RHYTHMS, taken by pointer subtraction, so
  // lib::rhythm has to return a pointer into that very array.
  if (const lib::Rhythm* r = lib::rhythm(text)) return put(params, "arp_pattern", double(r - lib::RHYTHMS)), Status{};
  std::vector<std::string_view> ids;
  for (const auto& r : lib::RHYTHMS) ids.push_back(r.slug);
  return Error{"arp_pattern is one of " + joined(ids)};
}

Status put_outside(const std::string& text, dsp::ParamMap& params) {
  std::string t = lowered(text);
  // Spaces and hyphens become underscores so that one table entry serves several spellings: "Scale
  // Lock" and "scale-lock" both end as "scale_lock" and store 2.
  std::replace_if(t.begin(), t.end(), [](char c) { return c == ' ' || c == '-'; }, '_');
  static const std::pair<std::string_view, double> OUTSIDE[] = {
      {"off", 0},  {"ignore", 0},  {"chords_only", 0},  {"pass", 1},      {"through", 1},
      {"pass_through", 1}, {"snap", 2}, {"lock", 2}, {"scale_lock", 2},
  };
  for (const auto& [name, value] : OUTSIDE)
    if (t == name) return put(params, "outside", value), Status{};
  return Error{"outside is chords_only, pass or scale_lock"};
}

// Switches to another chord set, which drops the custom chords and brings the set's own scale. An
// unknown name returns before anything is written, with the known sets listed in the message.
Status put_set(const json::Value& args, const std::string& text, dsp::ParamMap& params, State& state) {
  const lib::SetDef* set = lib::find_set(text);
  if (!set) {
    std::string names;
    for (const auto& s : lib::sets()) names += (names.empty() ? "" : ", ") + s.name;
    return Error{"no set '" + text + "'. Sets: " + names};
  }
  state.set = lib::slug(set->name);
  state.custom.clear();
  put(params, "scale", double(set->key.scale));
  // The set's tonic is taken only when the request has no "key"; put_key, which runs next, reads
  // that argument.
  if (!member(args, "key")) {
    put(params, "key", double(set->key.tonic.pc()));
    state.tonic = set->key.tonic.name();
  }
  return {};
}

// Writes the tonic twice, as a pitch class in the parameters and as a spelled name in the state,
// because the number alone cannot tell C# from Db. Without a usable "key" text nothing changes.
Status put_key(const json::Value& args, dsp::ParamMap& params, State& state) {
  const auto key = key_arg(args, "key");
  if (!key) return {};
  if (!*key) return key->error();
  const theory::Key& k = **key;
  put(params, "key", double(k.tonic.pc()));
  state.tonic = k.tonic.name();
  // Text longer than the tonic's name is taken to name a scale too: "A minor" has 7 characters
  // against 1 and writes the scale, while "A" keeps the present one. The dereference holds because
  // key_arg yields a key only for a string that is there.
  if (text::trim(member(args, "key")->get_ref<const std::string&>()).size() > state.tonic->size())
    put(params, "scale", double(k.scale));
  return {};
}

// The custom chords: up to 12 texts, each a chord symbol or a numeral in the key, stored as
// numerals. A text that reads as neither leaves the custom chords as they were.
Status put_chords(const json::Value& list, const dsp::ParamMap& params, State& state) {
  // The key comes from what is already written, so this must run after the "set", "key" and
  // "scale" arguments.
  const theory::Key key = plenvor::lindell::key_of(params, state);
  std::vector<std::optional<std::string>> custom(12);
  for (size_t i = 0; i < list.size() && i < custom.size(); ++i) {
    // A skipped item leaves its position empty instead of moving the later ones up: ["", "Dm7"]
    // fills the second place only.
    if (!list[i].is_string()) continue;
    const std::string text = list[i].get<std::string>();
    if (text::trim(text).empty()) continue;
    const auto chord = plenvor::lindell::suggest::chord_arg(text, key);
    if (!chord) return chord.error();
    custom[i] = theory::roman_of(*chord, key);
  }
  state.custom = std::move(custom);
  return {};
}

// The arguments that write one number, a flag or a choice name, in the order they are applied
// between the others.
void put_numbers(const json::Value& args, dsp::ParamMap& params, std::span<const std::string_view> names) {
  for (const auto name : names)
    if (const auto v = answer::of(args, name)) put(params, name, *v);
}

void put_flag(const json::Value& args, dsp::ParamMap& params, std::string_view name) {
  if (const auto v = answer::ob(args, name)) put(params, name, *v ? 1 : 0);
}

// Goes from general to specific: "set" writes a scale and perhaps a tonic, "key" overrides them,
// and "scale" has the last word on the scale. A request with all three thus ends with the tonic of
// "key" and the scale of "scale".
Status apply_sound(const json::Value& args, dsp::ParamMap& params, State& state) {
  if (const auto set = answer::os(args, "set"))
    if (auto r = put_set(args, *set, params, state); !r) return r;
  if (auto r = put_key(args, params, state); !r) return r;
  if (const auto scale = answer::os(args, "scale")) {
    const auto index = theory::scale_index(*scale);
    if (!index) return Error{"unknown scale '" + *scale + "'"};
    put(params, "scale", double(*index));
  }
  if (const auto voicing = answer::os(args, "voicing")) {
    const auto index = style_arg(*voicing);
    if (!index) return index.error();
    put(params, "voicing", double(*index));
  }
  static constexpr std::string_view VOICE_NUMBERS[] = {"voices", "bass"};
  put_numbers(args, params, VOICE_NUMBERS);
  if (const auto* top = member(args, "top"))
    if (auto r = put_top(*top, params); !r) return r;
  if (const auto* reg = member(args, "register"))
    if (auto r = put_register(*reg, params); !r) return r;
  static constexpr std::string_view COMPLEXITY[] = {"complexity"};
  put_numbers(args, params, COMPLEXITY);
  put_flag(args, params, "lead");
  return {};
}

Status apply_playing(const json::Value& args, dsp::ParamMap& params) {
  static constexpr std::string_view PLAYING_NUMBERS[] = {"strum_ms",    "velocity",     "accent",   "humanize_ms",
                                                         "humanize_vel", "arp_octaves", "arp_gate", "base_note"};
  put_numbers(args, params, PLAYING_NUMBERS);
  if (const auto strum = answer::os(args, "strum")) {
    // Listed in the order of strum_dir's values, up 0, down 1 and alternate 2, which must agree
    // with STRUM_NAMES in the description.
    static constexpr std::string_view DIRS[] = {"up", "down", "alternate"};
    const auto it = std::find_if(std::begin(DIRS), std::end(DIRS), [&](auto d) { return same_ascii(*strum, d); });
    if (it == std::end(DIRS)) return Error{"strum is up, down or alternate"};
    put(params, "strum_dir", double(it - std::begin(DIRS)));
  }
  put_flag(args, params, "latch");
  if (const auto* arp = member(args, "arp"))
    if (auto r = put_arp(*arp, params); !r) return r;
  if (const auto* rate = member(args, "arp_rate"))
    if (auto r = put_arp_rate(*rate, params); !r) return r;
  if (const auto pattern = answer::os(args, "arp_pattern"))
    if (auto r = put_pattern(*pattern, params); !r) return r;
  // Any text other than "pads" selects the keys layout, without a message.
  if (const auto layout = answer::os(args, "layout")) put(params, "layout", same_ascii(*layout, "pads") ? 1 : 0);
  if (const auto outside = answer::os(args, "outside"))
    if (auto r = put_outside(*outside, params); !r) return r;
  if (const auto mode = answer::os(args, "mode")) {
    const std::string t = text::to_lower(*mode);
    // A text containing "scale" or "lock" gives 1, such as "Scale Lock"; any other text gives 0.
    put(params, "mode", t.find("scale") != std::string::npos || t.find("lock") != std::string::npos ? 1 : 0);
  }
  return {};
}

// A cue's velocity: the "velocity" number, 100 without one, a whole number within 1..127.
uint8_t cue_velocity(const json::Value& args) {
  const double v = answer::of(args, "velocity").value_or(100.0);
  // NaN is replaced before the clamp, which would pass it on to a cast that has no defined result
  // for it. Fractions are cut off, so 99.9 gives 99, and 300 gives 127.
  return uint8_t(std::trunc(std::clamp(std::isnan(v) ? 1.0 : v, 1.0, 127.0)));
}

using Listed = std::vector<std::pair<theory::ChordSym, double>>;

// A stop, the chords as steps one after another (at most 32), and a start.
json::Value play(Link& link, const Listed& chords, uint8_t velocity) {
  Cue stop;
  stop.tag = Cue::STOP;
  link.send(stop);
  double start = 0, sent = 0;
  json::Value names = json::Value::array();
  for (size_t i = 0; i < chords.size(); ++i) {
    const auto& [chord, beats] = chords[i];
    names.push_back(chord.name());
    // The name is already listed at this point, but a chord past the limit adds no cue and no
    // beats. Forty chords of 4 beats answer 40 names and 32 * 4 = 128 beats.
    if (i >= MAX_STEPS) continue;
    Cue step;
    step.tag = Cue::STEP;
    step.velocity = velocity;
    step.start = float(start);
    // Ends a step 0.05 beats before the next one starts, so 4 beats sound for 3.95. The floor of
    // 0.1 keeps a very short chord from getting a zero or negative length.
    step.length = std::max(float(beats) - 0.05f, 0.1f);
    step.chord = chord.rt();
    link.send(step);
    start += beats;
    sent += beats;
  }
  Cue go;
  go.tag = Cue::START;
  link.send(go);
  json::Value reply = json::Value::object();
  // JSON has no infinity or NaN, so such a sum is answered as null.
  reply["beats"] = std::isfinite(sent) ? json::Value(sent) : json::Value(nullptr);
  reply["playing"] = std::move(names);
  return reply;
}

// The chords of a progression or of a "chords" list, in the key; nothing listed without either.
std::optional<Result<Listed>> listed(const json::Value& args, const theory::Key& key) {
  if (!args.empty()) {
    // A progression wins over a "chords" list when both are given.
    if (const auto name = answer::os(args, "progression")) {
      const lib::ProgDef* prog = lib::find_progression(*name);
      if (!prog) return Result<Listed>(Error{"no progression '" + *name + "'"});
      return Result<Listed>(prog->in_key(plenvor::lindell::fit_key(prog->key.scale, key)));
    }
  }
  const json::Value* list = member(args, "chords");
  // An empty optional means that nothing was named, while an error inside it means that a name
  // could not be read. The caller answers the two with different messages.
  if (!list || !list->is_array()) return std::nullopt;
  Listed chords;
  for (const auto& item : *list) {
    if (!item.is_string()) continue;
    auto chord = plenvor::lindell::suggest::chord_arg(item.get<std::string>(), key);
    if (!chord) return Result<Listed>(chord.error());
    // List items carry no length of their own and get 4 beats, so three chords start at 0, 4 and
    // 8.
    chords.emplace_back(std::move(*chord), 4.0);
  }
  return Result<Listed>(std::move(chords));
}

}  // namespace

// The result has two layers: the outer one is empty when no key was given, the inner one holds an
// error when the text does not parse. Callers test the outer layer first.
std::optional<Result<theory::Key>> key_arg(const json::Value& args, std::string_view name) {
  const json::Value* v = member(args, name);
  if (!v || !v->is_string()) return std::nullopt;
  const std::string text = v->get<std::string>();
  if (text::trim(text).empty()) return std::nullopt;
  return theory::Key::parse(text);
}

Result<size_t> style_arg(std::string_view text) {
  const std::string_view t = text::trim(text);
  // Case, spaces and hyphens are dropped for a second comparison, so "Drop 2" and "drop-2" both
  // become "drop2" and give index 4.
  const std::string bare = without(text::to_lower(t), " -");
  for (size_t i = 0; i < std::size(STYLE_NAMES); ++i)
    if (same_ascii(t, STYLE_NAMES[i]) || without(std::string(STYLE_NAMES[i]), "-") == bare) return i;
  return Error{"voicing is one of " + joined(STYLE_NAMES)};
}

Status apply_set(const json::Value& args, dsp::ParamMap& params, State& state) {
  if (!args.is_object()) return {};
  if (auto r = apply_sound(args, params, state); !r) return r;
  if (auto r = apply_playing(args, params); !r) return r;
  // Custom chords come last because they are turned into numerals of the key and scale written
  // above. A "chords" value that is no array is ignored.
  if (const json::Value* chords = member(args, "chords"); chords && chords->is_array())
    return put_chords(*chords, params, state);
  return {};
}

answer::CommandAnswer plugin_command(std::string_view name, const json::Value& args, model::Plugin& snapshot) {
  if (snapshot.kind != "lindell" || name != "lindell_set") return answer::NotMine{};
  // Answered before anything is parsed or written, so the other arguments of such a request have
  // no effect.
  if (answer::ob(args, "match_song_key") == true)
    return answer::message("matching the song's key happens in Plenvor, the free DAW");
  State state = State::parse(snapshot.state);
  if (auto r = apply_set(args, snapshot.params, state); !r) return answer::message(r.error().message);
  // describe reads the state from the snapshot's text, so the new state must be encoded before it
  // is called.
  snapshot.state = state.encode();
  return describe(snapshot);
}

// The first argument found decides, in the order stop, slot, chord, progression, chords: with both
// "slot" and "chord" given, only the slot is cued. Stop and slot come before the key is worked out
// because they need none, so an unreadable "key" cannot block them.
answer::CommandAnswer audition(Link& link, const model::Plugin& snapshot, const json::Value& args) {
  const uint8_t velocity = cue_velocity(args);
  const bool any = args.is_object() && !args.empty();
  const bool on = answer::ob(args, "on").value_or(true);
  if (any) {
    if (answer::ob(args, "stop") == true) {
      Cue stop;
      stop.tag = Cue::STOP;
      link.send(stop);
      return json::Value{{"stopped", true}};
    }
    if (const auto slot = answer::of(args, "slot")) {
      // Limiting before rounding keeps the value small, and the second clamp keeps the cast within
      // the slots 0 to 23: 2.5 becomes 3, 30 becomes 24 and then 23, and NaN becomes 0.
      const double rounded = std::isnan(*slot) ? 0.0 : std::round(std::clamp(*slot, -1.0, 24.0));
      Cue cue;
      cue.tag = Cue::SLOT;
      cue.slot = uint8_t(std::clamp(rounded, 0.0, 23.0));
      cue.velocity = velocity;
      cue.on = on;
      link.send(cue);
      return json::Value{{"on", on}, {"slot", cue.slot}};
    }
  }
  // A "key" argument counts for this audition alone and is not stored; without one the snapshot's
  // own key is used.
  theory::Key key;
  if (auto k = key_arg(args, "key")) {
    if (!*k) return answer::message(k->error().message);
    key = **k;
  } else {
    key = plenvor::lindell::key_of(snapshot.params, State::parse(snapshot.state));
  }
  if (const auto text = any ? answer::os(args, "chord") : std::nullopt) {
    const auto chord = plenvor::lindell::suggest::chord_arg(*text, key);
    if (!chord) return answer::message(chord.error().message);
    Cue cue;
    cue.tag = Cue::CHORD;
    cue.velocity = velocity;
    cue.chord = chord->rt();
    cue.on = on;
    link.send(cue);
    return json::Value{{"chord", chord->name()}, {"on", on}};
  }
  const auto chords = listed(args, key);
  if (!chords) return answer::message("give slot, chord, progression or chords");
  if (!*chords) return answer::message(chords->error().message);
  return play(link, **chords, velocity);
}

}  // namespace plenvor::commands::lindell
