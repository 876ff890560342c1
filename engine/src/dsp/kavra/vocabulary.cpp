/*
 * Translates the words typed for Kavra's settings into the numbers its table uses, and keeps maps
 * of those numbers in range. A text enters through string_value, which finds the parameter and
 * reads it by kind as a switch word, a named choice or a decimal. Choices are compared in reduced
 * form, after key has stripped the text and dealias has swapped a synonym. Numbers enter a map
 * through merge, which checks and clamps them. value reads an absent entry as the default, which
 * lets sparse leave such entries out.
 */
#include "dsp/kavra/vocabulary.h"

#include <algorithm>
#include <cmath>

#include "text/decimal.h"
#include "text/switch_word.h"
#include "text/trim.h"

namespace plenvor::dsp::kavra {
namespace {

using Names = std::span<const std::string_view>;

// Limits an alias to some parameters, because one word can mean two things: "key" is "full" for
// keytrack itself and "keytrack" elsewhere.
enum class Only : uint8_t { ANY, KEYTRACK, NOT_KEYTRACK, SYNC, LFO, WAVE };

// The table is searched once and the first fit wins, so aliases do not chain: "pw" becomes "pwm"
// and is not turned on into "variable". The target may hold underscores, which enum_value strips
// before comparing.
struct Alias {
  std::string_view from, to;
  Only only = Only::ANY;
};
// Candidates in their reduced form (lower case, no spaces, '_' or '-'). The saw aliases depend on
// the parameter and are handled apart.
constexpr Alias ALIASES[] = {
    {"1", "full", Only::KEYTRACK},
    {"on", "full", Only::KEYTRACK},
    {"100", "full", Only::KEYTRACK},
    {"key", "full", Only::KEYTRACK},
    {"kbd", "full", Only::KEYTRACK},
    {"0", "off", Only::KEYTRACK},
    {"key", "keytrack", Only::NOT_KEYTRACK},
    {"kbd", "keytrack", Only::NOT_KEYTRACK},
    {"free", "off", Only::SYNC},
    {"none", "off", Only::SYNC},
    {"sh", "sample_hold", Only::LFO},
    {"random", "sample_hold", Only::LFO},
    {"samplehold", "sample_hold", Only::LFO},
    {"sampleandhold", "sample_hold", Only::LFO},
    {"rampdown", "saw_down"},
    {"smooth", "smooth_random"},
    {"tri", "triangle"},
    {"shark", "sharktooth"},
    {"trisaw", "sharktooth"},
    {"sharktoothwave", "sharktooth"},
    {"wide", "wide_pulse"},
    {"pulse", "wide_pulse"},
    {"narrow", "narrow_pulse"},
    {"var", "variable", Only::WAVE},
    {"pwm", "variable", Only::WAVE},
    {"morph", "variable", Only::WAVE},
    {"shape", "wave"},
    {"waveform", "wave"},
    {"pw", "pwm"},
    {"pulsewidth", "pwm"},
    {"mw", "modwheel"},
    {"mod", "modwheel"},
    {"wheel", "modwheel"},
    {"at", "aftertouch"},
    {"pressure", "aftertouch"},
    {"vel", "velocity"},
    {"cut", "cutoff"},
    {"filter", "cutoff"},
    {"res", "resonance"},
    {"emphasis", "resonance"},
    {"vca", "amp"},
    {"volume", "amp"},
    {"level", "amp"},
    {"fenv", "filter_env"},
    {"contour", "filter_env"},
    {"filterenv", "filter_env"},
    {"filterenvelope", "filter_env"},
    {"aenv", "amp_env"},
    {"ampenv", "amp_env"},
    {"loudness", "amp_env"},
    {"ampenvelope", "amp_env"},
    {"osc2", "osc2_pitch"},
    {"osc2pitch", "osc2_pitch"},
    {"13", "third"},
    {"1/3", "third"},
    {"onethird", "third"},
    {"23", "two_thirds"},
    {"2/3", "two_thirds"},
    {"twothirds", "two_thirds"},
    {"24db", "24"},
    {"4pole", "24"},
    {"18db", "18"},
    {"3pole", "18"},
    {"12db", "12"},
    {"2pole", "12"},
    {"6db", "6"},
    {"1pole", "6"},
    {"updown", "up_down"},
    {"pingpong", "up_down"},
    {"played", "order"},
    {"asplayed", "order"},
    {"lowest", "low"},
    {"highest", "high"},
    {"para", "duo"},
    {"paraphonic", "duo"},
    {"duophonic", "duo"},
    {"exp", "exponential"},
    {"lin", "linear"},
};

// Goes by the spelling of the parameter's name, so renaming a parameter can change which aliases
// it accepts: osc2_sync takes the SYNC rows through its ending.
bool applies(Only only, std::string_view name) {
  switch (only) {
    case Only::ANY: return true;
    case Only::KEYTRACK: return name == "keytrack";
    case Only::NOT_KEYTRACK: return name != "keytrack";
    case Only::SYNC: return name.ends_with("_sync");
    case Only::LFO: return name.starts_with("lfo");
    case Only::WAVE: return name.ends_with("_wave");
  }
  return false;
}

// The result can be a view of the candidate itself, so the candidate must outlive it; enum_value
// copies it at once.
std::string_view dealias(std::string_view candidate, std::string_view name) {
  if (candidate == "ramp" || candidate == "sawtooth") return name.starts_with("lfo") ? "saw_up" : "saw";
  for (const Alias& a : ALIASES)
    if (a.from == candidate && applies(a.only, name)) return a.to;
  return candidate;
}

std::string without(std::string s, char c) {
  std::erase(s, c);
  return s;
}

std::string joined(std::span<const std::string_view> names) {
  std::string out;
  for (std::string_view n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

std::string no_such_parameter(std::string_view name) {
  std::vector<std::string_view> close = similar(name);
  std::string message = "Kavra has no parameter '" + std::string(name) + "'. ";
  if (close.empty())
    return message +
           "Sections: osc1-3_*, osc2_sync, osc3_lfo, sub_*, noise_type, mix_*, feedback, cutoff, resonance, "
           "slope, drive, keytrack, env_amount, fenv_*, aenv_*, lfo1-2_*, mod1-6_*, glide_*, voicing, arp_*, "
           "seq_*, out_drive, delay_*, spring_*";
  // A short piece of a name can match a large part of the table, so the message lists at most 16.
  if (close.size() > 16) close.resize(16);
  return message + "Close: " + joined(close);
}

}  // namespace

// The position is not checked, here or in the other functions that take one: it must lie inside
// the table.
Kind kind(size_t position) { return static_cast<Kind>(KAVRA_PARAMS[position].kind); }

std::optional<size_t> index(std::string_view name) { return position_by_name<KAVRA_PARAMS>(name); }

std::optional<Names> enum_names(size_t position) {
  const Names names = KAVRA_PARAMS[position].value_names;
  if (kind(position) != CHOICE || names.empty()) return std::nullopt;
  return names;
}

std::optional<std::string_view> enum_text(size_t position, double x) {
  const auto names = enum_names(position);
  if (!names) return std::nullopt;
  // NaN and negatives read as choice 0, and 1.6 as choice 2. The size is compared as a double,
  // before the cast, because casting infinity or a huge value to size_t is undefined.
  const double r = std::isnan(x) ? 0.0 : std::max(std::round(x), 0.0);
  if (r >= static_cast<double>(names->size())) return std::nullopt;
  return (*names)[static_cast<size_t>(r)];
}

// Reduces text to lower-case ASCII letters, digits, '-' and '/', dropping the rest, so "Wide
// Pulse" and "wide_pulse" both give "widepulse". The slash stays for choices such as "1/3".
std::string key(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c >= 'A' && c <= 'Z')
      out += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '/')
      out += c;
  }
  return out;
}

