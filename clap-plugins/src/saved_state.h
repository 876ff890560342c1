// The saved plug-in state: one compact JSON text carrying every parameter value of an instance
// and its per-plug-in state text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "dsp/params.h"
#include "version.h"

namespace plenvor::clap {

inline constexpr std::string_view SAVED_FORMAT = "plenvor-plugin";
inline constexpr uint32_t SAVED_VERSION = 1;
inline constexpr std::string_view ENGINE_VERSION = plenvor::VERSION;

struct Saved {
  std::string format;
  uint32_t version = 0;
  std::string plugin;  // the CLAP id
  std::string engine;
  dsp::ParamMap params;  // byte order of the names
  std::optional<std::string> state;

  static Saved make(std::string_view clap_id, dsp::ParamMap params, std::optional<std::string> state);

  // Keys in record order, no white space; infinite and NaN values as null.
  std::string encode() const;
  // The record of a saved text, or why it is refused.
  static std::variant<Saved, std::string> decode(std::string_view bytes);
};

}  // namespace plenvor::clap
