#include "host/bundle.h"

#include <dlfcn.h>

namespace plenvor::host {

Bundle::~Bundle() {
  if (initialised_) entry_->deinit();
  if (handle_) dlclose(handle_);
}

Status Bundle::open(const std::string& path) {
  path_ = path;
  // dlopen searches the library path for a name without a slash; a bundle is always a file.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) return Error{std::string("cannot load ") + path + ": " + dlerror()};
  entry_ = static_cast<const clap_plugin_entry*>(dlsym(handle_, "clap_entry"));
  if (!entry_) return Error{path + " exports no clap_entry"};
  if (!entry_->init || !entry_->deinit || !entry_->get_factory)
    return Error{path + ": incomplete clap_entry"};
  if (entry_->clap_version.major != 1) return Error{path + ": unsupported CLAP version"};
  if (!entry_->init(path.c_str())) return Error{path + ": the entry's init failed"};
  initialised_ = true;
  return {};
}

}  // namespace plenvor::host
