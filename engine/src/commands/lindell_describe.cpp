// The chord instrument's description: what a snapshot will play, told as one JSON object.
#include <algorithm>
#include <cmath>

#include "commands/lindell.h"
#include "dsp/lindell/mod.h"
#include "lindell/library.h"

namespace plenvor::commands::lindell {
namespace {

namespace lib = plenvor::lindell::library;
namespace voicing = plenvor::lindell::voicing;
using plenvor::lindell::LINDELL_PARAMS;

// Used for the names of the trigger keys, with one fixed spelling per pitch class. The notes of a
// chord are spelled by theory::voiced_names instead, which takes the chord and the key into
// account.
constexpr std::string_view NOTE_NAMES[] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
constexpr std::string_view STRUM_NAMES[] = {"up", "down", "alternate"};
constexpr std::string_view OUTSIDE_NAMES[] = {"chords only (ignored)", "passed through", "snapped into the key"};
// Indexed directly by the kind that theory::classify returns, so the order must follow that
// enumeration and cover all of it.
constexpr std::string_view KIND_NAMES[] = {"diatonic", "borrowed", "secondary", "passing", "chromatic"};
// Semitones above the base note for the white keys of an octave, followed by those for the black
// keys. They match the real key colours when the base note is a C.
constexpr int WHITE[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int BLACK[5] = {1, 3, 6, 8, 10};

// Finds the row by name because plenvor::lindell::param takes an index. A name missing from the
// table reads as 0, so a misspelled one goes unnoticed.
double value(const dsp::ParamMap& params, std::string_view name) {
  for (size_t i = 0; i < std::size(LINDELL_PARAMS); ++i)
    if (LINDELL_PARAMS[i].name == name) return plenvor::lindell::param(params, i);
  return 0;
}

// A choice parameter as an entry of its list: rounded half away from zero, NaN and below 0 the
// first entry, past the end the last.
template <size_t N>
std::string_view choice(double v, const std::string_view (&names)[N]) {
  // The negated test also catches NaN, which `v <= 0` would let through to the cast below.
  if (!(v > 0)) return names[0];
  // The limit is applied while the value is still a double, so infinity also lands on the last
  // entry. With three names, 1.5 picks the third and 7 does too.
  return names[size_t(std::min(std::round(v), double(N - 1)))];
}

json::Value number(double v) { return std::isfinite(v) ? json::Value(v) : json::Value(nullptr); }

// The note that triggers a slot. In the pads layout the slots without a pad of their own (rich 5 to
// 7 and the rich colour chords) report the last pad, 51, as the pads' trigger range ends there.
constexpr int LAST_PAD = 51;
// In the keys layout slots 0 to 6 lie on the white keys of the first octave, 7 to 13 on those of
// the second, and 14 to 18 and 19 to 23 on the black keys of the two. With a base of 48, slot 0 is
// 48, slot 7 is 60, slot 14 is 49 and slot 19 is 61.
int trigger(size_t slot, bool pads, int base) {
  int note = 0;
  if (pads) {
    note = plenvor::lindell::trigger_of_slot(slot, true, 0).value_or(LAST_PAD);
  } else if (slot < 7) {
    note = base + WHITE[slot];
  } else if (slot < 14) {
    note = base + 12 + WHITE[slot - 7];
  } else if (slot < 19) {
    note = base + BLACK[slot - 14];
  } else {
    note = base + 12 + BLACK[std::min<size_t>(slot - 19, 4)];
  }
  return std::min(note, 255);
}

// Counts octaves so that 60 is C4: 60 / 12 - 1 = 4. The note must not be negative, or the table
// would be read before its start.
std::string note_name(int note) { return std::string(NOTE_NAMES[note % 12]) + std::to_string(note / 12 - 1); }

json::Value slot_keys(const plenvor::lindell::Setup& s, bool pads, int base) {
  json::Value keys = json::Value::array();
  const std::vector<voicing::Voiced> voiced = plenvor::lindell::voice_slots(s);
  for (size_t i = 0; i < s.slots.size(); ++i) {
    const plenvor::lindell::SlotInfo& slot = s.slots[i];
    // Voicings are matched to slots by position, so voice_slots must return one for each slot in
    // the same order.
    const voicing::Notes all = voiced[i].all();
    const theory::Func func = theory::classify(slot.chord, s.key);
    // The trigger follows the slot's own number, not its place in the list. "note" is therefore
    // the key to press, and "plays" holds the notes that sound.
    const int note = trigger(slot.slot, pads, base);
    json::Value k = json::Value::object();
    k["key"] = note_name(note);
    k["note"] = note;
    k["slot"] = slot.slot;
    k["role"] = slot.role;
    k["number"] = slot.number;
    k["chord"] = slot.chord.name();
    k["spelled"] = slot.chord.note_names();
    k["roman"] = theory::roman_of(slot.chord, s.key);
    k["function"] = func.describe();
    k["kind"] = KIND_NAMES[size_t(func.kind)];
    k["plays"] = notes_json(all.as_slice(), slot.chord, s.key);
    keys.push_back(std::move(k));
  }
  return keys;
}

json::Value voicing_of(const dsp::ParamMap& params, const plenvor::lindell::Setup& s) {
  json::Value v = json::Value::object();
  const std::string_view style = choice(value(params, "voicing"), STYLE_NAMES);
  // The producer style is tied to the chord set, so the answer names that set's producer and what
  // is said of them; this needs a set with a producer.
  v["style"] = style == "producer" ? "producer (" + std::string(s.set->producer->name) + ": " +
                                         std::string(s.set->producer->about) + ")"
                                   : std::string(style);
  v["voices"] = s.cfg.voices;
  v["bass"] = s.cfg.bass;
  v["top"] = s.cfg.top;
  v["register"] = s.cfg.register_;
  v["range"] = {s.cfg.range_lo, s.cfg.range_hi};
  v["voice_leading"] = s.cfg.lead;
  v["complexity"] = number(value(params, "complexity"));
  return v;
}

json::Value playing_of(const dsp::ParamMap& params) {
  json::Value p = json::Value::object();
  p["strum_ms"] = number(value(params, "strum_ms"));
  p["strum"] = choice(value(params, "strum_dir"), STRUM_NAMES);
  const double velocity = value(params, "velocity");
  // Zero, a negative value or NaN means that the player's own velocity is kept, which is told in
  // words instead of as a number.
  p["velocity"] = velocity > 0 ? number(velocity) : json::Value("as played");
  p["humanize_ms"] = number(value(params, "humanize_ms"));
  p["latch"] = value(params, "latch") > 0.5;
  p["arp"] = choice(value(params, "arp"), ARP_NAMES);
  p["arp_rate_beats"] = number(value(params, "arp_rate"));
  p["arp_octaves"] = number(value(params, "arp_octaves"));
  return p;
}

}  // namespace

// The chord and the key go along because a MIDI number has no spelling: 61 may be C# in one chord
// and Db in another.
json::Value notes_json(std::span<const uint8_t> notes, const theory::ChordSym& chord, const theory::Key& key) {
  json::Value out = json::Value::object();
  out["midi"] = json::Value::array();
  for (const uint8_t n : notes) out["midi"].push_back(n);
  out["names"] = theory::voiced_names(notes, chord, key);
  return out;
}

json::Value describe(const model::Plugin& snapshot) {
  const dsp::ParamMap& params = snapshot.params;
  // Parameters and state are combined once here, so the set, key, voicing and slots told below all
  // come from the same Setup.
  const plenvor::lindell::Setup s = plenvor::lindell::setup(params, plenvor::lindell::State::parse(snapshot.state));
  const double base_value = value(params, "base_note");
  // The positive test sends NaN and negative values to 0, and the limit is applied before the
  // cast; 59.6 gives 60.
  const int base = base_value > 0 ? int(std::min(std::round(base_value), 255.0)) : 0;
  const bool pads = value(params, "layout") > 0.5;
  json::Value d = json::Value::object();
  d["plugin"] = snapshot.id;
  d["bypass"] = snapshot.bypassed;
  d["set"] = s.set->name;
  d["genre"] = s.set->genre;
  d["moods"] = s.set->moods;
  d["about"] = s.set->about;
  d["key"] = s.key.name();
  d["set_key"] = s.set->key.name();
  d["voicing"] = voicing_of(params, s);
  d["playing"] = playing_of(params);
  d["mode"] = value(params, "mode") > 0.5 ? "scale_lock (melody kept in key, no chords)" : "chords";
  d["layout"] = pads ? "pads: 16 pads from C1 (36): main 1-7, colour 1-5, rich 1-4"
                     : "keys: white keys of the first octave = the 7 chords, next octave = richer versions, black "
                       "keys = colour chords";
  // The keys layout spans two octaves, its highest trigger being the second octave's last white
  // key at base + 12 + 11. A base of 48 gives 48 to 71.
  d["trigger_range"] = pads ? json::Value{36, LAST_PAD} : json::Value{base, base + 23};
  d["outside"] = choice(value(params, "outside"), OUTSIDE_NAMES);
  d["keys"] = slot_keys(s, pads, base);
  // Sorting at the end puts the keys in byte order, so the entries above can be filled in any
  // order.
  return json::sorted(d);
}

}  // namespace plenvor::commands::lindell
