// User kits: a kit folder of the user's own under the kits root's "user" folder, made from what a
// drum-kit state plays (the kit with the user's samples, overrides and mic mix), its samples
// stored as 24-bit FLAC at 48 kHz. It loads, lists and plays like any installed kit.
//
// Main thread or a command worker; never the audio thread (decoding, file I/O).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "dsp/tonnell/state/state.h"
#include "result/result.h"

namespace plenvor::dsp::tonnell::library {

inline constexpr double USER_KIT_RATE = 48000.0;
// Samples of lead-in kept before the first value above ONSET_LEVEL.
inline constexpr size_t LEAD_IN = 48;
inline constexpr float ONSET_LEVEL = 0.003f;
// The longest slug a user kit's folder, or a part of a sample file name, is given: names of any
// length still fit the file system's limit on one name.
inline constexpr size_t MAX_SLUG = 64;
inline constexpr size_t MAX_NAME_PART = 40;

// The slug a kit is saved under: `slugify` cut to MAX_SLUG characters, no "-" at its end.
std::string user_slug(std::string_view name);

// Builds the kit in a work folder of its own, "user/.saving-<slug>-<random>", and moves it into
// place whole as "user/<slug>", or "user/<slug>-2", "-3" ... when that folder holds anything but
// the kit of this very name (letter case aside), which the new one replaces in one step. A save
// never replaces a kit of another name; a failed one leaves no work folder. Work folders left by a
// save that could not clean up are removed after an hour. Answers the new kit folder; the kit's
// id is its folder's name.
Result<std::filesystem::path> save_user_kit(const std::filesystem::path& root, const state::State& s,
                                            std::string_view name, const std::optional<std::string>& category);

}  // namespace plenvor::dsp::tonnell::library
