/*
 * Turns names and typed text into parameter rows and numbers, and numbers back into names and
 * modulation routes. The destination list is built at compile time from the parameter table, and
 * its names, its reverse map and the curve records follow from that same table, so they cannot
 * drift apart. Typed text goes through index to find the row, then by the row's kind to a switch
 * word, a choice word or a decimal. merge is the step that cleans values before they enter a map;
 * value reads them back and supplies defaults for absent names.
 */
#include "dsp/ulvo/vocabulary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "dsp/ulvo/tables.h"
#include "text/case.h"
#include "text/switch_word.h"
#include "text/trim.h"

namespace plenvor::dsp::ulvo {
namespace {

using Names = std::span<const std::string_view>;

[[noreturn]] void caller_fault(size_t row) {
  std::fprintf(stderr, "ulvo: parameter row %zu is outside the table\n", row);
  std::abort();
}

// The bounds check stays in every build, unlike an assert, so a bad row aborts before the table is
// read past its end.
const ParamSpec& spec(size_t row) {
  if (row >= PARAM_COUNT) caller_fault(row);
  return ULVO_PARAMS[row];
}

// An unknown name gives PARAM_COUNT, one past the last row. For a destination that value would
// index past the end in make_dest_ids, which a constant evaluation rejects, so a misspelt name
// there stops the build.
constexpr size_t row_named(std::string_view name) {
  for (size_t i = 0; i < PARAM_COUNT; ++i)
    if (ULVO_PARAMS[i].name == name) return i;
  return PARAM_COUNT;
}

constexpr bool is_control_rate(size_t row) { return ULVO_PARAMS[row].rate == ParamRate::Control; }

// The destination list: per oscillator pos, semi, fine, level, pan, detune, blend, width,
// warp_amt; sub and noise levels, pans and colour; per filter cutoff, res, drive, morph, mix;
// balance, pitch, fine, level, glide; per envelope its times and sustain; the LFO rates; then
// every continuous rack row after its unit's switch and position, but the control-rate rows and
// the shimmer's low cut.
constexpr std::array<uint16_t, DEST_COUNT> make_dests() {
  // The order of this list is the meaning of stored destination numbers, which are the index plus
  // 1. The oscillators fill 1 to 27, sub and noise 28 to 32, the filters 33 to 42, the globals 43
  // to 47, the envelopes 48 to 67, the LFO rates 68 to 71, and the rack the remaining 71. Moving a
  // group or adding a row in the middle renumbers everything behind it.
  std::array<uint16_t, DEST_COUNT> d{};
  size_t n = 0;
  auto add = [&](std::string_view name) { d[n++] = static_cast<uint16_t>(row_named(name)); };
  constexpr size_t OSC_ROWS[] = {2, 4, 5, 6, 7, 11, 12, 13, 15};  // offsets from oscN_on
  for (size_t osc = 0; osc < 3; ++osc)
    for (size_t off : OSC_ROWS) d[n++] = static_cast<uint16_t>(OSC1_ON + osc * OSC_STRIDE + off);
  for (std::string_view s : {"sub_level", "sub_pan", "noise_level", "noise_pan", "noise_color"}) add(s);
  constexpr size_t FILTER_ROWS[] = {2, 3, 4, 6, 7};  // offsets from filterN_on
  const size_t filter1 = row_named("filter1_on");
  for (size_t f = 0; f < 2; ++f)
    for (size_t off : FILTER_ROWS) d[n++] = static_cast<uint16_t>(filter1 + f * 8 + off);
  for (std::string_view s : {"filter_balance", "pitch", "fine", "level_db", "glide_ms"}) add(s);
  // Relies on the five modulated envelope rows being adjacent, starting at the attack. The three
  // curve rows that follow them are not destinations.
  for (size_t e = 0; e < 4; ++e)
    for (size_t off = 0; off < 5; ++off)
      d[n++] = static_cast<uint16_t>(ENV1_ATTACK_MS + e * ENV_STRIDE + off);
  for (size_t l = 0; l < 4; ++l) d[n++] = static_cast<uint16_t>(LFO1_SHAPE + l * LFO_STRIDE + 1);
  const size_t shimmer_low_cut = row_named("fx_shimmer_low_cut");
  // These destinations follow the table's own row order, so reordering continuous rack rows in the
  // parameter table also renumbers them.
  for (size_t row = FX_FIRST; row < PARAM_COUNT; ++row) {
    if (ULVO_PARAMS[row].kind != ParamKind::Continuous || is_control_rate(row) || row == shimmer_low_cut)
      continue;
    d[n++] = static_cast<uint16_t>(row);
  }
  // Reaching a throw during constant evaluation is a compile error, so a rack row added to the
  // table without raising DEST_COUNT fails the build. It never throws at run time.
  if (n != DEST_COUNT) throw "the destination list must hold 142 rows";
  return d;
}

constexpr std::array<uint16_t, DEST_COUNT> DESTS = make_dests();

constexpr std::array<std::string_view, DEST_COUNT + 1> make_dest_names() {
  // Shifted by one to leave room for "none", so names[d] names the row that stored destination d
  // selects.
  std::array<std::string_view, DEST_COUNT + 1> names{};
  names[0] = "none";
  for (size_t i = 0; i < DEST_COUNT; ++i) names[i + 1] = ULVO_PARAMS[DESTS[i]].name;
  return names;
}

constexpr std::array<int16_t, PARAM_COUNT> make_dest_ids() {
  std::array<int16_t, PARAM_COUNT> ids{};
  // Rows that are no destination hold -1, because 0 already means "none" in the stored numbering.
  for (auto& id : ids) id = -1;
  for (size_t i = 0; i < DEST_COUNT; ++i) ids[DESTS[i]] = static_cast<int16_t>(i + 1);
  return ids;
}

constexpr std::array<int16_t, PARAM_COUNT> DEST_IDS = make_dest_ids();

constexpr std::array<voice::Meta, PARAM_COUNT> make_meta() {
  std::array<voice::Meta, PARAM_COUNT> m{};
  for (size_t i = 0; i < PARAM_COUNT; ++i) {
    const ParamSpec& p = ULVO_PARAMS[i];
    m[i].min = static_cast<float>(p.min);
    m[i].max = static_cast<float>(p.max);
    // The choice of curve has to match the one in to_norm, since from_norm uses this record to
    // undo it. The minimum must be above 0 for the logarithmic curve because from_norm divides by
    // it. With a range of 20 to 20000 Hz, position 0.5 gives about 632 Hz; with 0 to 1000 ms it
    // gives 125 ms.
    if ((p.unit == "Hz" || p.unit == "s") && p.min > 0.0)
      m[i].curve = voice::LOGARITHMIC;
    else if (p.unit == "ms")
      m[i].curve = voice::CUBIC;
  }
  return m;
}

constexpr std::array<voice::Meta, PARAM_COUNT> META = make_meta();

// Word aliases by family; both sides are normalised keys.
enum class Family : uint8_t { SYNC, SOURCE, DEST, WARP, FILTER_TYPE, SHAPE };

struct Alias {
  Family family;
  std::string_view from, to;
};

// Both columns are written as key() would leave them, so "bar" maps to "11", the key of "1/1". An
// alias is applied once and its result is not looked up again, so the right column must be the key
// of a real value name.
constexpr Alias ALIASES[] = {
    {Family::SYNC, "none", "off"},
    {Family::SYNC, "free", "off"},
    {Family::SYNC, "0", "off"},
    {Family::SYNC, "bar", "11"},
    {Family::SYNC, "1bar", "11"},
    {Family::SYNC, "2bar", "21"},
    {Family::SYNC, "2bars", "21"},
    {Family::SYNC, "4bar", "41"},
    {Family::SYNC, "4bars", "41"},
    {Family::SOURCE, "at", "aftertouch"},
    {Family::SOURCE, "pressure", "aftertouch"},
    {Family::SOURCE, "mw", "modwheel"},
    {Family::SOURCE, "mod", "modwheel"},
    {Family::SOURCE, "wheel", "modwheel"},
    {Family::SOURCE, "pb", "pitchbend"},
    {Family::SOURCE, "bend", "pitchbend"},
    {Family::SOURCE, "vel", "velocity"},
    {Family::SOURCE, "key", "keytrack"},
    {Family::SOURCE, "note", "keytrack"},
    {Family::SOURCE, "keytracking", "keytrack"},
    {Family::SOURCE, "rand", "random"},
    {Family::SOURCE, "ampenv", "env1"},
    {Family::DEST, "res", "filter1res"},
    {Family::DEST, "resonance", "filter1res"},
    {Family::DEST, "cutoff", "filter1cutoff"},
    {Family::DEST, "level", "leveldb"},
    {Family::DEST, "volume", "leveldb"},
    {Family::DEST, "vibrato", "fine"},
    {Family::WARP, "pd", "phasedist"},
    {Family::WARP, "phasedistortion", "phasedist"},
    {Family::WARP, "bend", "bendplus"},
    {Family::WARP, "am", "ring"},
    {Family::FILTER_TYPE, "lp", "lp12"},
    {Family::FILTER_TYPE, "lpf", "lp12"},
    {Family::FILTER_TYPE, "lowpass", "lp12"},
    {Family::FILTER_TYPE, "lowpass12", "lp12"},
    {Family::FILTER_TYPE, "lp4", "lp24"},
    {Family::FILTER_TYPE, "lowpass24", "lp24"},
    {Family::FILTER_TYPE, "hp", "hp12"},
    {Family::FILTER_TYPE, "hpf", "hp12"},
    {Family::FILTER_TYPE, "highpass", "hp12"},
    {Family::FILTER_TYPE, "highpass12", "hp12"},
    {Family::FILTER_TYPE, "highpass24", "hp24"},
    {Family::FILTER_TYPE, "bp12", "bp"},
    {Family::FILTER_TYPE, "bandpass", "bp"},
    {Family::FILTER_TYPE, "moog", "ladder"},
    {Family::FILTER_TYPE, "ladder24", "ladder"},
    {Family::FILTER_TYPE, "vowel", "formant"},
    {Family::SHAPE, "sh", "samplehold"},
    {Family::SHAPE, "random", "samplehold"},
    {Family::SHAPE, "sampleandhold", "samplehold"},
    {Family::SHAPE, "tri", "triangle"},
    {Family::SHAPE, "rampdown", "sawdown"},
    {Family::SHAPE, "pulse", "square"},
    {Family::SHAPE, "noise", "smoothrandom"},
    {Family::SHAPE, "smooth", "smoothrandom"},
    {Family::SHAPE, "step", "steps"},
    {Family::SHAPE, "custom", "steps"},
    {Family::SHAPE, "drawn", "steps"},
};

// Families are told apart by the parameter's name alone, which lets one word mean different
// things: "random" is a source of its own on a "_src" row but becomes "samplehold" on a "_shape"
// row.
bool in_family(Family f, std::string_view name) {
  switch (f) {
    case Family::SYNC: return name.ends_with("_sync") || name == "fx_gate_rate" || name == "fx_pump_rate";
    case Family::SOURCE: return name.ends_with("_src") || name.ends_with("_via");
    case Family::DEST: return name.ends_with("_dst");
    case Family::WARP: return name.ends_with("_warp");
    case Family::FILTER_TYPE: return name.starts_with("filter") && name.ends_with("_type");
    case Family::SHAPE: return name.ends_with("_shape");
  }
  return false;
}

std::string dealias(std::string k, std::string_view name) {
  // These words cannot sit in the alias table because their target depends on the row: the sub
  // oscillator has a plain "saw", while the LFO list has "saw_up".
  if (in_family(Family::SHAPE, name) && (k == "saw" || k == "ramp" || k == "rampup"))
    return name == "sub_shape" ? "saw" : "sawup";
  for (const Alias& a : ALIASES)
    if (a.from == k && in_family(a.family, name)) return std::string(a.to);
  return k;
}

std::string joined(std::span<const std::string_view> names) {
  std::string out;
  for (std::string_view n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

// A decimal number (sign, digits, point, exponent) or one of the words for infinity and
// not-a-number, the whole text.
std::optional<double> decimal(std::string_view s) {
  // std::from_chars accepts a minus sign but no plus, so one plus is removed by hand and a second
  // is refused.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return std::nullopt;
  double v = 0.0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // Requires the whole text to be consumed, so "5 Hz" is refused instead of being read as 5.
  if (end != s.data() + s.size()) return std::nullopt;
  // Out of range: the sign of the text with an infinite or zero size, as a reader of decimals gives.
  if (ec == std::errc::result_out_of_range) return std::strtod(std::string(s).c_str(), nullptr);
  if (ec != std::errc()) return std::nullopt;
  return v;
}

std::string no_such_parameter(std::string_view name) {
  std::vector<std::string_view> close = similar(name);
  std::string message = "Ulvo has no parameter '" + std::string(name) + "'. ";
  if (close.empty())
    return message +
           "Sections: osc1-3_*, sub_*, noise_*, filter1-2_*, env1-4_*, lfo1-4_*, mod1-32_*, macro1-4, "
           "fx_<unit>_* (fx_params all=true lists everything)";
  // Caps the message at 24 suggestions, as a short fragment can match a large part of the table.
  if (close.size() > 24) close.resize(24);
  return message + "Close: " + joined(close);
}

// x rounded half away from zero into [lo, hi]; NaN gives none.
std::optional<int64_t> rounded_within(double x, int64_t lo, int64_t hi) {
  if (std::isnan(x)) return std::nullopt;
  const double r = std::round(x);
  // The range test comes before the cast because converting an out-of-range double to an integer
  // is undefined; it also turns infinities away. For 1 to 142, an x of 0.5 rounds to 1 and is
  // accepted, while 142.5 rounds to 143 and is not.
  if (r < static_cast<double>(lo) || r > static_cast<double>(hi)) return std::nullopt;
  return static_cast<int64_t>(r);
}

// x rounded half away from zero as an unsigned whole number: negative and NaN give 0, values past
// the 32-bit range its largest.
uint32_t rounded_unsigned(double x) {
  if (!(x > 0.0)) return 0;
  const double r = std::round(x);
  return r >= 4294967295.0 ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(r);
}

}  // namespace

constexpr std::array<std::string_view, DEST_COUNT + 1> DEST_NAMES = make_dest_names();
// mod_rows bounds sources by SOURCE_COUNT, so a mismatch would either drop a real source or let
// through a number without a name.
static_assert(std::size(SOURCES) == SOURCE_COUNT);

// Filled at run time during static initialization, unlike DEST_NAMES, so another file's static
// initializer must not count on it. The entries are views, so the strings from tables::names()
// have to outlive them. With fewer than 163 names the tail stays empty; extra names are ignored.
const std::array<std::string_view, TABLE_CHOICES> TABLE_NAMES = [] {
  std::array<std::string_view, TABLE_CHOICES> names{};
  const std::vector<std::string>& built = tables::names();
  for (size_t i = 0; i < TABLE_CHOICES && i < built.size(); ++i) names[i] = built[i];
  return names;
}();

// The result is discarded; the lookup is made so that the name map gets built. Destinations and
// curves are compile-time constants here.
void warm() { (void)index("macro1"); }

// The cast relies on ParamKind and Kind numbering their kinds alike.
Kind kind(size_t row) { return static_cast<Kind>(spec(row).kind); }

bool control_rate(size_t row) { return row < PARAM_COUNT && is_control_rate(row); }

std::optional<Names> enum_names(size_t row) {
  const ParamSpec& p = spec(row);
  if (p.kind != ParamKind::Choice || p.value_names.empty()) return std::nullopt;
  // A row names its values from its minimum; these lists name them from 0 (the tempo rates start
  // past "off"), and the row's names are the end of such a list.
  const size_t skipped = static_cast<size_t>(p.min > 0.0 ? p.min : 0.0);
  // Steps the pointer back in front of the row's own list, which is valid only while that list is
  // the tail of a larger array. A row with minimum 1 that points at "4/1" in SYNCS has 15 names;
  // this returns 16, with "off" at 0 and "4/1" at 1.
  return Names(p.value_names.data() - skipped, p.value_names.size() + skipped);
}
std::optional<std::string_view> enum_text(size_t row, double x) {
  const auto names = enum_names(row);
  if (!names) return std::nullopt;
  // NaN is replaced by 0 first, since casting it to an index would be undefined.
  const double r = std::isnan(x) ? 0.0 : std::max(std::round(x), 0.0);
  if (r >= static_cast<double>(names->size())) return std::nullopt;
  return (*names)[static_cast<size_t>(r)];
}

std::span<const uint16_t, DEST_COUNT> dests() { return DESTS; }

std::optional<size_t> dest_param(double x) {
  const auto n = rounded_within(x, 1, static_cast<int64_t>(DEST_COUNT));
  if (!n) return std::nullopt;
  return DESTS[static_cast<size_t>(*n - 1)];
}

// spec is called only for its bounds check, which aborts before DEST_IDS could be read out of
// range.
std::optional<size_t> dest_id(size_t row) {
  (void)spec(row);
  if (DEST_IDS[row] < 0) return std::nullopt;
  return static_cast<size_t>(DEST_IDS[row]);
}

std::vector<Route> mod_rows(const ParamMap& params) {
  std::vector<Route> routes;
  for (uint32_t s = 0; s < MOD_SLOTS; ++s) {
    // A slot is four adjacent rows: source, destination, amount, via. A slot without a valid
    // destination, a source from 1 to 22 or a nonzero amount yields no route, so the result can
    // have gaps and each route carries its slot number.
    const size_t r = MOD1_SRC + 4 * s;
    const auto dest = dest_param(value(params, r + 1));
    if (!dest) continue;
    const uint32_t src = rounded_unsigned(value(params, r));
    if (src < 1 || src >= SOURCE_COUNT) continue;
    const double amount = value(params, r + 2);
    if (amount == 0.0) continue;
    routes.push_back({s, src, static_cast<uint32_t>(*dest), amount, rounded_unsigned(value(params, r + 3))});
  }
  return routes;
}

double value(const ParamMap& params, size_t row) {
  const ParamSpec& p = spec(row);
  auto it = params.find(p.name);
  return it == params.end() ? p.def : it->second;
}

float to_norm(size_t row, float x) {
  const ParamSpec& p = spec(row);
  const float lo = static_cast<float>(p.min);
  const float hi = static_cast<float>(p.max);
  // Each branch inverts the matching case of from_norm. Raising x to the minimum keeps the
  // logarithm's argument at 1 or more.
  float t;
  if ((p.unit == "Hz" || p.unit == "s") && lo > 0.0f)
    t = std::log(std::max(x, lo) / lo) / std::log(hi / lo);
  else if (p.unit == "ms")
    t = std::cbrt(std::clamp((x - lo) / (hi - lo), 0.0f, 1.0f));
  else
    t = (x - lo) / (hi - lo);
  // Written with comparisons that NaN fails, so a NaN position becomes 0.
  return t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
}

namespace voice {
std::span<const Meta, PARAM_COUNT> meta() { return META; }
}  // namespace voice

std::string key(std::string_view text) {
  std::string out = text::to_lower(text);
  std::erase_if(out, [](char c) {
    return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
  });
  return out;
}

std::optional<size_t> index(std::string_view name) { return position_by_name<ULVO_PARAMS>(name); }

namespace {

// The keys of every choice row's value names, in value order, built once: choice words are looked
// up by the thousand when the factory presets are read.
const std::vector<std::string>& name_keys(size_t row) {
  // The first call builds the keys for the whole table, and C++ makes that initialization safe
  // against concurrent first callers. Keys share the indices of enum_names, so an index found here
  // is the value itself.
  static const auto KEYS = [] {
    std::vector<std::vector<std::string>> all(PARAM_COUNT);
    for (size_t r = 0; r < PARAM_COUNT; ++r)
      if (const auto names = enum_names(r))
        for (std::string_view n : *names) all[r].push_back(key(n));
    return all;
  }();
  return KEYS[row];
}

}  // namespace

Result<double> enum_value(size_t row, std::string_view text) {
  const std::string name(spec(row).name);
  const auto names = enum_names(row);
  if (!names) return Error{"'" + name + "' is a number, not a named choice"};
  const std::string k = dealias(key(text), name);
  const std::vector<std::string>& keys = name_keys(row);
  // Exact matches go first because one name can contain another: in DIST_TYPES "fold" is also part
  // of "sinefold", so a partial search alone would call it ambiguous.
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == k) return static_cast<double>(i);
  std::vector<std::string_view> partial;
  size_t found = 0;
  // An empty key is a substring of every name, so it is kept out of the partial search. On WARPS,
  // "phase" matches only "phase_dist" and gives 8.
  if (!k.empty())
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i].find(k) != std::string::npos) {
        partial.push_back((*names)[i]);
        found = i;
      }
  if (partial.size() == 1) return static_cast<double>(found);
  const std::string start = "'" + std::string(text) + "' is not a choice for " + name;
  // Lists of up to 40 names are shown whole. Longer ones, such as the 143 destination names, show
  // just the partial matches, or a pointer to a listing when there are none.
  if (names->size() <= 40) return Error{start + ". Use one of: " + joined(*names)};
  if (!partial.empty()) return Error{start + ". Use one of: " + joined(partial)};
  return Error{start + (name.ends_with("_table") ? ". See synth_tables" : ". See fx_params with all=true")};
}