// Gives the choice's place in the table's list, which is the number stored for it. "24 dB" reduces
// to "24db", is swapped for "24" and is then looked up by that name.
Result<double> enum_value(size_t position, std::string_view text) {
  const std::string_view name = KAVRA_PARAMS[position].name;
  const auto names = enum_names(position);
  if (!names) return Error{"'" + std::string(name) + "' is a number, not a named choice"};
  std::string candidate = key(text);  // apostrophes never survive the key
  if (name == "sub_octave") {
    // The minus sign counts for this parameter and may be left out: "1" and "-1" both become "-1".
    // Elsewhere hyphens are mere spelling and go.
    if (!candidate.starts_with('-')) candidate.insert(candidate.begin(), '-');
  } else {
    std::erase(candidate, '-');
  }
  const std::string wanted = without(std::string(dealias(candidate, name)), '_');
  for (size_t i = 0; i < names->size(); ++i) {
    const std::string k = key((*names)[i]);
    // The first test keeps the hyphen that sub_octave needs; the second lets a choice with a
    // hyphen in its name match a candidate that has lost its own.
    if (k == wanted || without(k, '-') == wanted) return static_cast<double>(i);
  }
  return Error{"'" + std::string(text) + "' is not a choice for " + std::string(name) +
               ". Use one of: " + joined(*names)};
}

