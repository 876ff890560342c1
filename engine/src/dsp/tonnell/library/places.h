// Where the kit library lives: the kits root on disk and the packs service's base address.
#pragma once

#include <filesystem>
#include <string>

namespace plenvor::dsp::tonnell::library {

// $PLENVOR_KITS_DIR as given when not empty, else ~/Music/Plenvor/Kits (the temporary folder in place of
// ~/Music when no home folder is known).
std::filesystem::path kits_root();

// $PLENVOR_PACKS_URL ending in "/" (an empty value gives "/"). No address is built in: unset, or
// not UTF-8, gives an empty text, and nothing is downloaded.
std::string packs_url();

// What the library answers where it would need the packs address and none is set.
inline constexpr const char* NO_PACKS_ADDRESS = "could not fetch the pack list: no packs address is set";

}  // namespace plenvor::dsp::tonnell::library
