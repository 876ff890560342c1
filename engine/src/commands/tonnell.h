// The drum-kit sampler's commands: load and save kits, edit pads, mics and the user's samples,
// choose a mix and set the kit bus, list the kit library and start a pack installation. Every
// command reads the snapshot's drum-kit state text afresh and writes it back only when it
// succeeds. Replies are objects with their keys in byte order at every level.
//
// The editor's thread or a request worker; never the audio thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "answer/answer.h"
#include "dsp/tonnell/kit/manifest.h"
#include "dsp/tonnell/library/installed.h"
#include "dsp/tonnell/state/state.h"
#include "json/value.h"
#include "model/plugin.h"
#include "result/result.h"

namespace plenvor::commands::tonnell {

namespace kit = dsp::tonnell::kit;
namespace library = dsp::tonnell::library;
namespace state = dsp::tonnell::state;

// The eight "tonnell_" commands, whatever the snapshot's kind; NotMine for every other name.
answer::CommandAnswer plugin_command(std::string_view name, const json::Value& args, model::Plugin& snapshot);

// "tonnell_kit_load".
answer::CommandAnswer load_kit(const json::Value& args, model::Plugin& snapshot);

// The state text that selects the kit of `dir`: no samples and no mix choice; the old state's pad
// and mic overrides and raw flag kept only with `keep_shaping`.
std::optional<std::string> kit_state(std::optional<std::string_view> old, const std::filesystem::path& dir,
                                     const kit::Manifest& m, bool keep_shaping);

// An installed kit as the library view shows it.
json::Value kit_json(const library::KitInfo& k);

// Field name to value (two decimals) for the 39 per-pad values; with `only_changed`, only those
// more than 1e-9 from the field's default.
json::Value pad_values_json(const state::PadValues& values, bool only_changed);

// A number argument: a JSON number or boolean as it is; a text as a number with an optional unit
// after it, relative to `present` when it begins with "+" or "-".
Result<double> value_of(const json::Value& v, std::string_view name, double present);

// The "pad" argument as text: a string as it is, a whole number from 0 as its digits.
std::optional<std::string> pad_arg(const json::Value& args);

// A handled command's reply: the value with its keys in byte order at every level.
answer::CommandAnswer reply(const json::Value& v);

// The items joined by ", ", as messages list names.
std::string joined(const std::vector<std::string>& items);

// x with two decimals (halves away from zero), null when not finite.
json::Value two_decimals(double x);
// Bytes as megabytes with one decimal.
json::Value megabytes(double bytes);

// "tonnell_pad_set", "tonnell_mic_set" and "tonnell_sample_assign"; `track` is echoed.
answer::CommandAnswer edit(std::string_view name, const json::Value& args, model::Plugin& snapshot,
                           const std::string& track);
// "tonnell_mix".
answer::CommandAnswer mix(const json::Value& args, model::Plugin& snapshot, const std::string& track);
// "tonnell_kits"; changes nothing.
answer::CommandAnswer kits(const json::Value& args);

// Whether a file the user offers may go on a pad, from its header alone: a regular file the
// decoder reads, no longer than a kit sample may be.
Status usable_sample(const std::string& path);

}  // namespace plenvor::commands::tonnell