// Two kinds of failure stay apart: an empty optional means that no parameter has this name, an
// Error inside it that the text does not suit the parameter. A number is not held to its range
// here; merge does that.
std::optional<Result<double>> string_value(std::string_view name, std::string_view text) {
  const auto position = index(name);
  if (!position) return std::nullopt;
  switch (kind(*position)) {
    case SWITCH:
      if (const auto v = text::switch_word(key(text))) return Result<double>(*v);
      return Result<double>(Error{std::string(name) + " is on/off"});
    case CHOICE: return enum_value(*position, text);
    default: break;
  }
  if (const auto v = text::decimal(text::trim_end_letters(text::trim(text)))) return Result<double>(*v);
  return Result<double>(Error{std::string(name) + " needs a number"});
}

double value(const ParamMap& map, size_t position) {
  const ParamSpec& spec = KAVRA_PARAMS[position];
  auto it = map.find(spec.name);
  return it == map.end() ? spec.def : it->second;
}

Status merge(ParamMap& map, const ParamMap& patch) {
  for (const auto& [name, incoming] : patch) {
    const auto position = index(name);
    if (!position) return Error{no_such_parameter(name)};
    // Has to come before the clamp, which would let NaN through and turn infinity into a limit.
    // The first bad entry ends the merge, and entries before it stay in the map.
    if (!std::isfinite(incoming)) return Error{name + " must be a finite number"};
    const ParamSpec& spec = KAVRA_PARAMS[*position];
    double v = std::clamp(incoming, spec.min, spec.max);
    if (kind(*position) != CONTINUOUS) v = std::round(v);
    map.insert_or_assign(name, v);
  }
  return {};
}

// Looks first for names that contain the reduced text, so "retrig" finds lfo1_retrig and
// lfo2_retrig. Failing that, it takes names that share the part before the first underscore:
// "lfo1_speed" falls back to those starting with "lfo1". The views point into the parameter table,
// not at the argument.
std::vector<std::string_view> similar(std::string_view name) {
  std::vector<std::string_view> close;
  const std::string k = key(name);
  if (!k.empty())
    for (const ParamSpec& spec : KAVRA_PARAMS)
      if (without(std::string(spec.name), '_').find(k) != std::string::npos) close.push_back(spec.name);
  if (!close.empty()) return close;
  const std::string_view prefix = name.substr(0, name.find('_'));
  if (prefix.empty()) return close;
  // Names starting with "seq_s" are left out of this second search alone; the first can still
  // return them.
  for (const ParamSpec& spec : KAVRA_PARAMS)
    if (spec.name.starts_with(prefix) && !spec.name.starts_with("seq_s")) close.push_back(spec.name);
  return close;
}

// Walks the table rather than the map, so entries under unknown names are dropped too. Reading the
// result through value gives the same numbers to within the tolerance of 1e-9.
ParamMap sparse(const ParamMap& map) {
  ParamMap out;
  for (const ParamSpec& spec : KAVRA_PARAMS) {
    auto it = map.find(spec.name);
    if (it != map.end() && std::abs(it->second - spec.def) > 1e-9) out.emplace(spec.name, it->second);
  }
  return out;
}

ParamMap defaults() { return defaults_of(KAVRA_PARAMS); }

}  // namespace plenvor::dsp::kavra
