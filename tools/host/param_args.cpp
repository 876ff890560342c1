/*
 * Turns command-line text into parameter settings for a plug-in and into range-checked numbers.
 * read_params takes each --param through four steps: split it, find the parameter in the plug-in's
 * own list, convert the number to a host value, and report one outside the range. The settings
 * then travel as events, either with a processing block or through flush_params. Nothing from the
 * plug-in's list is kept between calls, so each lookup queries it again.
 */
#include "host/param_args.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "hash/fnv1a.h"
#include "host/closest.h"

namespace plenvor::host {
namespace {

// Parses "name=value".
Status parse_param(const std::string& text, std::string& name, double& value) {
  auto eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return Error{"--param wants name=value, not '" + text + "'"};
  name = text.substr(0, eq);
  std::string v = text.substr(eq + 1);
  char* end = nullptr;
  value = std::strtod(v.c_str(), &end);
  // An empty value needs its own test, because strtod leaves `end` at the terminator and would
  // pass it as 0. The `end` test refuses trailing text such as "3dB", and isfinite refuses the
  // "inf" and "nan" that strtod accepts.
  if (v.empty() || *end != '\0' || !std::isfinite(value))
    return Error{"--param " + name + ": '" + v + "' is not a number"};
  return {};
}

// The suite's display names are made from parameter names by dropping a unit suffix, splitting
// at underscores and capitalising; undone here and confirmed through the id, which hashes the
// name. A name that cannot be recovered is its display name in lower case with underscores.
std::string name_of(const std::string& display, clap_id id) {
  // For "Gain" with the id of "gain_db", "gain" hashes to another id, then the units are tried in
  // turn until "gain_db" matches.
  std::string base;
  for (char c : display)
    base += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (param_id(base) == id) return base;
  for (const char* unit : {"s", "pct", "db", "ms", "hz", "st"})
    if (const std::string named = base + "_" + unit; param_id(named) == id) return named;
  return base;
}

// get_info takes a position, not an id, hence the scan; a position it fails on is passed over.
// Callers must have checked that `count` and `get_info` are not null.
std::optional<clap_param_info> info_of(const clap_plugin_params& params, const clap_plugin* plugin, clap_id id) {
  const uint32_t n = params.count(plugin);
  for (uint32_t i = 0; i < n; ++i) {
    clap_param_info info{};
    if (params.get_info(plugin, i, &info) && info.id == id) return info;
  }
  return std::nullopt;
}

bool is_choice(const clap_plugin_params& params, const clap_plugin* plugin, clap_id id) {
  const auto info = info_of(params, plugin, id);
  return info && (info->flags & CLAP_PARAM_IS_ENUM) != 0;
}

std::string number_text(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// A value outside the parameter's range is held at its nearer end by the plug-in: said, not hidden.
void note_range(const Session& s, clap_id id, const std::string& name, double value) {
  // Only prints: the setting itself is sent unchanged. A value equal to either limit counts as
  // inside.
  auto* params = static_cast<const clap_plugin_params*>(s.extension(CLAP_EXT_PARAMS));
  if (!params || !params->count || !params->get_info) return;
  const auto info = info_of(*params, s.plugin(), id);
  if (!info || (value >= info->min_value && value <= info->max_value)) return;
  const double held = value < info->min_value ? info->min_value : info->max_value;
  std::fprintf(stderr, "plenvor-host: %s=%s is outside its range, %s to %s: the plug-in takes %s\n", name.c_str(),
               number_text(value).c_str(), number_text(info->min_value).c_str(),
               number_text(info->max_value).c_str(), number_text(held).c_str());
}

// A choice's host value may be a position rather than the value itself (a ratio of a few allowed
// values is one), so its number is read as the plug-in reads the same typed text: "ratio=8" means
// the 8:1 the parameter shows. Any other number is the host value as it stands.
double host_value(const Session& s, clap_id id, const std::string& text, double number) {
  auto* params = static_cast<const clap_plugin_params*>(s.extension(CLAP_EXT_PARAMS));
  if (!params || !params->count || !params->get_info || !params->text_to_value) return number;
  if (!is_choice(*params, s.plugin(), id)) return number;
  // Starts as the plain number, which also stands when the plug-in cannot read the text.
  double read = number;
  return params->text_to_value(s.plugin(), id, text.c_str(), &read) ? read : number;
}

}  // namespace

std::vector<ParamName> param_names(const Session& s) {
  std::vector<ParamName> out;
  auto* params = static_cast<const clap_plugin_params*>(s.extension(CLAP_EXT_PARAMS));
  if (!params || !params->count || !params->get_info) return out;
  const uint32_t n = params->count(s.plugin());
  for (uint32_t i = 0; i < n; ++i) {
    clap_param_info info{};
    if (!params->get_info(s.plugin(), i, &info)) continue;
    // The name is a fixed-size array, so it is terminated here before name_of walks it as a
    // string.
    info.name[CLAP_NAME_SIZE - 1] = '\0';
    out.push_back({info.id, name_of(info.name, info.id)});
  }
  return out;
}

Result<clap_id> find_param(const Session& s, const std::string& name) {
  const std::vector<ParamName> names = param_names(s);
  if (names.empty())
    return Error{"the plug-in offers no parameters extension, so " + name + " cannot be reached"};
  // The hash finds a parameter by its real name even when name_of could not recover it; comparing
  // names covers the lower-case display name that is listed in that case.
  const clap_id id = param_id(name);
  for (const ParamName& p : names)
    if (p.id == id || p.name == name) return p.id;
  std::vector<std::string> listed;
  for (const ParamName& p : names) listed.push_back(p.name);
  return Error{"the plug-in has no parameter '" + name + "'; the nearest are " +
               or_list(closest(name, listed)) + " (plenvor-host info lists them all)"};
}

// Clearing the top bit turns 0x9ABCDEF0 into 0x1ABCDEF0 and keeps the id from ever equalling
// CLAP's invalid id, 0xFFFFFFFF.
clap_id param_id(const std::string& name) { return hash::fnv1a32(name) & 0x7FFFFFFFu; }

Result<std::vector<ParamSetting>> read_params(const Args& args, const Session& session) {
  std::vector<ParamSetting> out;
  for (const auto& text : args.all("param")) {
    std::string name;
    ParamSetting setting;
    if (auto status = parse_param(text, name, setting.value); !status) return status.error();
    auto id = find_param(session, name);
    if (!id) return id.error();
    setting.id = *id;
    // parse_param has already made sure there is a '='. The conversion must come before
    // note_range, which compares against limits in host values.
    setting.value = host_value(session, *id, text.substr(text.find('=') + 1), setting.value);
    note_range(session, *id, name, setting.value);
    out.push_back(setting);
  }
  return out;
}

void add_events(const std::vector<ParamSetting>& settings, InputEvents& events) {
  for (const auto& s : settings) events.add(0, s.id, s.value);
}

Status flush_params(const Args& args, Session& session) {
  auto settings = read_params(args, session);
  if (!settings) return settings.error();
  // Returning early lets a plug-in without a parameter flush succeed when no --param was given.
  if (settings->empty()) return {};
  InputEvents events;
  add_events(*settings, events);
  return session.flush(events.queue());
}

Result<long> read_count(const Args& args, const std::string& name, long lo, long hi, long fallback) {
  // The fallback is not checked against the range; render checks the input file's rate itself
  // before passing it here.
  if (!args.has(name)) return fallback;
  const std::string text = args.get(name);
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an old ERANGE would refuse a good
  // number.
  errno = 0;
  const long n = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE || n < lo || n > hi)
    return Error{"--" + name + " wants a whole number from " + std::to_string(lo) + " to " +
                 std::to_string(hi)};
  return n;
}

}  // namespace plenvor::host

namespace plenvor::host {

Result<double> read_seconds(const Args& args, const std::string& name, double lo, double hi,
                            double fallback) {
  // The fallback may lie outside the range on purpose: render passes -1 to tell an absent --tail
  // from a tail of 0.
  if (!args.has(name)) return fallback;
  const std::string text = args.get(name);
  char* end = nullptr;
  const double s = std::strtod(text.c_str(), &end);
  // Written as a negated range test so that "nan", which fails both comparisons, is refused.
  if (text.empty() || *end != '\0' || !(s >= lo && s <= hi))
    return Error{"--" + name + " wants seconds from " + number_text(lo) + " to " + number_text(hi) +
                 ", not '" + text + "'"};
  return s;
}

}  // namespace plenvor::host
