/*
 * Finds parameter descriptions in the plug-in's registry row and turns sends by reference into
 * sends by name.
 */
#include "host/panel_host.h"

namespace plenvor::panels::host {

const dsp::ParamSpec* PanelHost::spec(std::string_view name) const {
  const dsp::BuiltinInfo* row = dsp::builtin_info(plugin_id());
  if (!row) return nullptr;
  for (const dsp::ParamSpec& s : row->params)
    if (s.name == name) {
      count_name_lookup();
      return &s;
    }
  return nullptr;
}

void PanelHost::send(std::span<const RefValue> values, std::optional<std::string_view> tag) {
  std::vector<NamedValue> named;
  named.reserve(values.size());
  // The whole list goes on in one call, so a tag covers all the values together.
  for (const RefValue& v : values) named.emplace_back(std::string(v.param.name()), v.value);
  send(named, tag);
}

}  // namespace plenvor::panels::host
