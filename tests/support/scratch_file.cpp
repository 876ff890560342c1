#include "support/scratch_file.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace plenvor::test {

std::string scratch_file(std::string_view prefix, std::string_view name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string path = ::testing::TempDir();
  path.append(prefix).append("_").append(std::to_string(getpid())).append("_");
  if (info) path.append(info->name()).append("_");
  return path.append(name);
}

}  // namespace plenvor::test
