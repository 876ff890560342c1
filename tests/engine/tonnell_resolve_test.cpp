// Kit resolution: a kit's effective values from its manifest and selected mix, kit-level
// parameters around the mix's calibration, pad names to notes, stale kit paths, and the starting
// state of a new instance with and without installed kits.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "dsp/tonnell/library/install.h"
#include "dsp/tonnell/library/places.h"
#include "dsp/tonnell/mod/resolve.h"
#include "dsp/tonnell/tonnell_params.h"
#include "support/kit_folder.h"

namespace plenvor::dsp::tonnell {
namespace {

namespace fs = std::filesystem;
using state::State;

kit::Manifest manifest_of(const std::string& text) {
  auto m = kit::parse_manifest(text);
  EXPECT_TRUE(m) << m.error().message();
  m->normalise();
  return *m;
}

// Several entries are odd on purpose: a decay beyond its range, a level under an alias, and group
// " toms", whose leading space keeps it apart from "toms". "ALL" is written after the entries that
// must win over it.
const char* MIXED = R"({
  "mics": ["close", "OH"],
  "mix": {"OH": {"level_db": 20, "pan": -0.5}},
  "pads": [
    {"note": 36, "name": "Kick", "group": "kick", "settings": {"decay_ms": 50000, "vol": 3, "Gain": -2}},
    {"note": 38, "name": "Snare", "group": "snare"},
    {"note": 41, "name": "Low Tom", "group": "toms"},
    {"note": 45, "name": "Hi-Hat", "group": " toms"}
  ],
  "mixes": [
    {"name": "Rock", "pads": {"Snare": {"pan": 0.5}, "group:toms": {"pan": -0.25}, "ALL": {"pan": 1},
                              "group: toms": {"tune_st": 2}},
     "mics": {"close": {"mute": 1}}, "bus": {"level_db": 0, "glue": 0.3}},
    {"name": "Dry", "bus": {"room": 0.1}}
  ]})";

// Pad overrides apply from general to specific, whatever their order in the JSON: the snare gets
// pan 1 from "ALL", then 0.5 by its name, and the low tom ends at its group's -0.25.
TEST(TonnellResolve, BaseAppliesManifestThenMixInThreePasses) {
  const kit::Manifest m = manifest_of(MIXED);
  // A default state names no mix, so the manifest's first one, "Rock", is taken.
  const Base b = base(State{}, m);
  EXPECT_EQ(b.mix_name, "Rock");
  EXPECT_EQ(b.pad(36)[state::DECAY_MS], 10000.0);  // clamped
  EXPECT_EQ(b.pad(36)[state::LEVEL_DB], -2.0);     // an alias, any case
  EXPECT_EQ(b.pad(36)[state::PAN], 1.0);           // "all"
  EXPECT_EQ(b.pad(38)[state::PAN], 0.5);           // by name, over "all"
  EXPECT_EQ(b.pad(41)[state::PAN], -0.25);         // by group, over "all"
  EXPECT_EQ(b.pad(41)[state::TUNE_ST], 0.0);
  EXPECT_EQ(b.pad(45)[state::TUNE_ST], 2.0);  // "group: toms" names the group with the space
  EXPECT_EQ(b.pad(60), state::pad_defaults());
  // "Rock" says nothing about OH, so the manifest's own mix shows through. Its level of 20
  // survives here, unlike the pad's decay, which was cut from 50000 to 10000.
  EXPECT_EQ(b.mic("OH"), (state::MicValues{20, -0.5, 0}));  // as written, not clamped
  EXPECT_EQ(b.mic("close"), (state::MicValues{0, 0, 1}));
  EXPECT_EQ(b.mic("none"), (state::MicValues{0, 0, 0}));

  State other;
  // Mix names match in any case, so "dry" finds "Dry". The unknown "Jazz" below falls back to the
  // first mix instead of leaving the kit without one.
  other.mix = "dry";
  EXPECT_EQ(base(other, m).mix_name, "Dry");
  other.mix = "Jazz";
  EXPECT_EQ(base(other, m).mix_name, "Rock");
  // Raw wins over the mix name still set in the state: no mix is chosen, the bus is empty, and the
  // kick's pan returns from 1 to 0.
  other.raw = true;
  const Base raw = base(other, m);
  EXPECT_FALSE(raw.mix_name.has_value());
  EXPECT_TRUE(raw.bus.empty());
  EXPECT_EQ(raw.pad(36)[state::PAN], 0.0);
}

// The result is the mix's value plus the user's distance from the default, here -3. At -3 the
// mix's 0 stands; at 5 the sum is 0 + 8, held to the top of the range, 6. user_for goes the other
// way: an effective 0 needs a user value of -3.
TEST(TonnellResolve, KitLevelParametersMoveAroundTheMix) {
  Base b;
  b.bus = {{"level_db", 0.0}};
  ParamMap p = {{"level_db", -3.0}};
  EXPECT_EQ(b.param(p, P_LEVEL_DB), 0.0);
  p["level_db"] = 5.0;
  EXPECT_EQ(b.param(p, P_LEVEL_DB), 6.0);
  EXPECT_EQ(b.user_for(P_LEVEL_DB, 0.0), -3.0);
  EXPECT_EQ(b.param({}, P_GLUE), 0.0);  // neither the map nor the mix: the default
  // In raw mode the mix no longer shifts anything, so 5 stays 5, and user_for just limits 100 to
  // 6.
  b.raw = true;
  EXPECT_EQ(b.param(p, P_LEVEL_DB), 5.0);
  EXPECT_EQ(b.user_for(P_LEVEL_DB, 100.0), 6.0);
}

