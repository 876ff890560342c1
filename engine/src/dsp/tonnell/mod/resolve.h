// Kit resolution: from a drum-kit state to the kit folder it plays (or the kit it waits for), the
// starting state of a new instance, the kit's effective per-pad, per-mic and kit-level values
// before the user's overrides (`Base`), pad names to notes, and the load request for a state.
//
// Main thread and editor workers; `Base`'s accessors also on the audio thread (no lock, no
// allocation).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "dsp/params.h"
#include "dsp/tonnell/kit/cache.h"
#include "dsp/tonnell/kit/manifest.h"
#include "dsp/tonnell/state/state.h"

namespace plenvor::dsp::tonnell {

// A kit's effective values before the user's own overrides; built whole, never changed.
struct Base {
  std::optional<std::string> mix_name;
  std::map<uint8_t, state::PadValues> pads;
  std::map<std::string, state::MicValues> mics;
  std::map<std::string, double, std::less<>> bus;
  bool raw = false;

  // The pad's values, or the field table's defaults.
  state::PadValues pad(uint8_t note) const;
  // The mic's level, pan and mute, or all 0.
  state::MicValues mic(const std::string& name) const;
  // The effective value of kit-level parameter k (< 16): the user's value moved by the mix's
  // calibration, unless raw mode is on or the mix sets none.
  double param(const ParamMap& params, size_t k) const;
  // The same from the user's value of parameter k.
  double effective(size_t k, double user) const;
  // The parameter value that makes kit-level parameter k come out as x.
  double user_for(size_t k, double x) const;
};

// What the panel shows for a kit the state names that is not installed.
struct Missing {
  std::string id;
  std::string name;
  std::string stage;  // "waiting", "unavailable" or the installation's stage
  std::optional<std::string> error;
  uint64_t bytes = 0;
  uint64_t total = 0;
  bool starter = false;
};

// The id of the starter pack a new instance waits for when no kit is installed.
inline constexpr const char* STARTER_KIT = "dune-hall";

std::optional<std::filesystem::path> resolve_dir(const state::State& s);
std::optional<Missing> missing_kit(const state::State& s);
// The installation's present state of the pack `id`, as `missing_kit` reports it (no disk access).
Missing missing_now(const std::string& id);
// The encoded state of a new instance; may start the starter pack's download.
std::string default_state();
const kit::MixDef* selected_mix(const state::State& s, const kit::Manifest& m);
Base base(const state::State& s, const kit::Manifest& m);
std::optional<uint8_t> pad_note(const kit::Manifest& m, std::string_view name);
std::optional<kit::LoadSpec> spec_for(const state::State& s, double rate);

// The identifier a state names its kit by: its kit_id, else the plain last component of its kit
// path (valid UTF-8, not a root, "." or "..").
std::optional<std::string> kit_identifier(const state::State& s);

// The related General MIDI note a drum note falls back to (35 plays 36 ...), or none.
std::optional<uint8_t> gm_fallback(uint8_t note);

}  // namespace plenvor::dsp::tonnell
