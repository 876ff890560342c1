// plenvor-host validate on the bundle of every row of the plug-in table, each in a process of its
// own and passing every check, and on a test plug-in whose faults it must find.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "clap/desc.h"
#include "support/process.h"
#include "support/starter_content.h"

namespace {

using plenvor::test::run;
using plenvor::test::run_measured;

// Every row of the plug-in table: a row without a bundle fails its walk.
std::vector<std::string> table_rows() {
  std::vector<std::string> rows;
  for (const auto& def : plenvor::clap::defs()) rows.emplace_back(def.id);
  return rows;
}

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

// A bundle left over from a row since removed is walked by nobody.
TEST(Validate, EveryBundleInTheFolderIsATableRow) {
  const auto table = table_rows();
  for (const auto& row : built_rows())
    EXPECT_NE(std::find(table.begin(), table.end(), row), table.end()) << "plenvor-" << row << ".clap";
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

INSTANTIATE_TEST_SUITE_P(Table, ValidateBundle, ::testing::ValuesIn(table_rows()),
                         [](const auto& info) { return info.param; });

// With the starter kit installed, the drum-kit sampler loads it in the background while the checks
// play its notes: it is heard once loaded, however long loading takes on a busy machine, and never
// found silent for want of waiting.
TEST(Validate, TonnellWithTheStarterKitInstalled) {
  const auto& starter = plenvor::test::starter_content();
  ASSERT_TRUE(std::filesystem::exists(starter.root / "kits/plenvor-starter-kit/kit.json"));
  for (const char* seed : {"1", "2"}) {
    const auto o = run_measured(starter.env + PLENVOR_HOST_EXE + " validate " + plenvor::test::bundle_path("tonnell") +
                                " --seed " + seed);
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(o.out.find("FAIL"), std::string::npos) << o.out;
  }
}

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
    } else
      EXPECT_NE(o.out.find(report), std::string::npos) << fault << "\n" << o.out;
  }
}

// Faults that only blocks of one size longer than the random plans' 1024 frames, or notes, bring
// out: the fixed-block checks report them at each of their three rates, and no other check does.
TEST(Validate, FixedBlocksAndNotesFindWhatRandomBlocksMiss) {
  const std::pair<std::string, std::string> cases[] = {
      {"long-block", "not finite in frames 0 to 4096"},
      {"note-nan", "not finite in frames 0 to 1;"},
      {"deaf", "blocks of 1 frame: an instrument given notes stays silent and logs no reason"},
  };
  for (const auto& [fault, report] : cases) {
    auto o = run("PLENVOR_FAULT=" + fault + " " + PLENVOR_HOST_EXE + " validate " + PLENVOR_FAULTY_BUNDLE);
    EXPECT_EQ(o.status, 1) << fault << "\n" << o.out;
    std::istringstream lines(o.out);
    int failed = 0;
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with("FAIL")) continue;
      ++failed;
      EXPECT_TRUE(line.starts_with("FAIL blocks of exactly 1, 16, 256 and 4096 frames"))
          << fault << ": " << line;
      EXPECT_NE(line.find(report), std::string::npos) << fault << ": " << line;
    }
    EXPECT_EQ(failed, 3) << fault << "\n" << o.out;
  }
}

// Under LeakSanitizer (the asan preset's own, or GCC's runtime preloaded into the host) a bundle
// that leaks fails its run with the leak reported; the same plug-in without the fault passes.
TEST(Validate, ALeakInABundleFailsTheRun) {
#if defined(__SANITIZE_ADDRESS__)
  const std::string leak_checker;
#else
  if (std::string(PLENVOR_LSAN_RUNTIME).empty())
    GTEST_SKIP() << "no LeakSanitizer runtime to preload (or the build has a sanitizer of its own)";
  const std::string leak_checker = "LD_PRELOAD=" + std::string(PLENVOR_LSAN_RUNTIME) + " ";
#endif
  for (const std::string fault : {"", "leak"}) {
    auto o = run_measured(leak_checker + "PLENVOR_FAULT=" + fault + " " + PLENVOR_HOST_EXE + " validate " +
                          PLENVOR_FAULTY_BUNDLE);
    EXPECT_NE(o.out.find("PASS unload"), std::string::npos) << o.out;
    if (fault.empty()) {
      EXPECT_EQ(o.status, 0) << o.out;
      EXPECT_EQ(o.out.find("LeakSanitizer"), std::string::npos) << o.out;
    } else {
      EXPECT_NE(o.status, 0) << o.out;
      EXPECT_NE(o.out.find("LeakSanitizer: detected memory leaks"), std::string::npos) << o.out;
    }
  }
}

}  // namespace
