/*
 * Converts a capture between its record and its JSON form, and its weights from Base64 to floats.
 * Writing and reading use the same keys; reading checks types but does not build the network, so a
 * record read back may still hold a config or weights that Net::build refuses.
 */
#include "tovrin/nam/capture.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base64/base64.h"
#include "text/case.h"
#include "tovrin/fields.h"

namespace plenvor::tovrin::nam {

using json::Value;

bool Capture::has_cab() const {
  const std::string kind = text::to_lower(gear_type);
  // "cab" may stand anywhere, as in "Amp_Cab", while the other two must be the whole text.
  return kind.find("cab") != std::string::npos || kind == "studio" || kind == "full_rig";
}

std::vector<float> floats_from_bytes(const std::vector<uint8_t>& bytes) {
  std::vector<float> out(bytes.size() / 4);
  for (size_t i = 0; i < out.size(); ++i) {
    // Shifts build the word regardless of the host's byte order: bytes 00 00 80 3F give
    // 0x3F800000, which is 1.0f.
    const uint32_t word = uint32_t{bytes[4 * i]} | uint32_t{bytes[4 * i + 1]} << 8 |
                          uint32_t{bytes[4 * i + 2]} << 16 | uint32_t{bytes[4 * i + 3]} << 24;
    out[i] = std::bit_cast<float>(word);
  }
  return out;
}

std::optional<std::vector<float>> Capture::decoded_weights() const {
  auto bytes = base64::decode_unpadded(weights);
  if (!bytes) return std::nullopt;
  return floats_from_bytes(*bytes);
}

double Capture::play_rate() const {
  // Both ends are in range; NaN fails each comparison and so falls to 48000.
  return sample_rate >= 8000.0 && sample_rate <= 384000.0 ? sample_rate : 48000.0;
}

Value capture_json(const Capture& c) {
  Value o = Value::object();
  o["name"] = c.name;
  o["file"] = c.file;
  o["architecture"] = c.architecture;
  o["config"] = c.config;
  o["weights"] = c.weights;
  o["sample_rate"] = c.sample_rate;
  // An absent key reads back as the empty text, so leaving it out loses nothing.
  auto text_if = [&](const char* key, const std::string& v) {
    if (!v.empty()) o[key] = v;
  };
  text_if("version", c.version);
  text_if("gear_type", c.gear_type);
  text_if("gear", c.gear);
  text_if("tone_type", c.tone_type);
  text_if("modeled_by", c.modeled_by);
  if (c.loudness) o["loudness"] = *c.loudness;
  return o;
}

Result<Capture> capture_from_json(const Value& value) {
  if (!value.is_object()) return fields::wrong_type(value, "struct Capture");
  Capture c;
  Error failed;
  fields::Reader in{value, &failed};
  in.text("name", true, c.name);
  in.text("file", false, c.file);
  in.text("architecture", true, c.architecture);
  // The config is taken as it stands, whatever its type; its keys are looked at when the network
  // is built.
  in.field("config", true, c.config, [](const Value& v, std::string_view) { return Result<Value>(v); });
  in.text("weights", true, c.weights);
  in.number("sample_rate", true, c.sample_rate);
  in.text("version", false, c.version);
  in.text("gear_type", false, c.gear_type);
  in.text("gear", false, c.gear);
  in.text("tone_type", false, c.tone_type);
  in.text("modeled_by", false, c.modeled_by);
  if (const Value* loud = fields::present(value, "loudness")) {
    auto v = fields::number(*loud, "loudness");
    if (!v) return v.error();
    c.loudness = *v;
  }
  // The reader notes a failure in `failed`, so the fields above need no check of their own.
  if (!in.ok()) return failed;
  return c;
}

}  // namespace plenvor::tovrin::nam