// The two layers answer different questions: an empty optional means the name is unknown, while an
// Error inside means the name is known but the text does not fit it.
std::optional<Result<double>> string_value(std::string_view name, std::string_view text) {
  const auto row = index(name);
  if (!row) return std::nullopt;
  switch (kind(*row)) {
    case SWITCH:
      if (const auto v = text::switch_word(key(text))) return Result<double>(*v);
      return Result<double>(Error{std::string(name) + " is on/off"});
    case CHOICE: return enum_value(*row, text);
    default: break;
  }
  // The number is not checked against the row's range here, and infinity can pass; merge does both
  // checks.
  if (const auto v = decimal(text::trim(text))) return Result<double>(*v);
  return Result<double>(Error{std::string(name) + " needs a number"});
}

Status merge(ParamMap& params, const ParamMap& patch) {
  for (const auto& [name, incoming] : patch) {
    const auto row = index(name);
    if (!row) return Error{no_such_parameter(name)};
    // Must come before the clamp, which would quietly turn infinity into the row's maximum.
    if (!std::isfinite(incoming)) return Error{name + " must be a finite number"};
    const ParamSpec& p = ULVO_PARAMS[*row];
    double v = std::clamp(incoming, p.min, p.max);
    const Kind k = kind(*row);
    if (k != CONTINUOUS) v = std::round(v);
    // A row's declared maximum may exceed its list, so the value is also held to the last name: 16
    // names allow at most 15.
    if (k == CHOICE)
      if (const auto names = enum_names(*row)) v = std::min(v, static_cast<double>(names->size() - 1));
    // Compared after cleaning, so a stepped value that rounds to the default is removed too. The
    // map thus holds only differences, and value() supplies the default for an erased name.
    if (v == p.def)
      params.erase(name);
    else
      params.insert_or_assign(name, v);
  }
  return {};
}

std::vector<std::string_view> similar(std::string_view name) {
  std::vector<std::string_view> close;
  const std::string k = key(name);
  if (!k.empty())
    for (const ParamSpec& p : ULVO_PARAMS)
      if (key(p.name).find(k) != std::string::npos) close.push_back(p.name);
  if (!close.empty()) return close;
  // Falls back on the part before the first underscore: "osc1_foo" suggests names starting with
  // "osc1_". Prefixes under 3 characters are refused, since "fx" would match every rack row.
  const std::string_view prefix = name.substr(0, name.find('_'));
  if (prefix.size() < 3) return close;
  for (const ParamSpec& p : ULVO_PARAMS)
    if (p.name.substr(0, p.name.find('_')) == prefix && p.name.find("_s1") == std::string_view::npos)
      close.push_back(p.name);
  return close;
}

}  // namespace plenvor::dsp::ulvo
