// A plug-in bundle opened the way a DAW opens it: dlopen, clap_entry, init.
#pragma once

#include <string>

#include "clap_abi/clap_abi.h"
#include "result/result.h"

namespace plenvor::host {

class Bundle {
 public:
  Bundle() = default;
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;
  ~Bundle();

  // Loads the bundle and calls its entry's init.
  Status open(const std::string& path);
  // Calls the entry's deinit and unloads the bundle; a message when it stays loaded.
  Status close();

  const clap_plugin_entry* entry() const { return entry_; }
  const void* factory(const char* id) const { return entry_ ? entry_->get_factory(id) : nullptr; }
  const std::string& path() const { return path_; }

 private:
  void* handle_ = nullptr;
  const clap_plugin_entry* entry_ = nullptr;
  bool initialised_ = false;
  std::string path_;
  std::string file_;  // the path as handed to dlopen
};

}  // namespace plenvor::host
