// The slicer's commands: "chop_overview" summarises a recording for the panel's waveform; "chop" cuts a recording (a new file, or the stored one again) into
// slices and writes the range it cut as a 24-bit WAV under the recordings folder; "chop_slice"
// edits, selects or removes slices; `audition_note` tells the panel host which note to play for
// how long. They run on the editor's thread or a request thread, never on the audio thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "answer/answer.h"
#include "json/value.h"
#include "model/plugin.h"
#include "result/result.h"

namespace plenvor::commands::chop {

// The most a cut takes from a file, in seconds from its start.
inline constexpr double MAX_RANGE_SECONDS = 120.0;
// The level the loudest sample of a written recording gets.
inline constexpr float WRITTEN_PEAK = 0.89f;

// Columns of the waveform overview the panel asks for.
inline constexpr uint64_t OVERVIEW_COLUMNS = 1200;

// "chop", "chop_slice" and "chop_overview" for a snapshot of kind "chop"; NotMine for anything else.
// "chop_overview" {"source": path, "columns": n} reads the recording (from the source cache) and
// answers {"source", "seconds", "min": [...], "max": [...]} with one entry per column; it leaves the
// snapshot alone. It decodes, so the panel runs it as a request, off its own thread.
answer::CommandAnswer plugin_command(std::string_view name, const json::Value& args, model::Plugin& snapshot);

// The note to play and for how long, for {"note": n} (the selected slice) or {"slice": i} (its pad).
std::optional<std::pair<uint8_t, double>> audition_note(const model::Plugin& plugin, const json::Value& args);

// None for no channel, the channel for one, (first + second) / 2 over the shorter length for more.
std::vector<float> mono_of(std::span<const std::vector<float>> channels);
// A file's name without folder and extension, every character that is neither a letter nor a
// digit nor "-" made "_", leading and trailing "_" removed.
std::string file_name_part(std::string_view stem);
// Writes the channels as a 24-bit WAV named "<name>_<new id>.wav" in the recordings folder,
// scaled so that the loudest sample is WRITTEN_PEAK, and loads it into the source cache.
// Answers the written path.
Result<std::string> write_source(std::string_view name, std::span<const std::vector<float>> channels, double rate);

}  // namespace plenvor::commands::chop
