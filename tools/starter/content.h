// The three pieces of starter content, each written into the folder it is given.
#pragma once

#include <filesystem>

#include "result/result.h"

namespace plenvor::starter {

// The drum kit's folder name, and the kit's display name.
inline constexpr const char* KIT_FOLDER = "plenvor-starter-kit";
inline constexpr const char* INSTRUMENT_FOLDER = "plenvor-starter-keys";
inline constexpr const char* RECORDING_FILE = "plenvor-starter-phrase.wav";

// A drum kit rendered from the synthesized drum kit's voices: twelve pads on their General MIDI
// notes, three velocity layers, two round robins, a close and a room mic, as 24-bit FLAC, and
// its kit.json.
Status write_kit(const std::filesystem::path& dir);

// A multi-sampled instrument rendered from the basic synth: nine zones a tritone apart, two
// velocity layers, sustain loops over whole periods, as 24-bit FLAC, and its instrument.json.
Status write_instrument(const std::filesystem::path& dir);

// A short phrase for the slicer: eight sung-like notes with gaps, over a light beat, 24-bit WAV.
Status write_recording(const std::filesystem::path& file);

}  // namespace plenvor::starter
