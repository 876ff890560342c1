/*
 * Routes the drum-kit commands by name, carries out loading and saving a kit and starting a pack
 * installation, and holds the argument readers and JSON helpers that the pad, mic, mix and library
 * commands share. Loading and saving work on a state built beside the snapshot and assign its text
 * after the last step that can fail, so a refused request leaves the snapshot's state as it was.
 * Failures come back as messages, results through one reply function that sorts the keys.
 */
#include "commands/tonnell.h"

#include <cmath>
#include <utility>

#include "assets/decode.h"
#include "dsp/tonnell/kit/loading.h"
#include "dsp/tonnell/library/install.h"
#include "dsp/tonnell/library/places.h"
#include "dsp/tonnell/library/user_kit.h"
#include "engine/home.h"
#include "text/decimal.h"
#include "text/trim.h"
#include "text/utf8.h"

namespace plenvor::commands::tonnell {
namespace {

namespace fs = std::filesystem;

// Writes the kit to its folder first and then reads the manifest back from there, so the reply and
// the state carry the name and id that were stored, not the ones asked for.
answer::CommandAnswer save_kit(const json::Value& args, model::Plugin& snapshot) {
  const fs::path root = library::kits_root();
  state::State s = state::State::parse(snapshot.state);
  const auto name = answer::s(args, "name");
  if (!name) return answer::message(name.error().message);
  auto folder = library::save_user_kit(root, s, *name, answer::os(args, "category"));
  if (!folder) return answer::message(folder.error().message);
  auto m = kit::Manifest::read(*folder);
  if (!m) return answer::message(m.error().message);
  const std::string path = text::lossy_utf8(folder->string());
  s.kit = path;
  s.kit_id = m->id;
  // The state now points at the saved kit, so the assignments laid over the former kit are
  // dropped. The pad and mic overrides are left alone here.
  s.samples.clear();
  snapshot.state = s.encode();
  return reply({{"saved", m->name}, {"id", m->id}, {"path", path}, {"pads", m->pads.size()}});
}

answer::CommandAnswer pack_install(const json::Value& args) {
  const auto id = answer::s(args, "id");
  if (!id) return answer::message(id.error().message);
  // Nothing is returned to check, so the reply confirms the request and not its outcome; the
  // "installing" list of "tonnell_kits" shows how it goes.
  library::install_async(library::kits_root(), library::packs_url(), *id);
  return reply({{"installing", *id}});
}

// The file check that comes before "tonnell_sample_assign" edits the state.
std::optional<std::string> sample_refusal(const json::Value& args) {
  // Removing samples takes no file, so there is nothing to probe.
  if (answer::ob(args, "remove") == true) return std::nullopt;
  const auto file = answer::s(args, "file");
  if (!file) return file.error().message;
  const std::string path = engine::shellexpand(*file);
  if (auto usable = usable_sample(path); !usable) return "cannot use " + path + ": " + usable.error().message;
  return std::nullopt;
}

}  // namespace

// These commands come without a track name, so the handlers that echo one are given an empty text.
answer::CommandAnswer plugin_command(std::string_view name, const json::Value& args, model::Plugin& snapshot) {
  if (name == "tonnell_kit_load") return load_kit(args, snapshot);
  if (name == "tonnell_kit_save") return save_kit(args, snapshot);
  if (name == "tonnell_pad_set" || name == "tonnell_mic_set") return edit(name, args, snapshot, "");
  if (name == "tonnell_sample_assign") {
    // edit makes no such check itself, so this must come first: a file that cannot be used then
    // never reaches the assignments.
    if (auto refused = sample_refusal(args)) return answer::message(*refused);
    return edit(name, args, snapshot, "");
  }
  if (name == "tonnell_mix") return mix(args, snapshot, "");
  if (name == "tonnell_kits") return kits(args);
  if (name == "tonnell_pack_install") return pack_install(args);
  return answer::NotMine{};
}

// Finds the kit, reads its manifest and then replaces the whole state text. The bus values in
// snapshot.params are not touched.
answer::CommandAnswer load_kit(const json::Value& args, model::Plugin& snapshot) {
  const fs::path root = library::kits_root();
  const auto wanted = answer::s(args, "kit");
  if (!wanted) return answer::message(wanted.error().message);
  const auto found = library::find_installed(root, *wanted);
  if (!found) return answer::message("no kit '" + *wanted + "'");
  auto m = kit::Manifest::read(found->dir);
  if (!m) return answer::message(m.error().message);
  const bool keep = answer::ob(args, "keep_shaping").value_or(false);
  snapshot.state = kit_state(snapshot.state, found->dir, *m, keep);
  return reply({{"id", m->id}, {"kit", m->name}});
}

// Starts from an empty State instead of clearing parts of the old one. A field added to State is
// therefore lost on a kit change unless it is copied here.
std::optional<std::string> kit_state(std::optional<std::string_view> old, const fs::path& dir, const kit::Manifest& m,
                                     bool keep_shaping) {
  const state::State before = state::State::parse(old);
  state::State s;
  s.kit = text::lossy_utf8(dir.string());
  s.kit_id = m.id;
  if (keep_shaping) {
    s.pads = before.pads;
    s.mics = before.mics;
    s.raw = before.raw;
  }
  return s.encode();
}

// The folder goes through lossy_utf8 because JSON text must be UTF-8, while a path may hold other
// bytes.
json::Value kit_json(const library::KitInfo& k) {
  return json::sorted({{"id", k.id},
                       {"name", k.name},
                       {"category", k.category},
                       {"about", k.about},
                       {"license", k.license},
                       {"credit", k.credit},
                       {"source", k.source},
                       {"tags", k.tags},
                       {"mics", k.mics},
                       {"pads", k.pads},
                       {"user", k.user},
                       {"path", text::lossy_utf8(k.dir.string())},
                       {"disk_mb", megabytes(static_cast<double>(k.bytes))}});
}

json::Value pad_values_json(const state::PadValues& values, bool only_changed) {
  json::Value out = json::Value::object();
  for (size_t i = 0; i < state::PAD_COUNT; ++i) {
    const state::Field& f = state::PAD_FIELDS[i];
    // Compares with the field's fixed default and before rounding, so with a default of 0 a value
    // of 0.001 is still listed, shown as 0.
    if (only_changed && std::fabs(values[i] - f.def) <= 1e-9) continue;
    out[std::string(f.name)] = two_decimals(values[i]);
  }
  return json::sorted(out);
}

// With present at 1.5, the text "+2" gives 3.5, "-1.5" gives 0 and "3" gives 3. A negative value
// that is not meant as a change has to come as a JSON number, since a text with a leading minus is
// relative.
Result<double> value_of(const json::Value& v, std::string_view name, double present) {
  if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
  if (v.is_number()) return v.get<double>();
  if (!v.is_string()) return Error{std::string(name) + ": give a number"};
  const std::string& given = v.get_ref<const std::string&>();
  const std::string_view trimmed = text::trim(given);
  std::string_view number = text::trim_end_letters(trimmed);
  while (!number.empty() && number.front() == '+') number.remove_prefix(1);
  const auto parsed = text::decimal(number);
  if (!parsed) return Error{std::string(name) + ": '" + given + "' is not a number (use 3, \"+2\" or \"-1.5\")"};
  // Judged from trimmed because number has lost its plus signs by now. A minus stays in the parsed
  // value, so one addition serves both directions.
  const bool relative = !trimmed.empty() && (trimmed.front() == '+' || trimmed.front() == '-');
  return relative ? present + *parsed : *parsed;
}

// 36 and 36.0 both give "36"; -1, 2.5 and true give nothing, just like a missing key. A caller
// that must tell a bad value from a missing one has to look for the key itself.
std::optional<std::string> pad_arg(const json::Value& args) {
  if (!args.is_object()) return std::nullopt;
  const auto it = args.find("pad");
  if (it == args.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_unsigned()) return std::to_string(it->get<uint64_t>());
  if (it->is_number_integer()) {
    const auto i = it->get<int64_t>();
    return i >= 0 ? std::optional<std::string>(std::to_string(i)) : std::nullopt;
  }
  if (it->is_number_float()) {
    const double d = it->get<double>();
    // The limit lies just under 2^64, about 1.845e19, because converting a larger double to
    // uint64_t is undefined. NaN fails the comparisons.
    if (d >= 0.0 && d < 1.8e19 && d == std::floor(d)) return std::to_string(static_cast<uint64_t>(d));
  }
  return std::nullopt;
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

answer::CommandAnswer reply(const json::Value& v) {
  // Picks the alternative by its position, so this depends on the order of the alternatives in
  // CommandAnswer.
  return answer::CommandAnswer(std::in_place_index<1>, json::sorted(v));
}

// JSON has no infinity or NaN, hence the null. -0.125 becomes -12.5, rounds to -13 and gives
// -0.13.
json::Value two_decimals(double x) {
  if (!std::isfinite(x)) return nullptr;
  return std::round(x * 100.0) / 100.0;
}

// A megabyte here is 1024 * 1024 bytes: 1572864 bytes give 1.5.
json::Value megabytes(double bytes) {
  const double mb = bytes / 1048576.0;
  if (!std::isfinite(mb)) return nullptr;
  return std::round(mb * 10.0) / 10.0;
}

Status usable_sample(const std::string& path) {
  auto probed = assets::probe(path, kit::MAX_SAMPLE_FRAMES);
  if (!probed) return probed.error();
  return {};
}

}  // namespace plenvor::commands::tonnell
