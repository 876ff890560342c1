#include "clap/shared_sample_count.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

#include "clap/entry.h"

namespace plenvor::clap {

dsp::SharedSampleCount* other_bundles_sample_count() {
  // The names first: the loader's lock is held while the list is walked, and dlopen takes it.
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        if (info->dlpi_name && *info->dlpi_name) static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
        return 0;
      },
      &names);
  for (const std::string& name : names) {
    // Objects already loaded only; the handle is given back at once.
    void* handle = ::dlopen(name.c_str(), RTLD_NOLOAD | RTLD_LAZY | RTLD_LOCAL);
    if (!handle) continue;
    auto* lookup = reinterpret_cast<const void* (*)(const char*)>(::dlsym(handle, "plenvor_clap_get_factory"));
    const void* found = lookup && lookup != &plenvor_clap_get_factory ? lookup(SAMPLE_COUNT_FACTORY_ID) : nullptr;
    ::dlclose(handle);
    if (found) return static_cast<dsp::SharedSampleCount*>(const_cast<void*>(found));
  }
  return nullptr;
}

}  // namespace plenvor::clap
