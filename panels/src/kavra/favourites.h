// The favourite presets of the synthesizer panel: one name per line in "kavra-favourites.txt" beside
// the user preset folders, shared by every instance. Read once per editor, written on every change.
// GUI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavra/state.h"
#include "result/result.h"

namespace plenvor::panels::kavra {

// `<settings folder>/presets/kavra-favourites.txt`.
std::filesystem::path favourites_path();

// The names of a favourites text: its lines without a trailing carriage return, blank lines left out.
std::vector<std::string> parse_favourites(std::string_view text);

// Writes the names joined by line feeds (none after the last) through a temporary file renamed
// over the target, so a write cut short leaves the old file whole. `before_rename` runs between
// the two steps (for tests).
Status write_favourites(const std::filesystem::path& file, std::span<const std::string> names,
                        const std::function<void()>& before_rename = {});

// The list in the state, read from the file the first time (an unreadable file reads as empty).
std::vector<std::string>& sf_favs(KavraUi& state);
// Writes the list when it was read; failures are ignored.
void sf_save_favs(const KavraUi& state);

}  // namespace plenvor::panels::kavra
