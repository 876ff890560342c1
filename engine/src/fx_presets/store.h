// User presets in the settings folder: "presets/<kind stem>/<name stem>.json", one file each.
// Every call reads the folders afresh and runs the legacy migration first. Any thread but the
// audio thread. Saves of one process take turns; every save writes a temporary file of its own.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "fx_presets/user_preset.h"
#include "result/result.h"

namespace plenvor::fx_presets {

// settings() / "presets" / file_stem(kind), after the legacy migration. Not created here.
std::filesystem::path dir(std::string_view kind);
// dir(kind) / (file_stem(name) + ".json").
std::filesystem::path path(std::string_view kind, std::string_view name);

// Every valid preset file ("*.json") of one kind's folder, or of every kind folder when no kind is
// given, sorted by type and then by lower-cased name (ties in the order read). Unreadable folders
// and files and invalid presets are left out. Each preset knows the file it came from.
std::vector<UserPreset> list(std::optional<std::string_view> kind = std::nullopt);

// The first preset of list(kind) whose lower-cased name equals the lower-cased, trimmed `name`.
std::optional<UserPreset> find(std::string_view kind, std::string_view name);

// Writes the preset to path(type, name) and answers that path. When that file holds a preset of
// another name with the same file stem ("Bass/Lead" and "Bass:Lead"), or anything that is not a
// readable preset (never overwritten), the first free "<stem> 2.json", "<stem> 3.json", ... is
// written instead, so nothing is lost. A preset of the
// same name in any case is replaced: its file is removed only after the new one is in place, so a failed save
// leaves it as it was. Fails with "the preset needs a name", "could not create <folder>: <why>",
// "could not write <file>: <why>" or the reason a value cannot be written.
Result<std::filesystem::path> save(const UserPreset& preset);

}  // namespace plenvor::fx_presets
