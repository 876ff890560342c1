/*
 * Turns a parameter map and a JSON state text into chord slots, their voicing settings and the
 * notes that trigger them. `read_state` parses the text, `setup` combines the state with the
 * parameters into a key and a list of slots, and from there `build` fills fixed-size fields while
 * `voice_slots` works out each slot's notes. Slot numbers are the order in which `setup` appends
 * chords; `slot_of_note` counts on 7 main, 7 rich, 5 colour and 5 rich colour slots, so the two
 * must change together.
 */
#include "dsp/lindell/mod.h"

#include <algorithm>
#include <cmath>

#include "json/parse.h"
#include "lindell/suggest.h"
#include "text/trim.h"

namespace plenvor::lindell {
namespace {

// NaN and infinities give 0. The clamp comes before the cast because converting a double outside
// int's range is undefined.
int round_away(double v) {
  if (!std::isfinite(v)) return 0;
  return int(std::clamp(std::round(v), -1e9, 1e9));
}
int rounded(const dsp::ParamMap& p, size_t i, int lo, int hi) { return std::clamp(round_away(param(p, i)), lo, hi); }
// A value that is not finite gives `lo`, whereas `rounded` takes it as 0 and then clamps.
double clamped(const dsp::ParamMap& p, size_t i, double lo, double hi) {
  const double v = param(p, i);
  return std::isfinite(v) ? std::clamp(v, lo, hi) : lo;
}

constexpr size_t P_KEY = dsp::param_index(LINDELL_PARAMS, "key");
constexpr size_t P_SCALE = dsp::param_index(LINDELL_PARAMS, "scale");
constexpr size_t P_VOICING = dsp::param_index(LINDELL_PARAMS, "voicing");
constexpr size_t P_VOICES = dsp::param_index(LINDELL_PARAMS, "voices");
constexpr size_t P_BASS = dsp::param_index(LINDELL_PARAMS, "bass");
constexpr size_t P_TOP = dsp::param_index(LINDELL_PARAMS, "top");
constexpr size_t P_REGISTER = dsp::param_index(LINDELL_PARAMS, "register");
constexpr size_t P_RANGE_LO = dsp::param_index(LINDELL_PARAMS, "range_lo");
constexpr size_t P_RANGE_HI = dsp::param_index(LINDELL_PARAMS, "range_hi");
constexpr size_t P_LEAD = dsp::param_index(LINDELL_PARAMS, "lead");
constexpr size_t P_COMPLEXITY = dsp::param_index(LINDELL_PARAMS, "complexity");

// A field of the state: a string, null or absent; any other type spoils the text.
bool read_text(const json::Value& v, std::optional<std::string>& out) {
  if (v.is_null()) return true;
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}
// Null items are kept as empty entries, because an item's position decides which chord it
// replaces. One item of another type rejects the whole list.
bool read_custom(const json::Value& v, std::vector<std::optional<std::string>>& out) {
  if (v.is_null()) return true;
  if (!v.is_array()) return false;
  for (const auto& item : v) {
    std::optional<std::string> text;
    if (!read_text(item, text)) return false;
    out.push_back(std::move(text));
  }
  return true;
}

std::optional<State> read_state(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return std::nullopt;
  const json::Value& v = *parsed;
  State s;
  if (v.is_object()) {
    // Keys other than these three are ignored, but a wrong type under one of them rejects the
    // whole text.
    for (auto it = v.begin(); it != v.end(); ++it) {
      bool ok = true;
      if (it.key() == "set") ok = read_text(it.value(), s.set);
      else if (it.key() == "tonic") ok = read_text(it.value(), s.tonic);
      else if (it.key() == "custom") ok = read_custom(it.value(), s.custom);
      if (!ok) return std::nullopt;
    }
    return s;
  }
  // The array form is positional: set, tonic, custom. A shorter array leaves the rest absent; a
  // longer one is rejected.
  if (v.is_array()) {
    if (v.size() > 3) return std::nullopt;
    if (v.size() > 0 && !read_text(v[0], s.set)) return std::nullopt;
    if (v.size() > 1 && !read_text(v[1], s.tonic)) return std::nullopt;
    if (v.size() > 2 && !read_custom(v[2], s.custom)) return std::nullopt;
    return s;
  }
  return std::nullopt;
}

// The style `setup` gives a rich chord that has the same pitch classes as its plain counterpart,
// so that the two slots are voiced differently. A style without a case comes back unchanged.
uint8_t altered_style(uint8_t style) {
  switch (style) {
    case voicing::CLOSE: return voicing::OPEN;
    case voicing::OPEN:
    case voicing::DROP2:
    case voicing::DROP3: return voicing::SPREAD;
    case voicing::SHELL: return voicing::OPEN;
    default: return style;
  }
}

}  // namespace

// Absent and unreadable texts both give an empty state; unlike `state_of`, no default set is
// filled in.
State State::parse(std::optional<std::string_view> text) {
  if (!text) return {};
  return read_state(*text).value_or(State{});
}

// The set is written even when absent, as null, while tonic and custom appear only when present.
// Empty custom entries become null so that the later ones keep their positions.
std::string State::encode() const {
  json::Value v = json::Value::object();
  v["set"] = set ? json::Value(*set) : json::Value(nullptr);
  if (tonic) v["tonic"] = *tonic;
  if (!custom.empty()) {
    json::Value list = json::Value::array();
    for (const auto& c : custom) list.push_back(c ? json::Value(*c) : json::Value(nullptr));
    v["custom"] = std::move(list);
  }
  return v.dump();
}

std::string default_state() {
  State s;
  s.set = "deep-house";
  s.tonic = "A";
  return s.encode();
}

// Only the set gets a default here. The tonic may stay absent, and `key_of` then spells it from
// the key parameter.
State state_of(std::optional<std::string_view> text) {
  std::optional<State> s = text ? read_state(*text) : std::nullopt;
  if (!s) s = State{};
  if (!s->set) s->set = "deep-house";
  return *s;
}

// The stored value comes back as it is, so range checks are left to the callers. `index` must lie
// inside the table.
double param(const dsp::ParamMap& params, size_t index) {
  const ParamSpec& spec = LINDELL_PARAMS[index];
  auto it = params.find(spec.name);
  return it == params.end() ? spec.def : it->second;
}

theory::Key key_of(const dsp::ParamMap& params, const State& state) {
  const int k = rounded(params, P_KEY, 0, 11);
  const size_t s = size_t(rounded(params, P_SCALE, 0, 11));
  theory::Key key;
  key.scale = s;
  key.tonic = theory::spell_tonic(k, s);
  if (state.tonic) {
    const std::string_view t = text::trim(*state.tonic);
    // The state's tonic only chooses the spelling, such as Db instead of C#. It counts only when
    // the whole trimmed text is a pitch of the key parameter's pitch class; otherwise the spelled
    // default stays.
    if (auto p = theory::Pitch::parse_prefix(t); p && p->second == t.size() && p->first.pc() == k)
      key.tonic = p->first;
  }
  return key;
}

theory::Key fit_key(size_t scale, const theory::Key& key) {
  theory::Key next{std::min<size_t>(scale, 11), key.tonic};
  const bool was_minor = key.is_minor(), minor = next.is_minor();
  if (was_minor == minor) return next;
  // Moves to the relative key: A minor (9) plus 3 gives C major (0), and C major plus 9 gives A
  // minor.
  const int shift = was_minor ? 3 : 9;
  next.tonic = theory::spell_tonic((key.tonic.pc() + shift) % 12, next.scale);
  return next;
}

// Starts from the set's producer voicing, which must be present, and lets each parameter that asks
// for something override its part.
voicing::VoiceCfg voice_cfg(const dsp::ParamMap& params, const library::SetDef& set) {
  const library::ProducerVoicing& pv = *set.producer;
  voicing::VoiceCfg cfg;
  cfg.voices = pv.voices;
  cfg.register_ = pv.reg;
  int lo = pv.low, hi = pv.high;
  cfg.bass = pv.bass;
  cfg.style = pv.style;
  cfg.rootless = pv.rootless;
  cfg.lead = true;
  cfg.top = 0;
  const int v = std::max(round_away(param(params, P_VOICING)), 0);
  // 0, negative values and values above 7 keep the producer's style. The first group sets style `v
  // - 1` and turns rootless off; 4 and 6 change the style but keep the producer's rootless
  // setting.
  switch (v) {
    case 1: case 2: case 3: case 5: case 7:
      cfg.style = uint8_t(v == 1 ? 0 : v == 2 ? 1 : v == 3 ? 2 : v == 5 ? 4 : 6);
      cfg.rootless = false;
      break;
    case 4: cfg.style = voicing::DROP2; break;
    case 6: cfg.style = voicing::SHELL; break;
    default: break;
  }
  if (const auto n = voices_asked(param(params, P_VOICES))) cfg.voices = *n;
  if (const int b = round_away(param(params, P_BASS)); b >= 0) cfg.bass = uint8_t(std::min(b, 2));
  cfg.top = uint8_t(rounded(params, P_TOP, 0, 9));
  int reg = pv.reg;
  // A requested register moves the range by the same distance: with a producer register of 60 and
  // a range of 48 to 72, asking for 66 gives 54 to 78.
  if (const auto r = register_asked(param(params, P_REGISTER))) {
    const int d = *r - int(pv.reg);
    lo = std::clamp(lo + d, 24, 96);
    hi = std::clamp(hi + d, 36, 115);
    reg = *r;
  }
  // Explicit limits come after the shift, so they replace the moved ones. Values below 24 and 36
  // mean that no limit is asked for.
  if (const int r = round_away(param(params, P_RANGE_LO)); r >= 24) lo = r;
  if (const int r = round_away(param(params, P_RANGE_HI)); r >= 36) hi = r;
  // Keeps an octave of room by raising the top, at most to 127: 60 to 65 becomes 60 to 72.
  if (hi < lo + 12) hi = std::min(lo + 12, 127);
  cfg.range_lo = uint8_t(std::clamp(lo, 0, 255));
  cfg.range_hi = uint8_t(std::clamp(hi, 0, 255));
  cfg.register_ = uint8_t(std::clamp(reg, lo, hi));
  cfg.lead = param(params, P_LEAD) > 0.5;
  return cfg;
}

// Rounded values below 3 mean that the producer's count stands; larger ones are capped at 6.
std::optional<uint8_t> voices_asked(double value) {
  const int n = round_away(value);
  if (n < 3) return std::nullopt;
  return uint8_t(std::min(n, 6));
}

std::optional<int> register_asked(double value) {
  const int r = round_away(value);
  if (r < 36) return std::nullopt;
  return std::min(r, 255);
}

Setup setup(const dsp::ParamMap& params, const State& state) {
  Setup out;
  const library::SetDef* set = state.set ? library::find_set(*state.set) : nullptr;
  if (!set) set = &library::sets().front();
  out.set = set;
  out.key = key_of(params, state);
  library::SetChords chords = set->chords(out.key);
  // Entries 0 to 6 replace the main chords and 7 to 11 the colours, so entry 8 lands on
  // `colour[1]`. Text that gives no chord leaves the set's own in place.
  for (size_t i = 0; i < state.custom.size() && i < 12; ++i) {
    if (!state.custom[i]) continue;
    auto chord = suggest::chord_arg(*state.custom[i], out.key);
    if (!chord) continue;
    if (i < 7) {
      if (i < chords.main.size()) chords.main[i] = *chord;
      // The rich chord is derived again from the custom one, so that the pair stays related.
      if (i < chords.rich.size()) chords.rich[i] = theory::enrich(*chord, out.key, 1);
    } else if (i - 7 < chords.colour.size()) {
      chords.colour[i - 7] = *chord;
    }
  }
  const uint8_t level = uint8_t(rounded(params, P_COMPLEXITY, 0, 4));
  out.cfg = voice_cfg(params, *set);
  const uint8_t base = out.cfg.style, altered = altered_style(base);
  // Applies the complexity level itself, so callers pass the chord before that step.
  auto add = [&](const theory::ChordSym& chord, std::string_view role, uint64_t number, uint8_t style) {
    out.slots.push_back({theory::complexity(chord, out.key, level), role, uint64_t(out.slots.size()), number, style});
  };
  for (size_t i = 0; i < 7 && i < chords.main.size(); ++i) add(chords.main[i], "main", i + 1, base);
  for (size_t i = 0; i < 7 && i < chords.rich.size(); ++i) {
    const theory::ChordSym c = theory::complexity(chords.rich[i], out.key, level);
    // Main chords are appended first, so slot `i` is the main chord of the same number where there
    // is one. The comparison uses the chords after complexity, since that step can make them
    // equal.
    const bool same = i < out.slots.size() && c.pc_mask() == out.slots[i].chord.pc_mask();
    add(chords.rich[i], "rich", i + 1, same ? altered : base);
  }
  // Where the plain colours begin, so that each rich colour can be compared with its own.
  const size_t colour_at = out.slots.size();
  for (size_t i = 0; i < 5 && i < chords.colour.size(); ++i) add(chords.colour[i], "colour", i + 1, base);
  for (size_t i = 0; i < 5 && i < chords.colour.size(); ++i) {
    const theory::ChordSym rich = theory::enrich(chords.colour[i], out.key, 1);
    const theory::ChordSym c = theory::complexity(rich, out.key, level);
    const bool same = colour_at + i < out.slots.size() && c.pc_mask() == out.slots[colour_at + i].chord.pc_mask();
    add(rich, "rich colour", i + 1, same ? altered : base);
  }
  return out;
}

std::vector<voicing::Voiced> voice_slots(const Setup& s) {
  std::vector<voicing::Voiced> out;
  voicing::Notes previous;
  // Once slot 6 is done `previous` no longer changes, so the later slots are all voiced from the
  // same notes.
  for (const SlotInfo& slot : s.slots) {
    voicing::VoiceCfg cfg = s.cfg;
    cfg.style = slot.style;
    out.push_back(voicing::voice(slot.chord.rt(), cfg, previous));
    // As the processor does: the main chords lead on from the last one's voices (without its bass).
    if (slot.slot < 7) {
      // Cleared first so that no notes of a longer chord remain beyond the new count.
      previous = {};
      std::copy_n(out.back().notes, out.back().count, previous.notes);
      previous.count = out.back().count;
    }
  }
  return out;
}

Built build(const dsp::ParamMap& params, const State& state) {
  const Setup s = setup(params, state);
  Built b;
  // 24 is the most that `setup` appends: 7 + 7 + 5 + 5.
  b.slot_count = std::min<size_t>(s.slots.size(), 24);
  for (size_t i = 0; i < b.slot_count; ++i) {
    b.chords[i] = s.slots[i].chord.rt();
    b.styles[i] = s.slots[i].style;
  }
  // One bit per pitch class of the scale: tonic 9 with interval 3 sets bit 0.
  for (uint8_t interval : theory::SCALES[s.key.scale].intervals) b.scale_mask |= uint16_t(1u << ((s.key.tonic.pc() + interval) % 12));
  b.cfg = s.cfg;
  auto idx = [](std::string_view name) {
    // A name that is not in the table gives position 0, the first parameter's.
    for (size_t i = 0; i < std::size(LINDELL_PARAMS); ++i)
      if (LINDELL_PARAMS[i].name == name) return i;
    return size_t(0);
  };
  // 104 is the highest base whose 24 keys still end at note 127.
  b.base_note = uint8_t(rounded(params, idx("base_note"), 0, 104));
  b.pads = param(params, idx("layout")) > 0.5;
  b.outside = uint8_t(rounded(params, idx("outside"), 0, 2));
  b.scale_lock_only = param(params, idx("mode")) > 0.5;
  b.velocity = uint8_t(rounded(params, idx("velocity"), 0, 127));
  b.accent = float(clamped(params, idx("accent"), 0, 1));
  b.strum_ms = float(clamped(params, idx("strum_ms"), 0, 250));
  b.strum_dir = uint8_t(rounded(params, idx("strum_dir"), 0, 2));
  b.humanize_ms = float(clamped(params, idx("humanize_ms"), 0, 30));
  b.humanize_vel = float(clamped(params, idx("humanize_vel"), 0, 1));
  b.latch = param(params, idx("latch")) > 0.5;
  b.arp = uint8_t(rounded(params, idx("arp"), 0, 6));
  b.arp_rate = clamped(params, idx("arp_rate"), 0.0625, 2);
  b.arp_octaves = uint8_t(rounded(params, idx("arp_octaves"), 1, 4));
  b.arp_gate = clamped(params, idx("arp_gate"), 0.05, 1);
  b.pattern = uint64_t(rounded(params, idx("arp_pattern"), 0, 19));
  return b;
}

// Gives the slot a note triggers, or 255 for none. The pads reach main slots 0 to 6, colours 14 to
// 18 and only the first four rich slots, 7 to 10.
uint8_t slot_of_note(uint8_t note, bool pads, uint8_t base_note) {
  if (pads) {
    if (note >= 36 && note <= 42) return uint8_t(note - 36);
    if (note >= 43 && note <= 47) return uint8_t(14 + note - 43);
    if (note >= 48 && note <= 51) return uint8_t(7 + note - 48);
    return 255;
  }
  if (note < base_note) return 255;
  const int d = note - base_note;
  if (d > 23) return 255;
  static constexpr int8_t WHITE[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
  static constexpr int8_t BLACK[12] = {-1, 0, -1, 1, -1, -1, 2, -1, 3, -1, 4, -1};
  // Keys count from `base_note` as if it were a C. White keys give slots 0 to 6, then 7 to 13 an
  // octave up; black keys give 14 to 18, then 19 to 23. With base 48, note 61 is 13 above, so `p`
  // is 1 and the slot is 0 + 19.
  const int p = d % 12;
  if (WHITE[p] >= 0) return uint8_t(WHITE[p] + (d < 12 ? 0 : 7));
  return uint8_t(BLACK[p] + (d < 12 ? 14 : 19));
}

std::optional<uint8_t> trigger_of_slot(size_t slot, bool pads, uint8_t base_note) {
  const int lo = pads ? 36 : base_note, hi = pads ? 51 : base_note + 23;
  // Searching through `slot_of_note` keeps both directions in agreement. Slots without a pad, such
  // as 11, and those whose key would lie above 127 give none.
  for (int n = lo; n <= hi && n <= 127; ++n)
    if (slot_of_note(uint8_t(n), pads, base_note) == slot) return uint8_t(n);
  return std::nullopt;
}

}  // namespace plenvor::lindell
