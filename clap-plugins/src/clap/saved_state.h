// The saved plug-in state: one compact JSON text carrying every parameter value of an instance
// and its per-plug-in state text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dsp/params.h"
#include "engine/version.h"
#include "result/result.h"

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
  // The record of a saved text, or why it is refused. With `wanted`, "params" keeps only the
  // names it accepts: the others, like keys the record does not know, are checked and dropped,
  // so that reading costs a small multiple of the text's size however the text is made.
  static Result<Saved> decode(std::string_view bytes,
                              const std::function<bool(std::string_view)>& wanted = {});
};

}  // namespace plenvor::clap
