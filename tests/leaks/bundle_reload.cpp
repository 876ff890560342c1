// Loads and unloads a bundle the way a host scanning its plug-ins does, many times over: dlopen,
// the entry's init, the plug-in factory's count and descriptor and the VST3 information read,
// deinit, dlclose. Built with LeakSanitizer, so that whatever a load leaves behind fails the run.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "clap_abi/clap_abi.h"

namespace {

bool load_and_unload(const char* path) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
    return false;
  }
  const auto* entry = static_cast<const clap_plugin_entry*>(dlsym(handle, "clap_entry"));
  bool ok = entry && entry->init(path);
  if (ok) {
    const auto* factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    ok = factory && factory->get_plugin_count(factory) == 1;
    const clap_plugin_descriptor* d = ok ? factory->get_plugin_descriptor(factory, 0) : nullptr;
    ok = d != nullptr;
    if (const auto* vst3 = static_cast<const clap_plugin_factory_as_vst3*>(
            entry->get_factory(CLAP_PLUGIN_FACTORY_INFO_VST3)))
      ok = ok && vst3->get_vst3_info(vst3, 0) != nullptr;
    entry->deinit();
  }
  dlclose(handle);
  if (!ok) std::fprintf(stderr, "%s: no entry, plug-in factory or descriptor\n", path);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bundle_reload BUNDLE TIMES\n");
    return 2;
  }
  const int times = std::atoi(argv[2]);
  for (int i = 0; i < times; ++i)
    if (!load_and_unload(argv[1])) return 1;
  return 0;
}
