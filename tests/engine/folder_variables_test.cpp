// The environment variables that move the user's folders: an empty value reads as unset, so
// nothing lands in the working folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dsp/chop/source.h"
#include "dsp/sampled/manifest.h"
#include "dsp/tonnell/library/places.h"
#include "fx_presets/settings.h"
#include "fx_presets/store.h"
#include "support/scratch_file.h"

namespace plenvor {
namespace {

namespace fs = std::filesystem;

// Environment variables set for one test and put back afterwards.
struct Env {
  std::string name;
  // Empty means the variable was not set, which differs from set to an empty string: the
  // destructor then removes it again.
  std::optional<std::string> old;
  Env(std::string n, const char* value) : name(std::move(n)) {
    // getenv's pointer may go stale once the environment changes, so the value is copied before
    // set runs.
    if (const char* was = std::getenv(name.c_str())) old = was;
    set(value);
  }
  // Null removes the variable; an empty string sets it to empty.
  void set(const char* value) const {
    if (value) ::setenv(name.c_str(), value, 1);
    else ::unsetenv(name.c_str());
  }
  ~Env() { set(old ? old->c_str() : nullptr); }
};

struct FolderVariable {
  const char* name;
  // Called anew after each change, since the folder depends on the environment at that moment.
  std::function<fs::path()> folder;
};

TEST(FolderVariables, AnEmptyValueReadsAsUnsetForEveryFolder) {
  Env home("HOME", "/home/someone");
  // Cleared so that a value from the machine running the test cannot move the folders away from
  // HOME.
  Env xdg("XDG_CONFIG_HOME", nullptr);
  const std::vector<FolderVariable> variables = {
      {"PLENVOR_SETTINGS_DIR", [] { return fx_presets::settings(); }},
      {"PLENVOR_KITS_DIR", [] { return dsp::tonnell::library::kits_root(); }},
      {"PLENVOR_INSTRUMENTS_DIR", [] { return dsp::sampled::instruments_root(); }},
      {"PLENVOR_CHOPS_DIR", [] { return fs::path(dsp::chop::chops_root()); }},
  };
  for (const auto& v : variables) {
    Env var(v.name, nullptr);
    const fs::path unset = v.folder();
    EXPECT_TRUE(unset.string().starts_with("/home/someone/")) << v.name << ": " << unset;
    var.set("");
    EXPECT_EQ(v.folder(), unset) << v.name;
    var.set("rel/x");  // any other value as it stands
    EXPECT_EQ(v.folder(), fs::path("rel/x")) << v.name;
  }
}

TEST(FolderVariables, APresetSavedWithAnEmptySettingsVariableLandsInTheHomeFolder) {
  const fs::path top = test::scratch_file("folders", "cwd");
  fs::create_directories(top / "work");
  Env home("HOME", (top / "home").c_str());
  Env xdg("XDG_CONFIG_HOME", nullptr);
  Env settings("PLENVOR_SETTINGS_DIR", "");
  const fs::path before = fs::current_path();
  // A relative path would now end up in work, which starts empty and is checked at the end.
  fs::current_path(top / "work");
  fx_presets::UserPreset p;
  p.name = "Lead";
  p.type = "kavra";
  const auto saved = fx_presets::save(p);
  // Back before the first ASSERT, which would leave the test at once on failure and let later
  // tests run in the scratch folder.
  fs::current_path(before);
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(*saved, top / "home/.config/Plenvor/presets/kavra/Lead.json");
  EXPECT_TRUE(fs::is_empty(top / "work"));
  fs::remove_all(top);
}

}  // namespace
}  // namespace plenvor
