// The plug-in table: the 45 plug-ins of the suite as the boundary presents them to hosts, read from
// the registry's rows that offer a plug-in (dsp/registry.cpp), in their order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "dsp/registry.h"
#include "dsp/row_traits.h"

namespace plenvor::clap {

enum Kind : uint8_t { KIND_INSTRUMENT = 0, KIND_AUDIO_EFFECT = 1, KIND_NOTE_EFFECT = 2 };

using dsp::Traits;
namespace traits = dsp::traits;

inline constexpr std::string_view CLAP_ID_PREFIX = "com.plenvor.";

// One row of the table.
struct Def {
  std::string_view id;    // registry id
  std::string_view code;  // four-letter Audio Unit subtype
  std::span<const std::string_view> features;
  std::string_view category;  // VST3 category, sub-categories joined by '|'
  uint8_t kind = KIND_AUDIO_EFFECT;
  const Traits* traits = &traits::NONE;  // what it does beyond the common rules

  std::string clap_id() const;           // "com.plenvor." + id
  const dsp::BuiltinInfo& info() const;  // stops the program when missing
  std::string description() const;       // first sentence of the registry help
  bool sidechain() const;                // takes a second stereo input
  bool sidechain_switch() const;         // the table adds `sc_external`
};

inline constexpr size_t ROW_COUNT = dsp::PLUGIN_ROWS;

// The table, in row order.
std::span<const Def, ROW_COUNT> defs();

// The first sentence of a help text: up to and including the first ". ", trimmed.
std::string first_sentence(std::string_view help);

namespace desc {
// The row whose CLAP id equals the given text.
std::optional<std::pair<uint32_t, const Def*>> find(std::string_view clap_id);
}  // namespace desc

// Stops the program with a message: for broken builds only.
[[noreturn]] void fatal(const char* message);

}  // namespace plenvor::clap
