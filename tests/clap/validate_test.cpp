// plenvor-host validate on every bundle the build made, each passing every check, and on a test
// plug-in whose faults it must find.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

using plenvor::test::run;

// The rows whose bundles are in the build's bundle folder ("gate" for plenvor-gate.clap).
std::vector<std::string> built_rows() {
  std::vector<std::string> rows;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(PLENVOR_BUNDLE_DIR, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("plenvor-") && entry.path().extension() == ".clap")
      rows.push_back(name.substr(8, name.size() - 8 - 5));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST(Validate, TheBundleFolderHoldsTheGate) {
  const auto rows = built_rows();
  EXPECT_NE(std::find(rows.begin(), rows.end(), "gate"), rows.end());
}

class ValidateBundle : public ::testing::TestWithParam<std::string> {};

TEST_P(ValidateBundle, PassesEveryCheck) {
  auto o = run(std::string(PLENVOR_HOST_EXE) + " validate " + plenvor::test::bundle_path(GetParam()) +
               " --seed 7");
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_EQ(o.out.find("FAIL"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(", seed 7\n"), std::string::npos) << "the seed is printed so a run can be repeated\n"
                                                         << o.out;
  const size_t last = o.out.rfind("passed, ");
  ASSERT_NE(last, std::string::npos) << o.out;
  EXPECT_EQ(o.out.substr(last), "passed, 0 failed\n");
  EXPECT_GT(std::stoi(o.out.substr(o.out.rfind('\n', last - 1) + 1)), 0);
}

INSTANTIATE_TEST_SUITE_P(Built, ValidateBundle, ::testing::ValuesIn(built_rows()),
                         [](const auto& info) { return info.param; });

// A small test plug-in that commits one fault at a time: the validator fails it in the check
// that covers the fault, and passes it without one.
TEST(Validate, ReportsEachFaultOfATestPlugin) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"features", "FAIL descriptor"},
      {"nan-output", "FAIL processing at 44100 Hz"},
      {"shared-state", "FAIL two instances taking turns"},
      {"text", "FAIL value texts: value -> text -> value"},
      {"any-state", "FAIL state refused: empty"},
      {"reset", "FAIL reset between blocks"},
      {"lost-event", "FAIL parameter fuzzing"},
  };
  for (const auto& [fault, report] : cases) {
    auto o = run("PLENVOR_FAULT=" + fault + " " + PLENVOR_HOST_EXE + " validate " + PLENVOR_FAULTY_BUNDLE);
    EXPECT_EQ(o.status, fault.empty() ? 0 : 1) << fault << "\n" << o.out;
    if (fault.empty()) {
      EXPECT_EQ(o.out.find("FAIL"), std::string::npos) << o.out;
    }
    else
      EXPECT_NE(o.out.find(report), std::string::npos) << fault << "\n" << o.out;
  }
}

}  // namespace
