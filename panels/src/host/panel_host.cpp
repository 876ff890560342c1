#include "host/panel_host.h"

namespace plenvor::panels::host {

const dsp::ParamSpec* PanelHost::spec(std::string_view name) const {
  const dsp::BuiltinInfo* row = dsp::builtin_info(plugin_id());
  if (!row) return nullptr;
  for (const dsp::ParamSpec& s : row->params)
    if (s.name == name) return &s;
  return nullptr;
}

}  // namespace plenvor::panels::host
