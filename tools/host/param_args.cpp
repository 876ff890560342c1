#include "param_args.h"

#include <cmath>
#include <cstdlib>

#include "fnv1a.h"

namespace plenvor::host {
namespace {

// Parses "name=value"; on failure returns a message.
std::string parse_param(const std::string& text, std::string& name, double& value) {
  auto eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return "--param wants name=value, not '" + text + "'";
  name = text.substr(0, eq);
  std::string v = text.substr(eq + 1);
  char* end = nullptr;
  value = std::strtod(v.c_str(), &end);
  if (v.empty() || *end != '\0' || !std::isfinite(value))
    return "--param " + name + ": '" + v + "' is not a number";
  return {};
}

// The id of a parameter name, found in the list of the plug-in's parameters extension; on
// failure returns a message.
std::string find_param(const Session& s, const std::string& name, clap_id& id) {
  auto* params = static_cast<const clap_plugin_params*>(s.extension(CLAP_EXT_PARAMS));
  if (!params || !params->count || !params->get_info)
    return "the plug-in offers no parameters extension, so --param " + name + " cannot be set";
  id = param_id(name);
  const uint32_t n = params->count(s.plugin());
  for (uint32_t i = 0; i < n; ++i) {
    clap_param_info info{};
    if (params->get_info(s.plugin(), i, &info) && info.id == id) return {};
  }
  return "the plug-in has no parameter '" + name + "'";
}

}  // namespace

clap_id param_id(const std::string& name) { return hash::fnv1a32(name) & 0x7FFFFFFFu; }

std::string read_params(const Args& args, const Session& session, std::vector<ParamSetting>& out) {
  for (const auto& text : args.all("param")) {
    std::string name;
    ParamSetting setting;
    if (auto err = parse_param(text, name, setting.value); !err.empty()) return err;
    if (auto err = find_param(session, name, setting.id); !err.empty()) return err;
    out.push_back(setting);
  }
  return {};
}

void add_events(const std::vector<ParamSetting>& settings, InputEvents& events) {
  for (const auto& s : settings) events.add(0, s.id, s.value);
}

std::string read_count(const Args& args, const std::string& name, long lo, long hi, long fallback,
                       long& out) {
  if (!args.has(name)) {
    out = fallback;
    return {};
  }
  const std::string text = args.get(name);
  char* end = nullptr;
  out = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || out < lo || out > hi)
    return "--" + name + " wants a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
  return {};
}

}  // namespace plenvor::host
