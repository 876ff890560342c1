#include "param_args.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "fnv1a.h"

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
  if (v.empty() || *end != '\0' || !std::isfinite(value))
    return Error{"--param " + name + ": '" + v + "' is not a number"};
  return {};
}

}  // namespace

Result<clap_id> find_param(const Session& s, const std::string& name) {
  auto* params = static_cast<const clap_plugin_params*>(s.extension(CLAP_EXT_PARAMS));
  if (!params || !params->count || !params->get_info)
    return Error{"the plug-in offers no parameters extension, so " + name + " cannot be reached"};
  const clap_id id = param_id(name);
  const uint32_t n = params->count(s.plugin());
  for (uint32_t i = 0; i < n; ++i) {
    clap_param_info info{};
    if (params->get_info(s.plugin(), i, &info) && info.id == id) return id;
  }
  return Error{"the plug-in has no parameter '" + name + "'"};
}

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
  if (settings->empty()) return {};
  InputEvents events;
  add_events(*settings, events);
  return session.flush(events.queue());
}

Result<long> read_count(const Args& args, const std::string& name, long lo, long hi, long fallback) {
  if (!args.has(name)) return fallback;
  const std::string text = args.get(name);
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE || n < lo || n > hi)
    return Error{"--" + name + " wants a whole number from " + std::to_string(lo) + " to " +
                 std::to_string(hi)};
  return n;
}

}  // namespace plenvor::host
