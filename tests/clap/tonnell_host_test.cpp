// The drum-kit sampler's bundle through plenvor-host: validation and a byte-identical state round
// trip with an empty kits folder and with one holding a kit, and a rendering of that kit whose
// level is the sample's through the velocity curve and the default output level.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "host/wav.h"
#include "support/kit_folder.h"
#include "support/process.h"

namespace {

using plenvor::test::run;

const std::string HOST = std::string(PLENVOR_HOST_EXE) + " ";

TEST(TonnellHost, ValidatesRoundTripsAndRendersWithAndWithoutAKit) {
  plenvor::test::KitFolder root("kits");
  ::setenv("PLENVOR_KITS_DIR", root.path().c_str(), 1);
  ::unsetenv("PLENVOR_PACKS_URL");
  const std::string bundle = plenvor::test::bundle_path("tonnell");
  auto check = [&](const char* what) {
    EXPECT_EQ(run(HOST + "validate " + bundle + " > /dev/null").status, 0) << what;
    const auto trip = run(HOST + "state roundtrip " + bundle);
    EXPECT_EQ(trip.status, 0) << what;
    EXPECT_NE(trip.out.find("byte-identical"), std::string::npos) << what << ": " << trip.out;
  };
  check("no kit");

  root.wav_data("oak/a.wav", {std::vector<float>(24000, 0.5f)});
  std::ofstream(root.path() / "oak" / "kit.json")
      << R"({"id": "oak", "category": "acoustic", "pads": [{"note": 36, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "a.wav"}}]}]}]})";
  check("with a kit");

  // Note 35 falls back to the kit's 36; velocity 100 at the default sensitivity 0.75 and -3 dB out.
  const std::string notes = root.outside("notes.txt").string(), out = root.outside("out.wav").string();
  std::ofstream(notes) << "0 0.2 35 100\n";
  ASSERT_EQ(run(HOST + "render " + bundle + " --notes " + notes + " --out " + out + " --tail 0.2").status, 0);
  auto audio = plenvor::host::read_wav(out);
  ASSERT_TRUE(audio) << audio.error().message;
  ASSERT_EQ(audio->channels.size(), 2u);
  float peak = 0.0f;
  for (float x : audio->channels[0]) peak = std::max(peak, std::fabs(x));
  EXPECT_NEAR(peak, 0.5 * std::pow(10.0, -3.0 / 20.0) * std::pow(100.0 / 127.0, 1.2 * 0.75), 1e-3);
  ::unsetenv("PLENVOR_KITS_DIR");
}

}  // namespace
