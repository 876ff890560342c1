// Pack installation: downloads a pack named in the packs index, checks it against the index's
// size and SHA-256, unpacks it into a work folder, checks that it holds a readable kit, and moves
// it into the kits root in place of any earlier copy, reporting each stage in a process-wide
// status table the editor polls.
//
// install_async and ensure_download return at once (the work runs on a thread
// "tonnell-pack-install"); install and install_inner block. Never on the audio thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/value.h"
#include "result/result.h"

namespace plenvor::dsp::tonnell::library {

struct InstallStatus {
  std::string id;
  std::string stage = "downloading";  // "downloading", "verifying", "unpacking", "done" or "failed"
  uint64_t bytes = 0;
  uint64_t total = 0;
  std::optional<std::string> error;
  std::optional<std::string> path;
  std::string name;
  bool missing = false;
  bool operator==(const InstallStatus&) const = default;
};

// The status as an object of its eight keys in key order, null for no error or path.
json::Value status_json(const InstallStatus& status);

void install_async(const std::filesystem::path& root, const std::string& base, const std::string& id);
Result<std::filesystem::path> install(const std::filesystem::path& root, const std::string& base, const std::string& id);
Result<std::filesystem::path> install_inner(const std::filesystem::path& root, const std::string& base,
                                            const std::string& id);

// Installs the kit in the background unless an installed kit answers to `id`; at most once per
// kits root, base address and id in a process. With no packs address set nothing starts and the
// status of `id` says why.
void ensure_download(const std::string& id);

// [main-thread] Waits at most `timeout` while the installation of `id` is under way; true when
// one was and it has now installed the kit.
bool wait_install(const std::string& id, std::chrono::milliseconds timeout);

std::vector<InstallStatus> install_status();
std::optional<InstallStatus> status_of(const std::string& id);

// Whether a pack id may name a folder of the kits root: letters, digits, "-", "_" and ".", not
// beginning with ".".
bool valid_pack_id(const std::string& id);

}  // namespace plenvor::dsp::tonnell::library
