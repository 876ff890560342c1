// The bundle's entry record: names the bundle's plug-in row, installs the editor and hands the
// host over to the plug-in core. Compiled once for every bundle; the row comes from row.cpp.
#include "clap/entry.h"
#include "clap_abi/clap_abi.h"
#include "gui/gui.h"
#include "wrapper/row.h"

namespace {

// [main-thread] The path is not used: everything the bundle needs is compiled in.
bool entry_init(const char* /*plugin_path*/) {
  if (!plenvor_clap_select(plenvor::wrapper::BUNDLE_ROW)) return false;
  plenvor::clap::install_editor(&plenvor::clap::gui::EDITOR_HOOKS);
  return plenvor_clap_init();
}

// [thread-safe]
const void* entry_get_factory(const char* factory_id) {
  if (!plenvor_clap_select(plenvor::wrapper::BUNDLE_ROW)) return nullptr;
  return plenvor_clap_get_factory(factory_id);
}

}  // namespace

extern "C" __attribute__((visibility("default")))
const clap_plugin_entry clap_entry = {{1, 2, 10}, entry_init, plenvor_clap_deinit, entry_get_factory};
