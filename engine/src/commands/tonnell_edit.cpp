// "tonnell_pad_set", "tonnell_mic_set" and "tonnell_sample_assign": changes to the drum-kit state's
// per-pad overrides, per-mic overrides and the user's sample assignments.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "commands/tonnell.h"
#include "dsp/tonnell/kit/loading.h"
#include "dsp/tonnell/mod/resolve.h"
#include "engine/home.h"
#include "text/ascii_case.h"
#include "text/case.h"
#include "text/trim.h"
#include "text/utf8.h"

namespace plenvor::commands::tonnell {
namespace {

namespace fs = std::filesystem;
using dsp::tonnell::Base;

// What the three commands start from: the state, the kit's manifest, the effective kit and Base.
struct Loaded {
  // The handlers change this copy; edit encodes it into the snapshot once they have succeeded.
  state::State s;
  // The kit without the user's samples. sample_assign applies the changed list to this one, so
  // that no assignment is applied twice.
  std::shared_ptr<const kit::Manifest> manifest;
  // The manifest with the samples of s laid over it at load time; it does not follow later changes
  // to s.
  kit::Manifest eff;
  // Also computed once, at load time. It supplies the values that overrides are laid over and
  // compared with.
  Base base;
};

// Each step needs the one before: the state names the folder, the folder gives the manifest, the
// manifest and the samples give the effective kit, and that kit with the state gives the base.
Result<Loaded> load(const model::Plugin& snapshot) {
  Loaded l;
  l.s = state::State::parse(snapshot.state);
  const auto dir = dsp::tonnell::resolve_dir(l.s);
  if (!dir) return Error{"this Tonnell has no kit loaded (tonnell_kit_load)"};
  auto m = kit::manifest(*dir);
  if (!m) return m.error();
  l.manifest = *m;
  l.eff = kit::effective(**m, l.s.samples);
  l.base = dsp::tonnell::base(l.s, l.eff);
  return l;
}

std::string field_names() {
  std::vector<std::string> names;
  for (const state::Field& f : state::PAD_FIELDS) names.emplace_back(f.name);
  return joined(names);
}

// A null pointer means that the key is missing or args is no object. A key holding JSON null gives
// a valid pointer, so callers still test the type.
const json::Value* member(const json::Value& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  const auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

// The pad texts of "pads" (strings, whole numbers from 0), then of "pad" (a string, else its JSON text).
std::vector<std::string> pad_texts(const json::Value& args) {
  std::vector<std::string> texts;
  if (const json::Value* pads = member(args, "pads"); pads && pads->is_array())
    for (const json::Value& p : *pads) {
      // A float such as 36.0 is turned into an integer first, because its JSON text would read
      // "36.0" and not "36". -1, 2.5 and true are skipped without an error.
      if (p.is_string()) texts.push_back(p.get<std::string>());
      else if (p.is_number() && p.get<double>() >= 0.0 && p.get<double>() == std::floor(p.get<double>()))
        texts.push_back(p.is_number_float() ? std::to_string(static_cast<uint64_t>(p.get<double>())) : p.dump());
    }
  // Nothing is dropped here, unlike in "pads": -1 or true goes on as text for pad_notes to look
  // up.
  if (const json::Value* pad = member(args, "pad")) texts.push_back(pad->is_string() ? pad->get<std::string>() : pad->dump());
  return texts;
}

// One "all" anywhere in the list selects the whole effective kit, and the other texts are then not
// looked at. Otherwise the notes keep the order of the texts, repeats included, and a single
// unknown pad refuses the request.
Result<std::vector<uint8_t>> pad_notes(const std::vector<std::string>& texts, const Loaded& l) {
  std::vector<uint8_t> notes;
  const bool all = std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return text::same_ascii_case(t, "all"); });
  if (all) {
    for (const kit::PadDef& p : l.eff.pads) notes.push_back(p.note);
    return notes;
  }
  for (const std::string& t : texts) {
    const auto note = dsp::tonnell::pad_note(l.eff, t);
    if (!note) {
      std::vector<std::string> pads;
      for (const kit::PadDef& p : l.eff.pads) pads.push_back(p.name + " (" + std::to_string(p.note) + ")");
      return Error{"no pad '" + t + "' in " + l.manifest->name + ". Pads: " + joined(pads)};
    }
    notes.push_back(*note);
  }
  return notes;
}

// One key of "set" on one pad.
Status set_one(Loaded& l, uint8_t note, const state::PadValues& base, const std::string& key, const json::Value& v) {
  const auto row = state::field(key);
  if (!row) return Error{"pads have no control '" + key + "'. Controls: " + field_names()};
  // Read from the state as it stands, so a relative value such as "+2" starts from the override
  // already in place, or from the base where there is none.
  const double present = l.s.pad_over(note, base)[*row];
  double value = 0.0;
  // The position in TYPES is the value stored, so "tube" gives 2 and the order must not change.
  // For this control a text has to be one of the names, which refuses "2"; a JSON number goes
  // through value_of instead.
  if (*row == state::SAT_TYPE && v.is_string()) {
    static constexpr const char* TYPES[] = {"soft", "tape", "tube", "hard"};
    const auto* found = std::find_if(std::begin(TYPES), std::end(TYPES),
                                     [&](const char* t) { return text::same_ascii_case(v.get<std::string>(), t); });
    if (found == std::end(TYPES)) return Error{"sat_type is one of soft, tape, tube, hard"};
    value = static_cast<double>(found - std::begin(TYPES));
  } else {
    auto given = value_of(v, key, present);
    if (!given) return given.error();
    value = *given;
  }
  l.s.set_pad_on(note, *row, value, base[*row]);
  return {};
}

// Works through the pads one by one on the loaded copy. If the third pad fails, the first two are
// changed in that copy alone, and edit throws it away.
Result<json::Value> pad_set(Loaded& l, const json::Value& args, const std::string& track) {
  const std::vector<std::string> texts = pad_texts(args);
  if (texts.empty()) return Error{"say which pad (pad) or pads"};
  auto notes = pad_notes(texts, l);
  if (!notes) return notes.error();
  const json::Value* set_arg = member(args, "set");
  // Sorting fixes the order in which the controls are applied, and so which unknown one is
  // reported first. A "set" that is no object counts as empty.
  const json::Value set = set_arg && set_arg->is_object() ? json::sorted(*set_arg) : json::Value::object();
  const bool reset = answer::ob(args, "reset") == true;
  if (set.empty() && !reset) return Error{"nothing to set: set takes " + field_names()};
  json::Value results = json::Value::array();
  for (const uint8_t note : *notes) {
    // Must come before the controls are set: the old overrides go, and relative values then start
    // from the base. With "reset" and an empty "set" this is the whole change.
    if (reset) l.s.pads.erase(note);
    const state::PadValues base = l.base.pad(note);
    for (auto it = set.begin(); it != set.end(); ++it)
      if (auto done = set_one(l, note, base, it.key(), it.value()); !done) return done.error();
    const kit::PadDef* pad = l.eff.pad(note);
    results.push_back({{"pad", pad ? json::Value(pad->name) : json::Value(nullptr)},
                       {"note", note},
                       {"shaped", pad_values_json(l.s.pad_over(note, base), true)}});
  }
  return json::Value{{"track", track}, {"pads", results}};
}

Result<json::Value> mic_set(Loaded& l, const json::Value& args, const std::string& track) {
  const auto wanted = answer::s(args, "mic");
  if (!wanted) return wanted.error();
  std::vector<std::string> mics;
  if (text::same_ascii_case(*wanted, "all")) {
    mics = l.eff.mics;
  } else {
    // Takes the first mic in the kit's order whose name equals the text or begins with it: with
    // mics named Overhead L and Overhead R, "over" picks Overhead L.
    const std::string lower = text::to_lower(*wanted);
    for (const std::string& mic : l.eff.mics)
      if (text::same_ascii_case(mic, *wanted) || text::to_lower(mic).starts_with(lower)) {
        mics.push_back(mic);
        break;
      }
  }
  if (mics.empty()) return Error{l.manifest->name + " has no mic '" + *wanted + "'. Mics: " + joined(l.eff.mics)};
  json::Value results = json::Value::array();
  for (const std::string& mic : mics) {
    const state::MicValues base = l.base.mic(mic);
    // Positions 0, 1 and 2 of the mic values are level, pan and mute, with mute kept as 1.0 or
    // 0.0. An argument that is absent leaves its value alone, so a request with none of the three
    // just reports.
    if (const auto level = answer::of(args, "level_db")) l.s.set_mic_on(mic, 0, *level, base[0]);
    if (const auto pan = answer::of(args, "pan")) l.s.set_mic_on(mic, 1, *pan, base[1]);
    if (const auto mute = answer::ob(args, "mute")) l.s.set_mic_on(mic, 2, *mute ? 1.0 : 0.0, base[2]);
    // Read again after the writes, so the reply shows what the state now holds.
    const state::MicValues now = l.s.mic_over(mic, base);
    results.push_back(
        {{"mic", mic}, {"level_db", two_decimals(now[0])}, {"pan", two_decimals(now[1])}, {"mute", now[2] > 0.5}});
  }
  return json::Value{{"track", track}, {"mics", results}};
}

// A MIDI note written as an optional "+" and decimal digits, 0 to 127.
std::optional<uint8_t> note_text(std::string_view t) {
  t = text::trim(t);
  // from_chars takes no leading plus, so it is removed first. It skips no blanks either, so "+ 36"
  // is refused.
  if (t.starts_with('+')) t.remove_prefix(1);
  unsigned n = 0;
  const char* end = t.data() + t.size();
  const auto [stop, err] = std::from_chars(t.data(), end, n);
  // Requiring stop to reach the end refuses "36x", and the unsigned type refuses "-1". "127"
  // passes, "128" does not.
  if (t.empty() || err != std::errc() || stop != end || n > 127) return std::nullopt;
  return static_cast<uint8_t>(n);
}

// The velocity pair of "vel": two elements, each a whole number from 0 (at most 127) or the default.
std::optional<kit::VelRange> vel_arg(const json::Value& args) {
  const json::Value* vel = member(args, "vel");
  if (!vel || !vel->is_array() || vel->size() != 2) return std::nullopt;
  // Each end falls back on its own: [0, 200] gives 0 to 127, and [-5, 90] gives 1 to 90. The cap
  // at 127 comes before the cast, so the number always fits a uint8_t.
  auto bound = [](const json::Value& e, uint8_t fallback) {
    if (!e.is_number()) return fallback;
    const double d = e.get<double>();
    return d >= 0.0 && d == std::floor(d) ? static_cast<uint8_t>(std::min(d, 127.0)) : fallback;
  };
  return kit::VelRange{bound((*vel)[0], 1), bound((*vel)[1], 127)};
}

// Builds the assignment from the arguments and does not touch the state, so an error here costs
// nothing. Modes are compared exactly: "Layer" is refused.
Result<kit::Assign> assignment(const json::Value& args, uint8_t note) {
  kit::Assign a;
  a.note = note;
  const auto file = answer::s(args, "file");
  if (!file) return file.error();
  const std::string expanded = engine::shellexpand(*file);
  std::error_code ec;
  // canonical makes the path absolute and resolves links, but needs the file to exist. When it
  // fails, the expanded text is stored instead; the error_code overload keeps it from throwing.
  const fs::path real = fs::canonical(expanded, ec);
  a.file = text::lossy_utf8(ec ? expanded : real.string());
  a.mode = answer::os(args, "mode").value_or(kit::replace());
  if (a.mode != "replace" && a.mode != "layer" && a.mode != "rr" && a.mode != "add_layer")
    return Error{"mode is replace, layer, rr or add_layer"};
  a.vel = vel_arg(args);
  // Requests count layers from 1, the state from 0: 1 gives 0, and 2.9 is cut to 2 and gives 1.
  // Clamping before the cast turns 0 and -3 into the first layer and keeps the subtraction from
  // wrapping around.
  if (const auto layer = answer::of(args, "layer"))
    a.layer = static_cast<size_t>(std::trunc(std::clamp(*layer, 1.0, static_cast<double>(kit::MAX_ROUND_ROBINS)))) - 1;
  a.mic = answer::os(args, "mic");
  a.name = answer::os(args, "name");
  return a;
}

json::Value layers_json(const kit::PadDef& pad) {
  json::Value layers = json::Value::array();
  for (const kit::LayerDef& layer : pad.layers)
    layers.push_back({{"vel", {layer.vel.first, layer.vel.second}}, {"round_robins", layer.rr.size()}});
  return layers;
}

// Finds the note, changes the sample list for it and answers with the layers the pad has
// afterwards. Unlike pad_set, it accepts a note on which the kit has no pad yet, which is how a
// new pad is added.
Result<json::Value> sample_assign(Loaded& l, const json::Value& args, const std::string& track) {
  const auto pad_text = pad_arg(args);
  if (!pad_text && member(args, "pad"))  // 1e300, -1, 2.5, true: no pad's number
    return Error{"pad: give a pad name, or a MIDI note number from 0 to 127"};
  const std::string given = pad_text.value_or("");
  auto note = dsp::tonnell::pad_note(l.eff, given);
  // The kit is asked first, so a text it recognises as a pad is not read as a bare note number.
  if (!note) note = note_text(given);
  if (!note) {
    return Error{"no pad '" + given + "' in " + l.manifest->name +
                 ": give a pad name, or a MIDI note number to add a new pad"};
  }
  auto& samples = l.s.samples;
  const auto on_note = [&](const kit::Assign& a) { return a.note == *note; };
  if (answer::ob(args, "remove") == true) {
    if (std::erase_if(samples, on_note) == 0) return Error{"that pad has no user samples"};
  } else {
    auto a = assignment(args, *note);
    if (!a) return a.error();
    // Clears the pad before the limit is checked, so a full list can still have a pad's samples
    // replaced, while the other modes are refused at that point.
    if (a->mode == "replace") std::erase_if(samples, on_note);
    if (samples.size() >= state::MAX_ASSIGNS)
      return Error{"a kit keeps at most " + std::to_string(state::MAX_ASSIGNS) + " user samples"};
    samples.push_back(std::move(*a));
  }
  // Built afresh because l.eff still shows the pads as they were before the change.
  const kit::Manifest now = kit::effective(*l.manifest, samples);
  // Null when the changed kit has no pad on this note; "pad" and "layers" are then null in the
  // reply.
  const kit::PadDef* pad = now.pad(*note);
  return json::Value{{"track", track},
                     {"pad", pad ? json::Value(pad->name) : json::Value(nullptr)},
                     {"note", *note},
                     {"layers", pad ? layers_json(*pad) : json::Value(nullptr)}};
}

}  // namespace

// Loads, lets one handler change the loaded copy, and encodes it if that succeeded. Any name other
// than the two tested here ends up as a sample assignment, so callers must pass only the three
// names.
answer::CommandAnswer edit(std::string_view name, const json::Value& args, model::Plugin& snapshot,
                           const std::string& track) {
  auto l = load(snapshot);
  if (!l) return answer::message(l.error().message);
  Result<json::Value> done = name == "tonnell_pad_set"   ? pad_set(*l, args, track)
                             : name == "tonnell_mic_set" ? mic_set(*l, args, track)
                                                         : sample_assign(*l, args, track);
  if (!done) return answer::message(done.error().message);
  snapshot.state = l->s.encode();
  return reply(*done);
}

}  // namespace plenvor::commands::tonnell
