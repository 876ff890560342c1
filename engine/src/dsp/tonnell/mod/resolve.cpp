/*
 * Decides which folder a state's kit is played from and which values its pads, mics and bus start
 * with. resolve_dir finds the folder, and missing_kit and spec_for both build on its answer. base
 * stacks the manifest's settings and then the selected mix into a Base, which leaves out the
 * user's overrides; spec_for lays the mic ones over it to learn which mics are muted. Base also
 * converts between the value a user sets for a param and the value in effect once the mix's bus
 * has shifted it.
 */
#include "dsp/tonnell/mod/resolve.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "dsp/drums/pads.h"
#include "dsp/tonnell/kit/paths.h"
#include "dsp/tonnell/library/install.h"
#include "dsp/tonnell/library/installed.h"
#include "dsp/tonnell/library/places.h"
#include "dsp/tonnell/tonnell_params.h"
#include "text/case.h"
#include "text/trim.h"
#include "text/utf8.h"

namespace plenvor::dsp::tonnell {

namespace fs = std::filesystem;

namespace {

// Checks presence only: a kit.json that does not parse still counts, and the failure shows when
// the manifest is read.
bool holds_manifest(const fs::path& dir) {
  struct stat st{};
  return ::stat((dir / "kit.json").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Bytes outside A-Z pass through unchanged, so multibyte UTF-8 text stays intact.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Recognised settings (aliases too) into a pad's values, each put into its row's range.
void apply_settings(state::PadValues& values, const kit::Values& settings) {
  // Keys that name no field are skipped; if two keys lead to the same row, the one visited later
  // wins.
  for (const auto& [key, x] : settings)
    if (const auto row = state::field(key)) values[*row] = dsp::in_range(x, state::range_of(state::PAD_FIELDS[*row]));
}

// level_db, pan and mute as written, on top of what the mic had.
void apply_mics(std::map<std::string, state::MicValues>& mics, const std::map<std::string, kit::Values>& given) {
  for (const auto& [name, settings] : given) {
    // An existing mic keeps the fields not given: level_db -3 and pan 0.2, then a mix giving only
    // level_db -6, ends as -6 and 0.2. Unlike pad settings, these values are not put into a range.
    auto [it, fresh] = mics.try_emplace(name, state::MicValues{0.0, 0.0, 0.0});
    for (size_t i = 0; i < state::MIC_COUNT; ++i)
      if (const auto x = settings.find(std::string(state::MIC_FIELDS[i].name)); x != settings.end())
        it->second[i] = x->second;
  }
}

void apply_to(Base& b, uint8_t note, const kit::Values& settings) {
  // try_emplace leaves an existing pad as it is, so successive calls stack and a later one changes
  // only the fields it names.
  auto [it, fresh] = b.pads.try_emplace(note, state::pad_defaults());
  apply_settings(it->second, settings);
}

// A mix's pad entries in three passes: "all", then "group:" keys, then single pads.
void apply_mix_pads(Base& b, const kit::Manifest& m, const kit::MixDef& mix) {
  // Separate walks make the narrower entry win whatever order mix.pads holds: a setting given
  // under "all", again under "group:toms" and again for one tom ends with the single pad's value
  // on that tom.
  for (const auto& [key, settings] : mix.pads)
    if (text::to_lower(text::trim(key)) == "all")
      for (const kit::PadDef& p : m.pads) apply_to(b, p.note, settings);
  for (const auto& [key, settings] : mix.pads) {
    const std::string lower = text::to_lower(text::trim(key));
    if (!lower.starts_with("group:")) continue;
    // The group name is what follows the six characters of "group:" in the key as written
    // after trimming its start.
    const std::string_view trimmed = text::trim(key);
    // Both sides are lowered the same way, so "Group:Toms" matches a pad of group "toms". The min
    // keeps substr within the text, since the prefix was checked on the lowered copy and not on
    // this one.
    const std::string wanted = ascii_lower(trimmed.substr(std::min<size_t>(6, trimmed.size())));
    for (const kit::PadDef& p : m.pads)
      if (ascii_lower(p.group) == wanted) apply_to(b, p.note, settings);
  }
  for (const auto& [key, settings] : mix.pads) {
    const std::string lower = text::to_lower(text::trim(key));
    if (lower == "all" || lower.starts_with("group:")) continue;
    // A key that names no pad of this kit is ignored.
    if (const auto note = pad_note(m, key)) apply_to(b, *note, settings);
  }
}

// Makes spellings comparable: "Hi-Hat_Open" becomes "hi hat open".
std::string normalised(std::string_view s) {
  std::string out = text::to_lower(s);
  std::replace(out.begin(), out.end(), '-', ' ');
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

// Digits with an optional leading "+", at most 255.
std::optional<uint8_t> note_number(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  unsigned n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
    // Checked at every digit, so n never passes 2559 and cannot overflow however long the text is.
    if (n > 255) return std::nullopt;
  }
  return static_cast<uint8_t>(n);
}

bool has_pad(const kit::Manifest& m, uint8_t note) {
  return std::any_of(m.pads.begin(), m.pads.end(), [&](const kit::PadDef& p) { return p.note == note; });
}

}  // namespace

std::optional<uint8_t> gm_fallback(uint8_t note) {
  switch (note) {
    case 35: return 36;
    case 40: return 38;
    case 43: return 41;
    case 44: return 42;
    case 47: return 45;
    case 50: return 48;
    case 53: return 51;
    case 57: return 49;
    case 59: return 51;
    default: return std::nullopt;
  }
}

state::PadValues Base::pad(uint8_t note) const {
  const auto it = pads.find(note);
  return it == pads.end() ? state::pad_defaults() : it->second;
}

state::MicValues Base::mic(const std::string& name) const {
  const auto it = mics.find(name);
  return it == mics.end() ? state::MicValues{0.0, 0.0, 0.0} : it->second;
}

// A param missing from the map counts as its default, which makes the result the bus value itself
// when the mix gives one.
double Base::param(const ParamMap& params, size_t k) const {
  const ParamSpec& p = TONNELL_PARAMS[k];
  const auto given = params.find(p.name);
  return effective(k, given == params.end() ? p.def : given->second);
}

// The user's distance from the default is added to the bus value: default 0, bus -3 and user 2
// give -1, then the clamp. In raw mode or without a bus entry, u comes back unclamped.
double Base::effective(size_t k, double u) const {
  const ParamSpec& p = TONNELL_PARAMS[k];
  if (raw) return u;
  const auto b = bus.find(p.name);
  if (b == bus.end()) return u;
  return std::clamp(u + (b->second - p.def), p.min, p.max);
}

// The inverse of effective: with default 0 and bus -3, x = -1 gives back 2. Where either clamp
// takes hold the round trip is not exact.
double Base::user_for(size_t k, double x) const {
  const ParamSpec& p = TONNELL_PARAMS[k];
  const auto b = bus.find(p.name);
  if (!raw && b != bus.end()) return std::clamp(x - b->second + p.def, p.min, p.max);
  return std::clamp(x, p.min, p.max);
}

// An explicit kit_id wins; otherwise the last part of the kit path serves, so "/kits/jazz" gives
// "jazz". Paths ending in a root or dot component give no id.
std::optional<std::string> kit_identifier(const state::State& s) {
  if (s.kit_id) return *s.kit_id;
  if (!s.kit) return std::nullopt;
  const std::vector<std::string> parts = kit::components(fs::path(*s.kit));
  if (parts.empty()) return std::nullopt;
  const std::string& last = parts.back();
  if (last == "/" || last == "." || last == ".." || !text::valid_utf8(last)) return std::nullopt;
  return last;
}

// The state's own path comes first, even if its id names another installed kit. The id is the way
// back when that folder has gone or lost its kit.json.
std::optional<fs::path> resolve_dir(const state::State& s) {
  if (s.kit && holds_manifest(fs::path(*s.kit))) return fs::path(*s.kit);
  const auto id = kit_identifier(s);
  if (!id) return std::nullopt;
  if (auto found = library::find_installed(library::kits_root(), *id)) return found->dir;
  return std::nullopt;
}

// Nothing is answered in two cases: the kit was found, or the state holds no id to report as
// missing.
std::optional<Missing> missing_kit(const state::State& s) {
  if (resolve_dir(s)) return std::nullopt;
  const auto id = kit_identifier(s);
  if (!id) return std::nullopt;
  return missing_now(*id);
}

Missing missing_now(const std::string& id) {
  Missing m;
  m.id = id;
  m.starter = id == STARTER_KIT;
  const auto status = library::status_of(id);
  if (!status) {
    m.stage = "waiting";
    m.name = library::name_from_id(id);
  } else if (status->missing) {
    m.stage = "unavailable";
    m.name = status->name;
    m.error = status->error;
  } else {
    m.stage = status->stage;
    m.name = status->name;
    m.error = status->error;
    m.bytes = status->bytes;
    m.total = status->total;
  }
  return m;
}

std::string default_state() {
  const std::vector<library::KitInfo> kits = library::installed(library::kits_root());
  const library::KitInfo* chosen = nullptr;
  for (const auto& k : kits)
    if (!k.user && k.category == "acoustic") {
      chosen = &k;
      break;
    }
  if (!chosen)
    for (const auto& k : kits)
      if (!k.user) {
        chosen = &k;
        break;
      }
  if (!chosen && !kits.empty()) chosen = &kits.front();
  state::State s;
  if (chosen) {
    // If the path is not valid UTF-8 this text may no longer name the folder; the id stored next
    // to it still lets resolve_dir find the kit.
    s.kit = text::lossy_utf8(chosen->dir.string());
    s.kit_id = chosen->id;
  } else {
    // With no kits at all, the state carries the id without a path, so it resolves once that kit
    // is installed.
    library::ensure_download(STARTER_KIT);
    s.kit_id = STARTER_KIT;
  }
  return s.encode().value_or("{}");
}

// Null means no mix applies. An unknown mix name falls back to the first mix, just as no choice
// does. The pointer leads into m, which must outlive it.
const kit::MixDef* selected_mix(const state::State& s, const kit::Manifest& m) {
  if (s.raw || m.mixes.empty()) return nullptr;
  if (!s.mix) return &m.mixes.front();
  const std::string wanted = ascii_lower(*s.mix);
  for (const kit::MixDef& mix : m.mixes)
    if (ascii_lower(mix.name) == wanted) return &mix;
  return &m.mixes.front();
}

// Later layers override earlier ones: defaults, pad settings and the kit's mic mix, then the
// selected mix. In raw mode it stops before that last layer, leaving bus and mix_name unset.
Base base(const state::State& s, const kit::Manifest& m) {
  Base b;
  for (const kit::PadDef& p : m.pads) {
    state::PadValues v = state::pad_defaults();
    apply_settings(v, p.settings);
    b.pads[p.note] = v;
  }
  apply_mics(b.mics, m.mix);
  b.raw = s.raw;
  const kit::MixDef* mix = selected_mix(s, m);
  if (!mix) return b;
  b.mix_name = mix->name;
  apply_mix_pads(b, m, *mix);
  apply_mics(b.mics, mix->mics);
  b.bus.insert(mix->bus.begin(), mix->bus.end());
  return b;
}

std::optional<uint8_t> pad_note(const kit::Manifest& m, std::string_view name) {
  const std::string s = text::to_lower(text::trim(name));
  if (s.empty()) return std::nullopt;  // blank text is inside every name and names no pad
  // A number is settled here and never tried as a name: 35 gives 36 if the kit has only that one,
  // and nothing if it has neither.
  if (const auto n = note_number(s)) {
    if (has_pad(m, *n)) return *n;
    if (const auto related = gm_fallback(*n); related && has_pad(m, *related)) return *related;
    return std::nullopt;
  }
  const std::string key = normalised(s);
  for (const kit::PadDef& p : m.pads)
    if (normalised(p.name) == key) return p.note;
  if (const auto drum = drums::pad_named(s)) {
    const uint8_t note = drums::PAD_TABLE[*drum].note;
    if (has_pad(m, note)) return note;
  }
  // The loosest match comes last, since "tom" is also inside "floor tom"; the first pad in
  // manifest order wins.
  for (const kit::PadDef& p : m.pads)
    if (normalised(p.name).find(key) != std::string::npos || p.group == key) return p.note;
  return std::nullopt;
}

// No folder and an unreadable manifest both give nothing; unplayable tells them apart.
std::optional<kit::LoadSpec> spec_for(const state::State& s, double rate) {
  const auto dir = resolve_dir(s);
  if (!dir) return std::nullopt;
  const auto manifest = kit::manifest(*dir);
  if (!manifest) return std::nullopt;
  const Base b = base(s, **manifest);
  kit::LoadSpec spec;
  spec.dir = *dir;
  for (const std::string& mic : (*manifest)->mics)
    if (s.mic_over(mic, b.mic(mic))[2] > 0.5) spec.muted_mics.push_back(mic);
  spec.assigns = s.samples;
  spec.rate = rate;
  return spec;
}

}  // namespace plenvor::dsp::tonnell
