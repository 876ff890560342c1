// plenvor-starter: the starter content lands in the folders the environment names (else the home
// folder's Music/Plenvor), is the same on every run, reads as the kit and instrument formats
// define, and never replaces what is there already.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "dsp/sampled/manifest.h"
#include "dsp/tonnell/kit/manifest.h"
#include "support/process.h"
#include "support/scratch_file.h"

namespace {

namespace fs = std::filesystem;
using plenvor::test::run_measured;

// Reads in binary mode so that no line ending is converted; a file that can't be opened gives an
// empty string.
std::string bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the tool with the three folders below `root`.
plenvor::test::Output starter(const fs::path& root) {
  // `env` sets the variables for this one child process, leaving the test's own environment alone.
  // The single quotes let the paths hold spaces.
  return run_measured("env PLENVOR_KITS_DIR='" + (root / "kits").string() + "' PLENVOR_INSTRUMENTS_DIR='" +
                      (root / "instruments").string() + "' PLENVOR_CHOPS_DIR='" + (root / "chops").string() + "' " +
                      PLENVOR_STARTER_EXE);
}

// The two runs get separate roots because a second run into the same one would keep the first
// one's files and prove nothing about its own output.
TEST(Starter, InstallsReadableContentTheSameOnEveryRun) {
  const fs::path a = plenvor::test::scratch_file("starter", "a"), b = plenvor::test::scratch_file("starter", "b");
  const auto first = starter(a);
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_NE(first.out.find("installed the starter drum kit"), std::string::npos) << first.out;
  ASSERT_EQ(starter(b).status, 0);

  // `read` takes the kit's folder, not the path of kit.json. A failed read has to stop the test
  // here, as `kit` is dereferenced from the next line on.
  const auto kit = plenvor::dsp::tonnell::kit::Manifest::read(a / "kits/plenvor-starter-kit");
  ASSERT_TRUE(kit) << kit.error().message;
  EXPECT_EQ(kit->category, "acoustic");
  EXPECT_EQ(kit->mics, (std::vector<std::string>{"close", "room"}));
  ASSERT_EQ(kit->pads.size(), 12u);
  // 12 pads of 3 layers with 2 `rr` entries each make 72 entries, and every file they name must be
  // on disk. The size is asserted before front() and back(), which need a layer to exist. Only the
  // outer velocity bounds, 1 and 127, are checked, not where the layers meet.
  for (const auto& pad : kit->pads) {
    ASSERT_EQ(pad.layers.size(), 3u) << pad.name;
    EXPECT_EQ(pad.layers.front().vel.first, 1);
    EXPECT_EQ(pad.layers.back().vel.second, 127);
    for (const auto& layer : pad.layers) {
      ASSERT_EQ(layer.rr.size(), 2u);
      for (const auto& rr : layer.rr)
        for (const auto& [mic, file] : rr.files) EXPECT_TRUE(fs::is_regular_file(a / "kits/plenvor-starter-kit" / file)) << file;
    }
  }
  const auto keys = plenvor::dsp::sampled::Manifest::read(a / "instruments/plenvor-starter-keys");
  ASSERT_TRUE(keys) << keys.error().message;
  // Parsing alone is not enough: `problems` also gets the folder and must come back empty.
  EXPECT_TRUE(plenvor::dsp::sampled::Manifest::problems(*keys, a / "instruments/plenvor-starter-keys").empty());
  EXPECT_TRUE(fs::is_regular_file(a / "chops/plenvor-starter-phrase.wav"));

  // The same bytes from a second run elsewhere.
  for (const char* file : {"kits/plenvor-starter-kit/kit.json", "kits/plenvor-starter-kit/38-snare-v2-rr2-room.flac",
                           "instruments/plenvor-starter-keys/instrument.json",
                           "instruments/plenvor-starter-keys/keys-060-v1.flac", "chops/plenvor-starter-phrase.wav"})
    EXPECT_EQ(bytes(a / file), bytes(b / file)) << file;
}

// Kit and recording are there beforehand while the instrument is not, so a single run shows both
// keeping and installing.
TEST(Starter, KeepsWhatIsThereAlready) {
  const fs::path root = plenvor::test::scratch_file("starter", "root");
  fs::create_directories(root / "kits/plenvor-starter-kit");
  // This text lacks the pads of a real kit, and the recording below is no WAV, so what is there
  // must be kept whatever it contains.
  std::ofstream(root / "kits/plenvor-starter-kit/kit.json") << "{\"name\": \"mine\"}";
  fs::create_directories(root / "chops");
  std::ofstream(root / "chops/plenvor-starter-phrase.wav") << "mine";
  const auto o = starter(root);
  // Keeping existing content counts as success: the status is still 0, and the output says what
  // was kept.
  ASSERT_EQ(o.status, 0) << o.out;
  EXPECT_NE(o.out.find("kept the starter drum kit"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("kept the starter recording"), std::string::npos) << o.out;
  // The log only claims the files were kept; comparing the bytes shows that they were.
  EXPECT_EQ(bytes(root / "kits/plenvor-starter-kit/kit.json"), "{\"name\": \"mine\"}");
  EXPECT_EQ(bytes(root / "chops/plenvor-starter-phrase.wav"), "mine");
  // Finding the other two must not stop the tool from installing what is missing.
  EXPECT_TRUE(fs::exists(root / "instruments/plenvor-starter-keys/instrument.json"));
  // Nothing half-made is left beside them.
  for (const auto& entry : fs::directory_iterator(root / "kits")) EXPECT_NE(entry.path().filename().string()[0], '.');
}

}  // namespace
