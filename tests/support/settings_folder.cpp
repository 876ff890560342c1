/*
 * Makes a temporary settings folder that lives as long as its object, with file helpers that
 * resolve paths against it. The environment variable is shared by the whole process and is unset
 * on destruction, so a test should keep one such object alive at a time.
 */
#include "support/settings_folder.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace plenvor::test {
namespace fs = std::filesystem;

SettingsFolder::SettingsFolder() {
  // The process id separates test processes, the counter the objects within one.
  static std::atomic<int> count{0};
  path_ = fs::temp_directory_path() /
          ("plenvor-settings-" + std::to_string(::getpid()) + "-" + std::to_string(count++));
  // Process ids are reused, so a folder left by an earlier run could otherwise lend its files to
  // this test.
  fs::remove_all(path_);
  fs::create_directories(path_);
  ::setenv("PLENVOR_SETTINGS_DIR", path_.c_str(), 1);
}

SettingsFolder::~SettingsFolder() {
  ::unsetenv("PLENVOR_SETTINGS_DIR");
  // Errors go into a code because an exception leaving a destructor would end the program.
  std::error_code ec;
  // Give back write permission taken away by a test, so that everything can be removed.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void SettingsFolder::write(const fs::path& relative, std::string_view text) const {
  const fs::path file = path_ / relative;
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string SettingsFolder::read(const fs::path& relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool SettingsFolder::exists(const fs::path& relative) const {
  std::error_code ec;
  // symlink_status does not follow a link, so a dangling link counts as existing.
  return fs::exists(fs::symlink_status(path_ / relative, ec));
}

bool permissions_bind() { return ::geteuid() != 0; }

}  // namespace plenvor::test
