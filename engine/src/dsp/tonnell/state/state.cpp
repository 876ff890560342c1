/*
 * Defines the pad and mic fields and converts the sampler's state between JSON text and sparse
 * override maps. State::parse reads the text through one reader per key and gives the default
 * state on any failure; encode writes it back. Overrides are kept by field name, and pad_over and
 * mic_over lay them over a kit's values into arrays indexed by table row. The setters clamp a
 * value and drop it when it equals the kit's, so a state holds only what differs. The field tables
 * are the shared source of names, ranges and defaults.
 */
#include "dsp/tonnell/state/state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "json/document.h"
#include "json/parse.h"
#include "json/read.h"
#include "json/record.h"
#include "json/write.h"
#include "text/case.h"
#include "text/trim.h"

namespace plenvor::dsp::tonnell::state {

// The row number is the index into PadValues, and the name is the key in saved states. Moving a
// row shifts what code with fixed indices reads; renaming one makes pad_over ignore overrides
// saved under the old name. The three numbers are minimum, maximum and default.
const std::array<Field, PAD_COUNT> PAD_FIELDS = {{
    {"level_db", "dB", "pad level", -48, 12, 0},
    {"pan", "", "-1 left ... 1 right", -1, 1, 0},
    {"tune_st", "st", "pitch in semitones (resampled: lower is longer and darker, higher is shorter and brighter)", -24, 24, 0},
    {"cents", "ct", "fine pitch", -100, 100, 0},
    {"start_ms", "ms", "skip into the sample: cuts the attack, softens the hit", 0, 500, 0},
    {"attack_ms", "ms", "fade-in; 0 keeps the full transient", 0, 200, 0},
    {"hold_ms", "ms", "time at full level before the decay starts", 0, 2000, 0},
    {"decay_ms", "ms", "time to fall 60 dB after the hold. 10000 = off (the sample's own tail). Shorter = tighter", 10, 10000, 10000},
    {"release_ms", "ms", "gated mode: fade after the note ends", 5, 4000, 150},
    {"gated", "bool", "0 one-shot (plays out whatever the note length), 1 gated (stops with the note, with release)", 0, 1, 0},
    {"lowpass_hz", "Hz", "low-pass filter; 20000 = off. Lower = darker", 200, 20000, 20000},
    {"highpass_hz", "Hz", "high-pass filter; 20 = off. Higher = thinner, less boom", 20, 5000, 20},
    {"resonance", "", "filter resonance (both filters)", 0, 1, 0},
    {"drive", "", "saturation amount (2x oversampled, last in the pad chain; sat_type sets its character): more = louder-sounding, grittier, rounder peaks", 0, 1, 0},
    {"vel_sens", "", "how much velocity changes the level inside a velocity layer (layers already differ)", 0, 1, 0.75},
    {"reverse", "bool", "play the sample backwards", 0, 1, 0},
    {"choke", "group", "-1 as the kit says, 0 none, 1-16: a hit cuts every other pad in the same group (open hat in the closed hat's group)", -1, 16, -1},
    {"mute", "bool", "mute the pad", 0, 1, 0},
    {"solo", "bool", "solo the pad (every other pad is silent while any pad is soloed)", 0, 1, 0},
    {"room", "", "how much of this pad goes to the room (the kit's room knob sets the overall amount)", 0, 1, 1},
    {"eq_low_hz", "Hz", "pad EQ low shelf frequency", 30, 500, 100},
    {"eq_low_db", "dB", "pad EQ low shelf gain: body and boom", -18, 18, 0},
    {"eq_mid1_hz", "Hz", "pad EQ first bell frequency (boxiness lives at 300-600 Hz)", 40, 4000, 400},
    {"eq_mid1_db", "dB", "pad EQ first bell gain", -18, 18, 0},
    {"eq_mid1_q", "Q", "pad EQ first bell width", 0.3, 8, 1},
    {"eq_mid2_hz", "Hz", "pad EQ second bell frequency (attack, crack, click: 2-5 kHz)", 400, 16000, 3000},
    {"eq_mid2_db", "dB", "pad EQ second bell gain", -18, 18, 0},
    {"eq_mid2_q", "Q", "pad EQ second bell width", 0.3, 8, 1},
    {"eq_high_hz", "Hz", "pad EQ high shelf frequency", 1500, 18000, 8000},
    {"eq_high_db", "dB", "pad EQ high shelf gain: air and sizzle", -18, 18, 0},
    {"comp_threshold_db", "dB", "pad compressor threshold", -48, 0, -12},
    {"comp_ratio", ":1", "pad compressor ratio; 1 = off", 1, 20, 1},
    {"comp_attack_ms", "ms", "pad compressor attack: longer lets the hit through (punch), shorter flattens it", 0.1, 100, 10},
    {"comp_release_ms", "ms", "pad compressor release", 10, 1000, 120},
    {"comp_makeup_db", "dB", "pad compressor make-up gain", 0, 24, 0},
    {"trans_attack_db", "dB", "transient shaper: more or less of the hit's front", -12, 12, 0},
    {"trans_sustain_db", "dB", "transient shaper: longer or shorter ring after the hit", -12, 12, 0},
    {"sat_type", "enum", "saturation character: 0 soft, 1 tape (warm, even harmonics), 2 tube (rounder, more even), 3 hard (clipped, aggressive)", 0, 3, 0},
    {"hit", "enum", "which hit the pad plays: 0 cycles through its round robins (natural, like a drummer playing), 1-8 always plays that one hit (programmed beats: EDM, trap, hip-hop use the same sample every time)", 0, 8, 0},
}};

// The sampler reads these rows by position: 0 as level, 1 as pan, 2 as mute. Their order must stay
// as it is.
const std::array<Field, MIC_COUNT> MIC_FIELDS = {{
    {"level_db", "dB", "mic level", -60, 12, 0},
    {"pan", "", "mic balance -1 left ... 1 right", -1, 1, 0},
    {"mute", "bool", "mute the mic", 0, 1, 0},
}};

PadValues pad_defaults() {
  PadValues v{};
  for (size_t i = 0; i < PAD_COUNT; ++i) v[i] = PAD_FIELDS[i].def;
  return v;
}

// The unit is more than a label: whole_unit takes it to decide whether the field's values are
// whole numbers.
dsp::ValueRange range_of(const Field& f) { return {f.min, f.max, f.def, dsp::whole_unit(f.unit)}; }

PadValues in_range(const PadValues& values) {
  PadValues out;
  for (size_t i = 0; i < PAD_COUNT; ++i) out[i] = dsp::in_range(values[i], range_of(PAD_FIELDS[i]));
  return out;
}

// The overlay functions do not clamp, so values from a state text need this step before they
// become gains.
MicValues in_range(const MicValues& values) {
  MicValues out;
  for (size_t i = 0; i < MIC_COUNT; ++i) out[i] = dsp::in_range(values[i], range_of(MIC_FIELDS[i]));
  return out;
}

namespace {

using json::Fault;
using json::put;

struct Alias {
  std::string_view word;
  std::string_view field;
};

// The words must be lower case, since field lowers its input before comparing. Each target must be
// a real row name, because an alias is followed only once.
constexpr Alias ALIASES[] = {
    {"gain", "level_db"}, {"level", "level_db"}, {"volume", "level_db"}, {"gain_db", "level_db"},
    {"volume_db", "level_db"}, {"st", "tune_st"}, {"tune", "tune_st"}, {"pitch", "tune_st"},
    {"semitones", "tune_st"}, {"fine", "cents"}, {"start", "start_ms"}, {"offset", "start_ms"},
    {"start_offset", "start_ms"}, {"attack", "attack_ms"}, {"hold", "hold_ms"}, {"decay", "decay_ms"},
    {"length", "decay_ms"}, {"release", "release_ms"}, {"mode", "gated"}, {"gate", "gated"},
    {"lp", "lowpass_hz"}, {"lpf", "lowpass_hz"}, {"cutoff", "lowpass_hz"}, {"lowpass", "lowpass_hz"},
    {"low_pass", "lowpass_hz"}, {"hp", "highpass_hz"}, {"hpf", "highpass_hz"}, {"low_cut", "highpass_hz"},
    {"highpass", "highpass_hz"}, {"high_pass", "highpass_hz"}, {"q", "resonance"}, {"res", "resonance"},
    {"sat", "drive"}, {"dirt", "drive"}, {"saturation", "drive"}, {"vel", "vel_sens"},
    {"velocity", "vel_sens"}, {"velocity_sensitivity", "vel_sens"}, {"choke_group", "choke"},
    {"send", "room"}, {"reverb", "room"}, {"room_send", "room"}, {"bass", "eq_low_db"},
    {"low_shelf", "eq_low_db"}, {"air", "eq_high_db"}, {"treble", "eq_high_db"}, {"high_shelf", "eq_high_db"},
    {"threshold", "comp_threshold_db"}, {"comp_threshold", "comp_threshold_db"}, {"comp", "comp_ratio"},
    {"ratio", "comp_ratio"}, {"comp_attack", "comp_attack_ms"}, {"comp_release", "comp_release_ms"},
    {"makeup", "comp_makeup_db"}, {"comp_makeup", "comp_makeup_db"}, {"punch", "trans_attack_db"},
    {"transient", "trans_attack_db"}, {"transient_attack", "trans_attack_db"}, {"ring", "trans_sustain_db"},
    {"transient_sustain", "trans_sustain_db"}, {"character", "sat_type"}, {"saturation_type", "sat_type"},
    {"rr", "hit"}, {"one_hit", "hit"}, {"round_robin", "hit"}, {"sample_pick", "hit"},
};

std::optional<size_t> row_named(std::string_view name) {
  for (size_t i = 0; i < PAD_COUNT; ++i)
    if (PAD_FIELDS[i].name == name) return i;
  return std::nullopt;
}

// A pads key: decimal digits naming 0 to 255.
std::optional<uint8_t> note_key(const std::string& key) {
  // Length and digits are checked before the conversion, so signs and spaces are refused and the
  // number cannot pass 999. Leading zeros are accepted: "007" and "7" name the same note.
  if (key.empty() || key.size() > 3 || !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const int n = std::atoi(key.c_str());
  // "255" passes and "256" is refused, which keeps the cast below from wrapping round to another
  // note.
  if (n > 255) return std::nullopt;
  return static_cast<uint8_t>(n);
}

// Only the values are checked here, not the names. An unknown name stays in the map and is written
// out again by encode, while the overlays skip it. One value that is not a number fails the whole
// map.
json::Result<std::map<std::string, double>> values_of(const json::Node& v) {
  if (!v.value().is_object()) return json::type_error(v, "a map");
  std::map<std::string, double> out;
  for (size_t i = 0; i < v.size(); ++i) {
    auto x = json::number_of(v.item(i));
    if (!x) return x.error();
    out[v.key(i)] = *x;
  }
  return out;
}

// A key that is no note fails the whole state instead of being skipped. When two spellings name
// one note, as "7" and "07" do, the later map replaces the earlier one entirely.
Fault read_pads(State& s, const json::Node& v) {
  if (!v.value().is_object()) return json::type_error(v, "a map");
  for (size_t i = 0; i < v.size(); ++i) {
    const auto note = note_key(v.key(i));
    if (!note) return json::value_error(v.item(i), "a note key");
    auto values = values_of(v.item(i));
    if (!values) return values.error();
    s.pads[*note] = std::move(*values);
  }
  return std::nullopt;
}

// Mic names belong to the kit, which is not known here, so each key is accepted as it stands.
Fault read_mics(State& s, const json::Node& v) {
  if (!v.value().is_object()) return json::type_error(v, "a map");
  for (size_t i = 0; i < v.size(); ++i) {
    auto values = values_of(v.item(i));
    if (!values) return values.error();
    s.mics[v.key(i)] = std::move(*values);
  }
  return std::nullopt;
}

Fault read_optional_text(std::optional<std::string>& target, const json::Node& v) {
  // Null means unset. encode writes null for a missing kit or kit_id, so a state it wrote must be
  // readable this way.
  if (v.value().is_null()) {
    target.reset();
    return std::nullopt;
  }
  auto text = json::text_of(v);
  if (!text) return text.error();
  target = std::move(*text);
  return std::nullopt;
}

Fault read_samples(State& s, const json::Node& v) {
  // The count is checked before the entries are read, so an oversized list is refused without
  // being converted. A value that is no array goes on to read_assigns, whose result decides.
  if (v.value().is_array() && v.size() > MAX_ASSIGNS) return json::Error{"too many sample assignments", v.at()};
  return put(s.samples, kit::read_assigns(v));
}

// The order matters: read_state switches on the position of a key in this list. A new key needs
// its own case there and a new count in the shape's text.
constexpr std::array<std::string_view, 7> STATE_KEYS = {"kit", "kit_id", "pads", "mics", "samples", "mix", "raw"};
constexpr json::Shape STATE_SHAPE{"struct State", "struct State with 7 elements", STATE_KEYS, 0};

Fault read_state(State& s, const json::Node& node) {
  return json::read_record(node, STATE_SHAPE, [&](size_t i, const json::Node& v) -> Fault {
    switch (i) {
      case 0: return read_optional_text(s.kit, v);
      case 1: return read_optional_text(s.kit_id, v);
      case 2: return read_pads(s, v);
      case 3: return read_mics(s, v);
      case 4: return read_samples(s, v);
      case 5: return read_optional_text(s.mix, v);
      // Takes the last position, raw. A key appended to the list would land here too unless it
      // gets a case of its own.
      default: return put(s.raw, json::bool_of(v));
    }
  });
}

json::Value values_json(const std::map<std::string, double>& values) {
  json::Value out = json::Value::object();
  for (const auto& [name, x] : values) out[name] = x;
  return out;
}

// Keeps the map sparse: a value within 1e-9 of the kit's is removed, not stored. With a kit value
// of -6, setting -6 erases the override and setting -3 stores it. A field without an override
// follows whichever kit values are laid beneath it later.
void set_override(std::map<std::string, double>& map, std::string_view name, double v, double kit_value) {
  if (std::fabs(v - kit_value) < 1e-9)
    map.erase(std::string(name));
  else
    map[std::string(name)] = v;
}

}  // namespace

State State::parse(std::optional<std::string_view> text) {
  // Parsing reports no error: no text, a text over the size limit and a malformed one all give the
  // default state.
  if (!text || text->size() > MAX_STATE_BYTES) return {};
  json::Options options;
  // A key that occurs twice in one object does not fail the text; its last value counts.
  options.duplicates = json::Duplicates::keep_last;
  auto document = json::parse_document(*text, options);
  if (!document) return {};
  State s;
  // A returned fault means reading stopped part way. The partly filled state is dropped, so
  // callers see either the whole text or the defaults.
  if (read_state(s, document->node())) return {};
  return s;
}

std::optional<std::string> State::encode() const {
  // A default state has no text at all, and parse turns a missing text back into the default
  // state, so the two agree.
  if (*this == State{}) return std::nullopt;
  json::Value out = json::Value::object();
  out["kit"] = kit ? json::Value(*kit) : json::Value(nullptr);
  out["kit_id"] = kit_id ? json::Value(*kit_id) : json::Value(nullptr);
  json::Value pad_map = json::Value::object();
  // Notes become plain decimal keys, the form note_key reads back.
  for (const auto& [note, values] : pads) pad_map[std::to_string(note)] = values_json(values);
  out["pads"] = std::move(pad_map);
  json::Value mic_map = json::Value::object();
  for (const auto& [mic, values] : mics) mic_map[mic] = values_json(values);
  out["mics"] = std::move(mic_map);
  out["samples"] = kit::assigns_json(samples);
  // mix and raw are written only when set, unlike the keys above, which are written even when null
  // or empty.
  if (mix) out["mix"] = *mix;
  if (raw) out["raw"] = true;
  return json::write_compact(out);
}

void State::set_pad_on(uint8_t note, size_t row, double value, double kit_value) {
  if (row >= PAD_COUNT) std::abort();  // a programming error: rows come from `field` or fixed slots
  const Field& f = PAD_FIELDS[row];
  // Clamped before the comparison with the kit's value: a level of 20 dB becomes 12, and if the
  // kit also says 12 no override remains.
  const double v = dsp::in_range(value, range_of(f));
  auto& map = pads[note];
  set_override(map, f.name, v, kit_value);
  // The lookup above creates an entry for the note even if nothing is stored. An empty one left
  // behind would make the state differ from the default, and encode would then write a text for
  // it.
  if (map.empty()) pads.erase(note);
}

// Works as set_pad_on does, with the mic's name as key and the rows of MIC_FIELDS; a row out of
// range ends the program.
void State::set_mic_on(const std::string& mic, size_t row, double value, double kit_value) {
  if (row >= MIC_COUNT) std::abort();
  const Field& f = MIC_FIELDS[row];
  const double v = dsp::in_range(value, range_of(f));
  auto& map = mics[mic];
  set_override(map, f.name, v, kit_value);
  if (map.empty()) mics.erase(mic);
}

// Starts from a copy of the given values and replaces only the rows the note overrides. Names
// without a row are passed over, and the values come out as stored, without clamping.
PadValues State::pad_over(uint8_t note, const PadValues& values) const {
  PadValues out = values;
  const auto found = pads.find(note);
  if (found == pads.end()) return out;
  for (const auto& [name, x] : found->second)
    if (const auto row = row_named(name)) out[*row] = x;
  return out;
}

// Mics are matched by exact name. One without overrides returns the given values unchanged;
// otherwise the result may lie outside the field ranges until in_range is applied.
MicValues State::mic_over(const std::string& mic, const MicValues& values) const {
  MicValues out = values;
  const auto found = mics.find(mic);
  if (found == mics.end()) return out;
  for (const auto& [name, x] : found->second)
    for (size_t i = 0; i < MIC_COUNT; ++i)
      if (MIC_FIELDS[i].name == name) out[i] = x;
  return out;
}

// Finds the row for a name as a person might type it. " Volume " is trimmed and lowered to
// "volume", the alias turns it into "level_db", and that is row 0. A word that is no alias is
// looked up as a field name itself, and an unknown one gives no row.
std::optional<size_t> field(std::string_view name) {
  std::string word = text::to_lower(text::trim(name));
  for (const Alias& a : ALIASES)
    if (a.word == word) {
      word = std::string(a.field);
      // Stopping here keeps the replaced word from being compared with the aliases that follow.
      break;
    }
  return row_named(word);
}

}  // namespace plenvor::dsp::tonnell::state
