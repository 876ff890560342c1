/*
 * Finds the home folder from HOME first and the password database second, and puts it in place of
 * a leading "~/". Nothing is cached, so each call sees the environment as it is then.
 */
#include "engine/home.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "text/utf8.h"

namespace plenvor::engine {
std::optional<std::string> home_dir() {
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home);
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it knows no limit. The entry's strings live in this buffer, so the
  // result is copied out before returning.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry; only found tells the two apart.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir)
    return std::string(found->pw_dir);
  return std::nullopt;
}

std::string shellexpand(std::string_view path) {
  if (!path.starts_with("~/")) return std::string(path);
  const auto home = home_dir();
  if (!home) return std::string(path);
  return text::lossy_utf8((std::filesystem::path(*home) / std::string(path.substr(2))).string());
}

std::optional<std::string> folder_variable(const char* name) {
  if (const char* value = std::getenv(name); value && *value) return std::string(value);
  return std::nullopt;
}

}  // namespace plenvor::engine
