/*
 * Builds the texts, notes and trigger keys that the chord panel shows from a plugin snapshot.
 * derive() hashes the snapshot and returns early if the cache already matches; otherwise it has
 * the engine set up and voice the slots, and turns each into display strings. trigger_note and
 * key_slot map between slots and keys and must stay each other's reverse, since one labels and
 * lights keys while the other decides which slot a key plays.
 */
#include "lindell/derive.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "dsp/lindell/mod.h"
#include "hash/siphash.h"
#include "lindell/library.h"
#include "lindell/routines.h"
#include "lindell/views.h"
#include "lindell/theory.h"
#include "lindell/voicing.h"

namespace plenvor::panels::lindell {
namespace {

namespace engine = plenvor::lindell;
namespace theory = plenvor::lindell::theory;
namespace voicing = plenvor::lindell::voicing;

// The position in WHITE or BLACK is the slot's place within its group, the value its distance from
// the base note.
constexpr int WHITE[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int BLACK[5] = {1, 3, 6, 8, 10};
// Indexed by the numeric value of func.kind, so the order must match that enum.
constexpr const char* KINDS[] = {"diatonic", "borrowed", "secondary", "passing", "chromatic"};
constexpr const char* NAMES[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};

double value_or(const dsp::ParamMap& params, std::string_view name, double fallback) {
  const auto it = params.find(name);
  return it == params.end() ? fallback : it->second;
}

// Rounded half away from zero; negative and not-a-number give 0; at most 255.
uint8_t note_value(double v) {
  if (!(v > 0)) return 0;
  return static_cast<uint8_t>(std::min(std::round(v), 255.0));
}

std::string joined(const std::vector<std::string>& words, std::string_view between) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i) out += between;
    out += words[i];
  }
  return out;
}

}  // namespace

uint64_t snapshot_hash(const model::Plugin& snapshot) {
  hash::SipHasher13 h;
  for (const auto& [name, v] : snapshot.params) {
    h.write(name);
    // The zero byte marks where a name ends, so its last characters cannot run into the value's
    // bytes.
    h.write_u8(0);
    // The exact bits are hashed, so 0.0 and -0.0 count as different; that costs one extra rebuild.
    h.write_u64(std::bit_cast<uint64_t>(v));
  }
  // A marker tells no state apart from an empty one.
  h.write_u8(snapshot.state ? 1 : 0);
  if (snapshot.state) h.write(*snapshot.state);
  return h.finish();
}

// On the keyboard, slot 9 with base 48 is WHITE[2] + 12 = 16, so note 64; slot 21 is BLACK[2] + 12
// = 18, so note 66. Slots past 23 take the last black key.
uint8_t trigger_note(size_t slot, bool pads, uint8_t base_note) {
  // The slots without a pad of their own report the last pad.
  if (pads) return plenvor::lindell::trigger_of_slot(slot, true, 0).value_or(51);
  int offset = 0;
  if (slot < 7)
    offset = WHITE[slot];
  else if (slot < 14)
    offset = WHITE[slot - 7] + 12;
  else if (slot < 19)
    offset = BLACK[slot - 14];
  else
    offset = BLACK[std::min<size_t>(slot - 19, 4)] + 12;
  return static_cast<uint8_t>(std::min(base_note + offset, 255));
}

// Undoes the keyboard part of trigger_note: offset 16 is pitch 4 in the upper octave, so slot 2 +
// 7 = 9, and offset 18 gives 14 + 2 + 5 = 21.
size_t key_slot(int offset) {
  const int q = ((offset % 12) + 12) % 12;
  const bool upper = offset >= 12;
  for (size_t i = 0; i < 7; ++i)
    if (WHITE[i] == q) return i + (upper ? 7 : 0);
  for (size_t i = 0; i < 5; ++i)
    if (BLACK[i] == q) return 14 + i + (upper ? 5 : 0);
  return 0;
}

std::string note_label(int note) {
  const int pc = ((note % 12) + 12) % 12;
  return std::string(NAMES[pc]) + std::to_string(note / 12 - 1);
}

bool is_white(int note) {
  // % keeps the sign in C++, so the second step brings negative notes into 0..11: -1 gives 11.
  const int pc = ((note % 12) + 12) % 12;
  return std::find(std::begin(WHITE), std::end(WHITE), pc) != std::end(WHITE);
}

void derive(Derived& derived, const model::Plugin& snapshot) {
  const uint64_t key = snapshot_hash(snapshot);
  // A new cache has hash 0 and no slots; the second test forces the first build even if the key
  // happened to be 0.
  if (key == derived.hash && !derived.slots.empty()) return;

  const dsp::ParamMap& params = snapshot.params;
  const engine::Setup s = engine::setup(params, engine::State::parse(snapshot.state));
  Derived next;
  // Layout and base note must be set before the loop, which passes both to trigger_note.
  next.base_note = params.empty() ? 48 : note_value(value_or(params, "base_note", 48));
  next.pads = value_or(params, "layout", 0) > 0.5;

  const std::vector<voicing::Voiced> voiced = engine::voice_slots(s);
  for (size_t i = 0; i < s.slots.size(); ++i) {
    const engine::SlotInfo& info = s.slots[i];
    const voicing::Notes all = voiced[i].all();
    const theory::Func func = theory::classify(info.chord, s.key);
    Slot slot;
    slot.name = info.chord.name();
    slot.roman = theory::roman_of(info.chord, s.key);
    slot.describe = func.describe();
    slot.notes.assign(all.notes, all.notes + all.count);
    slot.note_names = theory::voiced_names(all.as_slice(), info.chord, s.key);
    slot.kind = KINDS[static_cast<size_t>(func.kind)];
    slot.line = slot.roman + std::string(DOT) + slot.describe;
    for (const std::string& n : slot.note_names) slot.notes_line += (slot.notes_line.empty() ? "" : "  ") + n;
    slot.trigger = trigger_note(info.slot, next.pads, next.base_note);
    next.slots.push_back(std::move(slot));
  }

  next.name = s.set->name;
  next.slug = plenvor::lindell::library::slug(s.set->name);
  next.genre = s.set->genre;
  next.moods = joined(s.set->moods, " \xC2\xB7 ");
  next.about = s.set->about;
  next.genre_caps = upper(next.genre);
  next.facts = next.moods + std::string(DOT) + next.about;
  next.keys_title = keys_title(next.pads, next.base_note);
  next.scale = s.key.scale;
  // An accidental can leave 0..11: a flat on pitch class 0 gives -1, which becomes 11.
  next.tonic = static_cast<uint8_t>(((theory::NATURAL_PC[s.key.tonic.letter % 7] + s.key.tonic.accidental) % 12 + 12) % 12);
  next.hash = key;
  // The old cache stays whole until the new one is complete, hash included.
  derived = std::move(next);
}

}  // namespace plenvor::panels::lindell
