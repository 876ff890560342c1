// scripts/demo-instruments.sh, the end of `make run`: one line per instrument, each rendering
// peaking at or below 0 dBFS. An instrument that fails is named with the reason, the others still
// play, and the script fails at the end, so `make run` does.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/scratch_file.h"
#include "support/starter_content.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> INSTRUMENTS = {
    "Basic Synth", "Drum Kit", "Tonnell (the starter kit)", "Kavra", "Ulvo (Reese Wide)", "Vorl (the starter keys)",
    "Chop (the starter phrase)", "Tovrin (clean bass)", "Keela (the vocoder's own synth)",
    "Lindell's chords on the Basic Synth"};

// Each instrument's line, in order; empty for one that printed none.
std::vector<std::string> lines_of(const std::string& out) {
  std::vector<std::string> found;
  for (const std::string& name : INSTRUMENTS) {
    std::istringstream lines(out);
    std::string hit;
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(name + ": ", 0) == 0) hit = line;
    found.push_back(hit);
  }
  return found;
}

plenvor::test::Output demo(const std::string& env, const std::string& folder) {
  const fs::path build = fs::path(PLENVOR_HOST_EXE).parent_path().parent_path().parent_path();
  const std::string script = std::string(PLENVOR_TEST_DATA) + "/../../scripts/demo-instruments.sh";
  return plenvor::test::run_measured(env + "bash " + script + " " + build.string() + " " + PLENVOR_BUNDLE_DIR + " " +
                                     plenvor::test::scratch_file("demo", folder));
}

TEST(DemoInstruments, EveryInstrumentHasItsLineAndAFailureFailsTheRun) {
  const auto& starter = plenvor::test::starter_content();
  auto o = demo(starter.env, "all");
  EXPECT_EQ(o.status, 0) << o.out;
  for (const std::string& line : lines_of(o.out)) {
    EXPECT_NE(line.find(" dBFS"), std::string::npos) << line << "\n" << o.out;
    EXPECT_EQ(line.find("failed"), std::string::npos) << line;
  }

  // Without the starter recording the slicer has nothing to cut: its line says why, the
  // instruments after it still play, and the run fails.
  const fs::path empty = plenvor::test::scratch_file("demo", "no-chops");
  fs::create_directories(empty);
  o = demo(starter.env + "PLENVOR_CHOPS_DIR='" + empty.string() + "' ", "no-recording");
  EXPECT_EQ(o.status, 1) << o.out;
  const auto lines = lines_of(o.out);
  for (size_t i = 0; i < INSTRUMENTS.size(); ++i) {
    SCOPED_TRACE(INSTRUMENTS[i]);
    if (INSTRUMENTS[i].starts_with("Chop")) {
      EXPECT_NE(lines[i].find(": failed: "), std::string::npos) << o.out;
      EXPECT_NE(lines[i].find("plenvor-starter-phrase.wav"), std::string::npos) << lines[i];
    } else {
      EXPECT_NE(lines[i].find(" dBFS"), std::string::npos) << o.out;
    }
  }
}

}  // namespace
