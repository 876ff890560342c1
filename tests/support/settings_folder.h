// A settings folder of the test's own: a fresh folder under the system's temporary folder, named
// after the process (ctest runs test cases side by side), set as PLENVOR_SETTINGS_DIR while the
// object lives and removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace plenvor::test {

class SettingsFolder {
 public:
  SettingsFolder();
  ~SettingsFolder();
  SettingsFolder(const SettingsFolder&) = delete;
  SettingsFolder& operator=(const SettingsFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `text` to a file below the folder, making its folders.
  void write(const std::filesystem::path& relative, std::string_view text) const;
  // The text of a file below the folder; empty when there is none.
  std::string read(const std::filesystem::path& relative) const;
  bool exists(const std::filesystem::path& relative) const;

 private:
  std::filesystem::path path_;
};

// Whether this process may write into a folder whose write permission is taken away (not so for
// the superuser): read-only folder tests need it.
bool permissions_bind();

}  // namespace plenvor::test
