/*
 * Answers the amp rig commands against a plug-in snapshot whose state text holds the rig and whose
 * params hold the knob values. plugin_command checks the kind and picks a handler. Listing and
 * saving only read the snapshot, while loading and setting build their result in locals and assign
 * it after the last check that can fail. A load gets its rig and parameter map from resolve_load
 * and merges the map over the defaults; a set gets its edits from set_params and merges them over
 * the current values.
 */
#include "commands/tovrin.h"

#include <charconv>
#include <cmath>

#include "dsp/tovrin/from_nam.h"
#include "dsp/tovrin/rig/tovrin_params.h"
#include "dsp/tovrin/voicing.h"
#include "fx_presets/store.h"
#include "text/case.h"
#include "text/trim.h"
#include "text/utf8.h"
#include "tovrin/nam/file_text.h"

namespace plenvor::commands::tovrin {
namespace {

using plenvor::tovrin::Instrument;
using plenvor::tovrin::Rig;
namespace nam = plenvor::tovrin::nam;

// One word selects the snapshot kind, the user preset store and the parameter table, so changing
// it moves all three together.
constexpr std::string_view KIND = "tovrin";
// How many leading entries of TOVRIN_PARAMS knob_edits walks. The table's order therefore decides
// which parameters "tovrin_set" can reach, and the names in NOTHING_TO_SET have to match those
// entries.
constexpr size_t KNOBS = 9;
constexpr const char* NOTHING_TO_SET =
    "nothing to set: give gain, bass, mid, treble, presence, tight, cab_blend, level_db or input_db";

// State text that does not parse as a rig counts as the guitar "crunch" starter, so callers always
// get a rig to work with.
Rig rig_in_use(const model::Plugin& snapshot) {
  auto rig = plenvor::tovrin::parse_rig(snapshot.state);
  return rig ? std::move(*rig) : plenvor::tovrin::starter(Instrument::guitar, "crunch");
}

// A missing word and one that parse_instrument does not know both come back empty: rigs then lists
// every instrument and load_file takes guitar.
std::optional<Instrument> instrument_arg(const json::Value& args) {
  const auto word = answer::os(args, "instrument");
  return word ? plenvor::tovrin::parse_instrument(*word) : std::nullopt;
}

std::string_view word_of(Instrument i) { return plenvor::tovrin::instrument_word(i); }

json::Value or_null(const std::optional<json::Value>& v) { return v ? *v : json::Value(nullptr); }

json::Value user_rig_entry(const fx_presets::UserPreset& p, const Rig& rig) {
  std::optional<json::Value> score, source, about;
  if (rig.report) {
    // JSON has no NaN or infinity, so a score that is not finite is reported as null, like a
    // missing one.
    if (rig.report->scored && std::isfinite(rig.report->score)) score = rig.report->score;
    source = rig.report->source;
  }
  if (rig.nam) about = rig.nam->about();
  // Result objects carry their keys in byte order.
  json::Value o = json::Value::object();
  o["captured"] = rig.report.has_value();
  o["instrument"] = word_of(rig.instrument);
  o["nam"] = or_null(about);
  o["name"] = p.name;
  o["score"] = or_null(score);
  o["source"] = or_null(source);
  // A capture takes precedence over the voicing field, here and in the tags that save writes.
  o["voicing"] = rig.nam ? std::string("nam") : rig.voicing;
  return o;
}

}  // namespace

json::Value rigs(const json::Value& args) {
  const auto only = instrument_arg(args);
  json::Value starting = json::Value::array();
  for (const Rig& r : plenvor::tovrin::factory()) {
    if (only && r.instrument != *only) continue;
    json::Value o = json::Value::object();
    o["about"] = plenvor::tovrin::voicing_of(r).about;
    o["instrument"] = word_of(r.instrument);
    o["name"] = r.name;
    o["voicing"] = r.voicing;
    starting.push_back(std::move(o));
  }
  json::Value user = json::Value::array();
  for (const fx_presets::UserPreset& p : fx_presets::list(KIND)) {
    const auto rig = plenvor::tovrin::parse_rig(p.state);
    // Presets whose state does not parse as a rig are left out of the list without an error.
    if (!rig || (only && rig->instrument != *only)) continue;
    user.push_back(user_rig_entry(p, *rig));
  }
  json::Value reply = json::Value::object();
  reply["folder"] = text::lossy_utf8(fx_presets::dir(KIND).string());
  reply["starting_rigs"] = std::move(starting);
  reply["user_rigs"] = std::move(user);
  return reply;
}

answer::CommandAnswer save(const json::Value& args, const model::Plugin& snapshot) {
  const auto name = answer::s(args, "name");
  if (!name) return answer::message(name.error().message);
  Rig rig = rig_in_use(snapshot);
  const std::string trimmed(text::trim(*name));
  rig.name = trimmed;
  // The stored rig carries no target section. Only this local copy loses it, so the rig in the
  // snapshot can still play its target after the save.
  rig.target.reset();
  rig.target_rms = 0.0;
  fx_presets::UserPreset preset;
  preset.name = trimmed;
  preset.type = std::string(KIND);
  preset.category = std::string(word_of(rig.instrument));
  if (rig.nam) {
    preset.about = "NAM capture (" + rig.nam->about() + ")";
  } else {
    preset.about = std::string(plenvor::tovrin::voicing_of(rig).name) + " voicing";
    if (rig.report) preset.about += ", captured from " + rig.report->source;
  }
  preset.tags = {std::string(word_of(rig.instrument)), rig.nam ? std::string("nam") : rig.voicing};
  preset.params = snapshot.params;
  // "ab" switches target playback, which means nothing for a rig stored without a target.
  preset.params.erase("ab");
  preset.state = plenvor::tovrin::rig_text(rig);
  auto file = fx_presets::save(preset);
  if (!file) return answer::message(file.error().message);
  json::Value reply = json::Value::object();
  reply["file"] = text::lossy_utf8(file->string());
  reply["saved"] = trimmed;
  return reply;
}

namespace {

using Loaded = std::pair<Rig, dsp::ParamMap>;

// The empty parameter map makes load fall back to the defaults for every knob, so settings made
// for the previous rig do not carry over to the capture.
Result<Loaded> load_file(const json::Value& args, std::string_view path) {
  auto text = nam::read_capture_text(path);
  if (!text) return text.error();
  auto capture = nam::Capture::parse(*text, path);
  if (!capture) return capture.error();
  const Instrument inst = instrument_arg(args).value_or(Instrument::guitar);
  return Loaded{plenvor::tovrin::rig_from_nam(std::move(*capture), inst, answer::ob(args, "cab")), {}};
}

// Rebuilds the rig from the capture already in use with the cabinet switched on or off. The name
// is copied back because rig_from_nam makes a fresh rig, and the snapshot's own parameters are
// returned so that load, which starts from defaults, leaves the knobs where they were.
Result<Loaded> cab_alone(bool cab, const model::Plugin* snapshot) {
  if (!snapshot) return Error{"this track has no Tovrin"};
  const Rig old = rig_in_use(*snapshot);
  if (!old.nam)
    return Error{"cab alone switches the cabinet after a NAM capture; this Tovrin plays no NAM capture"};
  Rig rig = plenvor::tovrin::rig_from_nam(*old.nam, old.instrument, cab);
  rig.name = old.name;
  return Loaded{std::move(rig), snapshot->params};
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// With `starting_only` a user rig saved under a starting rig's name does not hide it.
Result<Loaded> by_name(const std::string& name, bool starting_only) {
  // A user preset that is found but does not parse falls through to the starting rigs.
  if (auto user = starting_only ? std::nullopt : fx_presets::find(KIND, name))
    if (auto rig = plenvor::tovrin::parse_rig(user->state)) return Loaded{std::move(*rig), user->params};
  const std::string query = text::to_lower(text::trim(name));
  const std::vector<Rig> factory = plenvor::tovrin::factory();
  // Exact names get a full pass before partial ones; otherwise a rig earlier in the list whose
  // name merely contains the query would win.
  for (const Rig& r : factory)
    if (text::to_lower(r.name) == query) return Loaded{r, {}};
  // Voicings are also matched with spaces turned into underscores, so "Some Voice" is compared as
  // "some_voice".
  std::string as_id = query;
  for (char& c : as_id) c = c == ' ' ? '_' : c;
  for (const Rig& r : factory)
    if (text::to_lower(r.name).find(query) != std::string::npos || r.voicing == as_id) return Loaded{r, {}};
  std::vector<std::string> starting, user;
  for (const Rig& r : factory) starting.push_back(r.name);
  for (const fx_presets::UserPreset& p : fx_presets::list(KIND)) user.push_back(p.name);
  return Error{"no rig '" + name + "'. Starting rigs: " + joined(starting) + ". User rigs: " + joined(user)};
}

}  // namespace

Result<Loaded> resolve_load(const json::Value& args, const model::Plugin* snapshot) {
  if (const auto file = answer::os(args, "file")) {
    // A blank path counts as no file, and the request goes on to cab or rig.
    const std::string_view path = text::trim(*file);
    if (!path.empty()) return load_file(args, path);
  }
  const auto cab = answer::ob(args, "cab");
  // Without a "rig" key, cab acts on the capture in use. With one, the name decides and cab is not
  // consulted.
  if (cab && !args.contains("rig")) return cab_alone(*cab, snapshot);
  const auto name = answer::os(args, "rig");
  if (!name) return Error{"give rig (a rig name) or file (a .nam capture)"};
  return by_name(*name, answer::ob(args, "starting").value_or(false));
}

namespace {

// A knob's text: an absolute number, or with a leading sign one relative to `base`.
Result<double> knob_text(std::string_view knob, const std::string& sent, double base) {
  const std::string_view t = text::trim(sent);
  // Letters at the end, such as a unit, are dropped first. The loop then strips plus signs because
  // std::from_chars rejects them; a minus stays and gives v its sign.
  std::string_view rest = text::trim_end_letters(t);
  while (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  double v = 0.0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
  // The number must use up all the remaining text, so "3x4" is refused instead of being read as 3.
  if (rest.empty() || ec != std::errc() || end != rest.data() + rest.size())
    return Error{std::string(knob) + ": '" + sent + "' is not a number (use 3, \"+2\" or \"-1.5\")"};
  // The sign is looked up in t, since rest has lost its plus. With a base of 5, "+2" gives 7,
  // "-1.5" gives 3.5 and "3" gives 3. An absolute negative value has to be sent as a JSON number:
  // -6 sets -6, while "-6" subtracts 6.
  const bool relative = !t.empty() && (t.front() == '+' || t.front() == '-');
  return relative ? base + v : v;
}

Result<dsp::ParamMap> knob_edits(const json::Value& args, const model::Plugin& snapshot) {
  const bool reset = answer::ob(args, "reset").value_or(false);
  dsp::ParamMap edits;
  for (size_t i = 0; i < KNOBS; ++i) {
    const dsp::ParamSpec& spec = plenvor::tovrin::rig::TOVRIN_PARAMS[i];
    const std::string key(spec.name);
    const auto held = snapshot.params.find(key);
    // With reset, relative text counts from the default instead of the held value: for a default
    // of 5 and a held 8, "+1" gives 6 with reset and 9 without.
    const double base = reset || held == snapshot.params.end() ? spec.def : held->second;
    const auto it = args.is_object() ? args.find(key) : args.end();
    // A null knob is treated as absent: left alone normally, put back to its default under reset.
    if (!args.is_object() || it == args.end() || it->is_null()) {
      if (reset) edits[key] = base;
      continue;
    }
    if (it->is_number()) {
      edits[key] = it->get<double>();
    } else if (it->is_string()) {
      auto v = knob_text(spec.name, it->get<std::string>(), base);
      if (!v) return v.error();
      edits[key] = *v;
    } else {
      return Error{std::string(spec.name) + ": give a number"};
    }
  }
  if (edits.empty() && !reset) return Error{NOTHING_TO_SET};
  return edits;
}

}  // namespace

Result<dsp::ParamMap> set_params(std::string_view name, const json::Value& args, const model::Plugin& snapshot) {
  if (name != "tovrin_ab") return knob_edits(args, snapshot);
  const auto target = answer::ob(args, "target");
  if (!target) return Error{"target: true or false"};
  // Switching to the target needs a rig that has one; switching back is accepted for any rig.
  if (*target && !rig_in_use(snapshot).target)
    return Error{"this rig has no target section to play (it was loaded, not captured in this project)"};
  return dsp::ParamMap{{"ab", *target ? 1.0 : 0.0}};
}

namespace {

answer::CommandAnswer load(const json::Value& args, model::Plugin& snapshot) {
  auto loaded = resolve_load(args, &snapshot);
  if (!loaded) return answer::message(loaded.error().message);
  // Starting from the defaults gives a value to each parameter the loaded map leaves out, so
  // nothing lingers from the previous rig.
  dsp::ParamMap params = dsp::default_params(KIND);
  if (auto ok = dsp::merge_params(KIND, params, loaded->second); !ok) return answer::message(ok.error().message);
  snapshot.params = std::move(params);
  snapshot.state = plenvor::tovrin::rig_text(loaded->first);
  json::Value reply = json::Value::object();
  reply["rig"] = loaded->first.name;
  return reply;
}

answer::CommandAnswer set(std::string_view name, const json::Value& args, model::Plugin& snapshot) {
  auto edits = set_params(name, args, snapshot);
  if (!edits) return answer::message(edits.error().message);
  // Merging into a copy keeps the snapshot intact when merge_params refuses an edit.
  dsp::ParamMap params = snapshot.params;
  if (auto ok = dsp::merge_params(KIND, params, *edits); !ok) return answer::message(ok.error().message);
  snapshot.params = std::move(params);
  json::Value map = json::Value::object();
  // The reply's "edits" holds the whole merged map, not just the knobs that were sent.
  for (const auto& [key, value] : snapshot.params) map[key] = value;
  json::Value reply = json::Value::object();
  reply["edits"] = std::move(map);
  return reply;
}

}  // namespace

answer::CommandAnswer plugin_command(std::string_view name, const json::Value& args, model::Plugin& snapshot) {
  if (snapshot.kind != KIND) return answer::NotMine{};
  if (name == "tovrin_rigs") return rigs(args);
  if (name == "tovrin_save") return save(args, snapshot);
  if (name == "tovrin_load") return load(args, snapshot);
  if (name == "tovrin_set" || name == "tovrin_ab") return set(name, args, snapshot);
  return answer::NotMine{};
}

}  // namespace plenvor::commands::tovrin
