/*
 * Runs the starter installer on the first call in a process and keeps the folder and the
 * environment prefix for later calls.
 */
#include "support/starter_content.h"

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/scratch_file.h"

namespace plenvor::test {

const StarterContent& starter_content() {
  static const StarterContent content = [] {
    StarterContent c;
    c.root = scratch_file("starter_content", "folders");
    std::filesystem::create_directories(c.root);
    // An inherited packs URL is dropped, both for the installer and for tools run with this
    // prefix.
    c.env = "env -u PLENVOR_PACKS_URL";
    for (const auto& [variable, folder] : {std::pair{"PLENVOR_KITS_DIR", "kits"}, {"PLENVOR_INSTRUMENTS_DIR", "instruments"},
                                           {"PLENVOR_CHOPS_DIR", "chops"}, {"PLENVOR_SETTINGS_DIR", "settings"}})
      c.env += std::string(" ") + variable + "='" + (c.root / folder).string() + "'";
    c.env += " ";
    const Output made = run_measured(c.env + PLENVOR_STARTER_EXE);
    // A failed install is reported in the test that called first; the content is still kept, and
    // later calls do not try again.
    EXPECT_EQ(made.status, 0) << made.out;
    return c;
  }();
  return content;
}

}  // namespace plenvor::test
