// The starter content (plenvor-starter: a drum kit, an instrument and a recording) installed into a
// scratch folder of the test process, and the environment that points the suite's folder
// variables there, as a shell prefix for the tools the tests run.
#pragma once

#include <filesystem>
#include <string>

namespace plenvor::test {

struct StarterContent {
  std::filesystem::path root;  // holds kits/, instruments/, chops/ and settings/
  std::string env;             // "env -u PLENVOR_PACKS_URL PLENVOR_KITS_DIR='<root>/kits' ... "
  std::filesystem::path recording() const { return root / "chops" / "plenvor-starter-phrase.wav"; }
};

// Installed on the first call (a failure fails the calling test); the same folders after.
const StarterContent& starter_content();

}  // namespace plenvor::test
