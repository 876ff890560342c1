// plenvor-host gui at rest: an open, untouched editor whose panel shows nothing live costs next to
// no CPU, and one whose live content moves costs a bounded share of a core.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "support/process.h"
#include "support/sanitizer.h"
#include "support/scratch_file.h"
#include "support/xvfb.h"

namespace plenvor::test {
namespace {

Output gui(const std::string& kind, const std::string& options) {
  return run("LP_NUM_THREADS=0 " + std::string(PLENVOR_HOST_EXE) + " gui " + bundle_path(kind) + " " + options +
             " 2>&1");
}

TEST(HostGuiRest, AnUntouchedEditorWithNothingLiveCostsUnderTwoPercentOfACore) {
  PLENVOR_NEED_XVFB(server);
  // The frequency shifter's panel shows its controls only: once settled, nothing it shows moves,
  // although the tone keeps writing the tap's traces.
  const std::string settle = scratch_folder() + "plenvor-rest-settle.txt";
  std::ofstream(settle) << "wait 1.5\n";
  const Output o = gui("shifter", "--input " + settle + " --seconds 2 --cpu");
  ASSERT_EQ(o.status, 0) << o.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(o.out, m, std::regex(R"(editor cpu: ([0-9.]+) % of a core)"))) << o.out;
  // Under a sanitizer the unoptimised editor's few checks a frame cost more; a runaway still fails.
  EXPECT_LE(std::stod(m[1].str()), 2.0 * SANITIZER_TIME_FACTOR) << o.out;
}

// Live content at rest (the tone keeps the gate's level history scrolling and the EQ's two
// spectra moving) costs a bounded share of a core, however much of the window it repaints.
TEST(HostGuiRest, LiveContentAtRestStaysWithinItsShareOfACore) {
  PLENVOR_NEED_XVFB(server);
  const std::string settle = scratch_folder() + "plenvor-rest-live-settle.txt";
  std::ofstream(settle) << "wait 1\n";
  const struct {
    const char* id;
    double most;  // % of a core
  } cases[] = {{"gate", 15}, {"eq", 25}};
  for (const auto& c : cases) {
    const Output o = gui(c.id, "--input " + settle + " --seconds 3 --cpu");
    ASSERT_EQ(o.status, 0) << c.id << ": " << o.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(o.out, m, std::regex(R"(editor cpu: ([0-9.]+) % of a core)"))) << o.out;
    EXPECT_LE(std::stod(m[1].str()), c.most) << c.id << ": " << o.out;
  }
}

}  // namespace
}  // namespace plenvor::test
