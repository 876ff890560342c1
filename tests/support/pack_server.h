// The test packs server (support/pack_server.py) in a process of its own, on 127.0.0.1: plain HTTP
// and HTTPS with a throwaway certificate authority. It serves the files the test puts under
// files(), and ends with this object.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "support/kit_folder.h"

namespace plenvor::test {

class PackServer {
 public:
  PackServer();
  ~PackServer();
  PackServer(const PackServer&) = delete;
  PackServer& operator=(const PackServer&) = delete;

  bool ready() const { return https_port_ != 0; }
  // The folder served as /files/.
  std::filesystem::path files() const { return folder_.path() / "files"; }
  std::string http(const std::string& path) const;   // "http://127.0.0.1:<port>" + path
  std::string https(const std::string& path) const;  // "https://127.0.0.1:<port>" + path
  const std::string& ca_file() const { return ca_file_; }

 private:
  KitFolder folder_{"server"};
  pid_t pid_ = -1;
  int to_server_ = -1;
  int http_port_ = 0;
  int https_port_ = 0;
  std::string ca_file_;
};

}  // namespace plenvor::test
