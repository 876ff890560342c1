// The drum-kit sampler's commands as the editor runs them: through the engine's dispatcher on a
// snapshot, against a kits folder of the test's own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "answer/answer.h"
#include "json/value.h"
#include "model/plugin.h"
#include "support/kit_folder.h"

namespace plenvor::test {

// PLENVOR_KITS_DIR points at a fresh, empty kits folder while the object lives, and at what it
// named before afterwards.
class KitsRoot {
 public:
  KitsRoot();
  ~KitsRoot();
  KitsRoot(const KitsRoot&) = delete;
  KitsRoot& operator=(const KitsRoot&) = delete;
  const std::filesystem::path& path() const { return folder_.path(); }
  // A path beside the kits folder, outside it.
  std::filesystem::path outside(std::string_view name) const { return folder_.outside(name); }

 private:
  KitFolder folder_;
  std::optional<std::string> old_;
};

// A drum-kit sampler's snapshot with the given state text.
model::Plugin tonnell_snapshot(std::optional<std::string> state = std::nullopt);

answer::CommandAnswer command(std::string_view name, const json::Value& args, model::Plugin& snapshot);
// The reply of a command that ran; null (and a failed test) for a message or a not-mine answer.
json::Value reply_of(const answer::CommandAnswer& a);
// The message of a command that failed; empty (and a failed test) otherwise.
std::string message_of(const answer::CommandAnswer& a);

}  // namespace plenvor::test
