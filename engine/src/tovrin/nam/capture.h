// An outside amp capture as a rig carries it: the network description verbatim, the weights as
// one Base64 text, and the capture's descriptive metadata.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "result/result.h"

namespace plenvor::tovrin::nam {

struct Capture {
  std::string name;
  std::string file;
  std::string architecture;
  json::Value config;
  std::string weights;  // little-endian 32-bit floats, Base64 without padding
  double sample_rate = 48000.0;
  std::string version;
  std::string gear_type;
  std::string gear;
  std::string tone_type;
  std::string modeled_by;
  std::optional<double> loudness;

  bool operator==(const Capture&) const = default;

  // A capture file's whole text read into a record, checked by building its network once; `path`
  // is the file's path as the user gave it (only its name is used). Fails with a sentence for the
  // user. Any thread but the audio thread.
  static Result<Capture> parse(std::string_view text, std::string_view path);
  // One line naming the network: "WaveNet (standard), 16 channels, 10 + 10 layers",
  // "LSTM, 1 x 24 hidden", "Linear, 32 taps", or the architecture text itself.
  std::string about() const;

  // Whether the captured gear already includes a speaker cabinet.
  bool has_cab() const;
  // The weights as floats (1 to 3 bytes left over are ignored), or none for a text that is not
  // strict unpadded Base64.
  std::optional<std::vector<float>> decoded_weights() const;
  // The capture's rate as played: a stored rate outside 8000..384000 Hz, or not a number, plays
  // at 48000 Hz, so that a saved state cannot ask for a huge filter or an endless warm-up.
  double play_rate() const;
};

// The stored form inside a rig: keys in declaration order, empty texts and an absent loudness
// left out (the file name always written).
json::Value capture_json(const Capture& capture);
Result<Capture> capture_from_json(const json::Value& value);

// Little-endian 32-bit floats from bytes, four at a time; a partial group at the end is ignored.
std::vector<float> floats_from_bytes(const std::vector<uint8_t>& bytes);

}  // namespace plenvor::tovrin::nam
