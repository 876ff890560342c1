#include "support/scratch_file.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

namespace plenvor::test {
namespace {

namespace fs = std::filesystem;

// Removes the folder when the process that made it ends; a forked child that exits leaves it be.
struct Folder {
  Folder() : owner(::getpid()), path(fs::path(::testing::TempDir()) / ("plenvor-test-" + std::to_string(owner))) {
    std::error_code ec;
    fs::remove_all(path, ec);
    fs::create_directories(path, ec);
  }
  ~Folder() {
    if (::getpid() != owner) return;
    std::error_code ec;
    // Give back write permission a test took away, so that everything can be removed.
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
  }
  pid_t owner;
  fs::path path;
};

}  // namespace

std::string scratch_folder() {
  static const Folder folder;
  return folder.path.string() + "/";
}

std::string scratch_file(std::string_view prefix, std::string_view name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string path = scratch_folder();
  path.append(prefix).append("_");
  if (info) path.append(info->name()).append("_");
  return path.append(name);
}

}  // namespace plenvor::test
