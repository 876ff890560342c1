// plenvor-host gui opening and closing an editor fifty times: LeakSanitizer finds nothing of ours
// (tests/data/lsan_editor.supp names what libraries of the system keep for the process's life),
// and the heap in use after the fiftieth opening is within 256 kB of after the first.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/xvfb.h"

namespace plenvor::test {
namespace {

Output reopen(const std::string& environment, int times) {
  return run(environment + " LP_NUM_THREADS=0 " + std::string(PLENVOR_HOST_EXE) + " gui " + bundle_path("shifter") +
             " --seconds 0 --reopen " + std::to_string(times) + " 2>&1");
}

TEST(HostGuiReopen, FiftyReopensLeakNothingOfOurs) {
  if (std::string(PLENVOR_LSAN_RUNTIME).empty())
    GTEST_SKIP() << "no LeakSanitizer runtime to preload (or the build has a sanitizer of its own)";
  PLENVOR_NEED_XVFB(server);
  const Output o = reopen("LD_PRELOAD=" + std::string(PLENVOR_LSAN_RUNTIME) +
                              " LSAN_OPTIONS=suppressions=" PLENVOR_TEST_DATA "/lsan_editor.supp:print_suppressions=0",
                          50);
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_NE(o.out.find("reopen 50:"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("LeakSanitizer"), std::string::npos) << o.out;
}

TEST(HostGuiReopen, HeapAfterFiftyReopensIsWithin256kBOfAfterOne) {
  PLENVOR_NEED_XVFB(server);
  const Output o = reopen("", 50);
  ASSERT_EQ(o.status, 0) << o.out;
  const std::regex line(R"(reopen \d+: .* heap=(\d+))");
  std::vector<long> heap;
  for (auto it = std::sregex_iterator(o.out.begin(), o.out.end(), line); it != std::sregex_iterator(); ++it)
    heap.push_back(std::stol((*it)[1].str()));
  ASSERT_EQ(heap.size(), 50u) << o.out;
  EXPECT_LE(heap.back() - heap.front(), 256 * 1024) << o.out;
}

}  // namespace
}  // namespace plenvor::test
