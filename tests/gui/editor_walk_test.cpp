// Every plug-in's editor through plenvor-host gui under a virtual X server, one process each: it
// opens and draws, takes two drags on the first control bound to a parameter that it drew (the
// edits must reach the host as gestures with values, and mark the host's state dirty), then closes
// and opens again ten times. LeakSanitizer (preloaded where the compiler has it) finds nothing of
// ours, and the process's resident memory after the tenth opening is within 2 MB of after the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "clap/desc.h"
#include "gui/editor/editor.h"
#include "gui/host_shots.h"
#include "harness/png_file.h"
#include "panels/tonnell_kits.h"
#include "support/process.h"
#include "support/scratch_file.h"
#include "support/xvfb.h"

namespace plenvor::test {
namespace {

constexpr int REOPENS = 10;
constexpr long MEMORY_SLACK = 2L << 20;

// The rows that offer an editor, in table order.
std::vector<std::string> editor_rows() {
  std::vector<std::string> ids;
  for (const clap::Def& row : clap::defs())
    if (clap::gui::has_editor(row.id)) ids.emplace_back(row.id);
  return ids;
}

// The numbers a line of the host's output holds at `pattern`'s groups, for every line that matches.
std::vector<std::vector<long>> matches(const std::string& out, const std::string& pattern) {
  const std::regex line(pattern);
  std::vector<std::vector<long>> found;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
    std::vector<long> groups;
    for (size_t g = 1; g < it->size(); ++g) groups.push_back(std::stol((*it)[g].str()));
    found.push_back(groups);
  }
  return found;
}

class EditorWalk : public ::testing::TestWithParam<std::string> {};

TEST(EditorWalkRows, EveryRowButTheMultiSampledPlayerHasAnEditor) {
  // A row that loses its editor fails here rather than dropping out of the walk unseen.
  std::vector<std::string> without;
  for (const clap::Def& row : clap::defs())
    if (!clap::gui::has_editor(row.id)) without.emplace_back(row.id);
  EXPECT_EQ(without, std::vector<std::string>{"sampled"});
}

TEST_P(EditorWalk, OpensDrawsTakesTwoDragsAndReopensTenTimesWithoutLeaks) {
  PLENVOR_NEED_XVFB(server);
  const std::string id = GetParam();
  const std::string stem = scratch_folder() + "walk-" + id;
  const std::string home = stem + "-home", script = stem + ".txt", picture = stem + ".png";
  // The drum-kit sampler shows its kit's controls once it has a kit to play.
  panels::test::TonnellKits kits;
  kits.kit("walk", 4);
  // Up and right, then down and left: whichever end of its range a control starts at, one of the
  // two moves it (knobs and fields follow the pointer up and down, sliders and graph handles too).
  std::ofstream(script) << "drag-param 24 -48\ndrag-param -24 48\nwait 0.1\n";
  const bool lsan = !std::string(PLENVOR_LSAN_RUNTIME).empty();
  const std::string leak_check = lsan ? "LD_PRELOAD=" + std::string(PLENVOR_LSAN_RUNTIME) +
                                            " LSAN_OPTIONS=suppressions=" PLENVOR_TEST_DATA
                                            "/lsan_editor.supp:print_suppressions=0 "
                                      : "";
  // A home of its own, so that nothing the editor keeps reaches the user's folders.
  const Output o =
      run("mkdir -p " + home + " && HOME=" + home + " XDG_CONFIG_HOME= " + leak_check + "LP_NUM_THREADS=0 " +
          PLENVOR_HOST_EXE + " gui " + bundle_path(id) + " --seconds 0 --input " + script + " --reopen " +
          std::to_string(REOPENS) + " --screenshot " + picture + " 2>&1");
  ASSERT_EQ(o.status, 0) << o.out;
  if (lsan) {
    EXPECT_EQ(o.out.find("LeakSanitizer"), std::string::npos) << o.out;
  }

  auto shot = png::read_rgba(picture);
  ASSERT_TRUE(shot) << shot.error().message;
  EXPECT_GE(shots::colours(*shot, 8), 8u) << "the editor drew its panel into the window";

  const auto edits = matches(o.out, R"(param_gestures=(\d+)/(\d+) param_values=(\d+))");
  ASSERT_EQ(edits.size(), 1u) << o.out;
  EXPECT_GE(edits[0][0], 2) << "each drag began a gesture the host saw: " << o.out;
  EXPECT_EQ(edits[0][1], edits[0][0]) << "every gesture ended: " << o.out;
  EXPECT_GE(edits[0][2], 1) << "the drags sent the host values: " << o.out;
  const auto dirty = matches(o.out, R"(mark_dirty=(\d+))");
  ASSERT_EQ(dirty.size(), 1u) << o.out;
  EXPECT_GE(dirty[0][0], 1) << o.out;

  const auto reopens = matches(o.out, R"(reopen \d+: windows=(\d+) .* heap=(\d+) rss=(\d+))");
  ASSERT_EQ(reopens.size(), static_cast<size_t>(REOPENS)) << o.out;
  for (const auto& r : reopens) EXPECT_EQ(r[0], 1) << "one editor window at a time: " << o.out;
  // The resident memory under LeakSanitizer's allocator, which keeps freed blocks for reuse within
  // their size class: glibc's keeps freed memory of threads' arenas and of large blocks resident,
  // steps of a few MB at any reopening that no leak makes, so without it the heap in use is compared.
  // A leak grows at every reopening, so the least figure of the later half of the reopenings stands
  // above the least of the earlier half by half of them times the leak; the allocator's steps come
  // and go and leave both least figures alike.
  const size_t figure = lsan ? 2 : 1;
  const auto least = [&](size_t from, size_t to) {
    long m = reopens[from][figure];
    for (size_t i = from; i < to; ++i) m = std::min(m, reopens[i][figure]);
    return m;
  };
  const size_t half = reopens.size() / 2;
  EXPECT_LE(least(half, reopens.size()) - least(0, half), MEMORY_SLACK) << o.out;
}

INSTANTIATE_TEST_SUITE_P(Rows, EditorWalk, ::testing::ValuesIn(editor_rows()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace plenvor::test
