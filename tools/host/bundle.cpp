/*
 * Loads a plug-in library with dlopen and takes it down again. When open fails partway it leaves
 * the members at the step it reached, and close undoes just those steps, so the destructor can
 * follow either outcome.
 */
#include "host/bundle.h"

#include <dlfcn.h>

namespace plenvor::host {

Bundle::~Bundle() { (void)close(); }

Status Bundle::close() {
  // deinit is code inside the library, so it has to run before dlclose, and only after an init
  // that succeeded.
  if (initialised_) entry_->deinit();
  initialised_ = false;
  entry_ = nullptr;
  if (!handle_) return {};
  const int closed = dlclose(handle_);
  handle_ = nullptr;
  if (closed != 0) return Error{path_ + ": dlclose failed: " + dlerror()};
  // RTLD_NOLOAD loads nothing and answers a handle only if the library is still resident. That
  // handle adds a reference, which is dropped again.
  if (void* still = dlopen(file_.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
    dlclose(still);
    return Error{path_ + " stays loaded after dlclose"};
  }
  return {};
}

Status Bundle::open(const std::string& path) {
  path_ = path;
  // dlopen searches the library path for a name without a slash; a bundle is always a file.
  file_ = path.find('/') == std::string::npos ? "./" + path : path;
  handle_ = dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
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