TEST(TonnellResolve, PadNamesAndNumbers) {
  const kit::Manifest m = manifest_of(R"({"pads": [{"note": 38, "name": "Snare"}, {"note": 42, "name": "hi hat"},
      {"note": 46, "name": "Open Hat"}, {"note": 50, "name": "40"}, {"note": 51, "name": "Ride", "group": "cym"}]})");
  // Numbers go to the pad of that note or a General MIDI relative, as 40 (electric snare) to 38
  // and 59 (second ride) to 51. Among names, case and underscores don't matter and a part is
  // enough; "hat" fits two pads and takes the first, 42. "cym" matches by group.
  const std::pair<const char*, std::optional<uint8_t>> cases[] = {
      {"40", 38}, {"+38", 38}, {"59", 51}, {"-38", std::nullopt}, {"256", std::nullopt}, {"37", std::nullopt},
      {"Hi_Hat", 42}, {"hat", 42}, {"open", 46}, {"cym", 51}, {"  ", std::nullopt}, {"", std::nullopt}, {"Tuba", std::nullopt},
  };
  for (const auto& [name, note] : cases) {
    EXPECT_EQ(pad_note(m, name), note) << name;
  }
  // With no snare to stand in for note 40, the pad actually named "40" still isn't chosen.
  const kit::Manifest none = manifest_of(R"({"pads": [{"note": 50, "name": "40"}]})");
  EXPECT_EQ(pad_note(none, "40"), std::nullopt);  // a number never falls through to names
}

// A kits root of its own for one test: PLENVOR_KITS_DIR points at it, and no packs address is set.
struct Root {
  test::KitFolder folder{"root"};
  Root() {
    ::setenv("PLENVOR_KITS_DIR", folder.path().c_str(), 1);
    ::unsetenv("PLENVOR_PACKS_URL");
  }
  // A destructor's body runs before its members are destroyed, so the variable is cleared while
  // the folder object still exists.
  ~Root() { ::unsetenv("PLENVOR_KITS_DIR"); }
  fs::path kit(const std::string& id, const std::string& category) const {
    const fs::path dir = folder.path() / id;
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the manifest is on disk before
    // the caller looks the kit up. The id is pasted in unescaped and must not contain quotes.
    std::ofstream(dir / "kit.json") << R"({"id": ")" << id << R"(", "name": ")" << id << R"(", "category": ")"
                                    << category << R"(", "pads": []})";
    return dir;
  }
};

TEST(TonnellResolve, StalePathsFindTheInstalledKit) {
  Root root;
  const fs::path oak = root.kit("oak", "acoustic");
  State s;
  s.kit = "/nowhere/oak";
  EXPECT_EQ(resolve_dir(s), oak);  // by the folder's name
  s.kit_id = "oak";
  // No installed folder is called "else", so only the id can lead to the kit now.
  s.kit = "/nowhere/else";
  EXPECT_EQ(resolve_dir(s), oak);  // by the id
  // With the id gone, the path is all that is left. These paths end in an empty name, ".." or ".",
  // which joined to the kits root would give an existing directory that is no kit, so they must be
  // refused.
  s.kit_id.reset();
  for (const char* bad : {"/", "/nowhere/..", "."}) {
    s.kit = bad;
    EXPECT_FALSE(resolve_dir(s).has_value()) << bad;
    EXPECT_FALSE(missing_kit(s).has_value()) << bad;
  }
}

TEST(TonnellResolve, NewInstancesStartWithAnAcousticKit) {
  Root root;
  // "beats" is created first and sorts before "oak", so taking the first kit found would fail; the
  // category has to decide.
  root.kit("beats", "electronic");
  const fs::path oak = root.kit("oak", "acoustic");
  const State s = State::parse(default_state());
  EXPECT_EQ(s.kit, oak.string());
  EXPECT_EQ(s.kit_id, "oak");
  EXPECT_TRUE(s.pads.empty() && s.mics.empty() && s.samples.empty() && !s.mix && !s.raw);
}

TEST(TonnellResolve, WithoutKitsTheStarterIsAskedForAndTheReportSaysWhy) {
  Root root;
  // Compared as text, so key order and the explicit null matter as well as the values.
  EXPECT_EQ(default_state(), R"({"kit":null,"kit_id":"dune-hall","pads":{},"mics":{},"samples":[]})");
  const auto missing = missing_kit(State::parse(default_state()));
  ASSERT_TRUE(missing.has_value());
  EXPECT_TRUE(missing->starter);
  EXPECT_EQ(missing->stage, "failed");
  EXPECT_EQ(missing->error, library::NO_PACKS_ADDRESS);
  EXPECT_EQ(missing->name, "Dune Hall");
  // An id that nobody has requested reports "waiting" rather than "failed", and its display name
  // is built from the id: "never-asked" becomes "Never Asked".
  State other;
  other.kit_id = "never-asked";
  const auto waiting = missing_kit(other);
  ASSERT_TRUE(waiting.has_value());
  EXPECT_EQ(waiting->stage, "waiting");
  EXPECT_EQ(waiting->name, "Never Asked");
  EXPECT_FALSE(waiting->starter);
}

}  // namespace
}  // namespace plenvor::dsp::tonnell
