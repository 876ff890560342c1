// Capture::parse and Capture::about: a capture file's JSON into the record a rig carries.
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base64/base64.h"
#include "json/parse.h"
#include "text/trim.h"
#include "text/utf8.h"
#include "tovrin/nam/capture.h"
#include "tovrin/nam/config_keys.h"
#include "tovrin/nam/net.h"
#include "tovrin/nam/weights_scan.h"

namespace plenvor::tovrin::nam {

namespace {

using json::Value;

// A metadata text: the key's string value trimmed, or empty.
std::string meta_text(const Value& meta, const char* key) {
  // Metadata is optional, so a wrong type anywhere counts as absent instead of failing the
  // capture.
  if (!meta.is_object()) return {};
  const auto it = meta.find(key);
  if (it == meta.end() || !it->is_string()) return {};
  return std::string(text::trim(it->get_ref<const std::string&>()));
}

// The weights as the Base64 of their 32-bit little-endian floats.
std::string weights_text(const std::vector<float>& weights) {
  // The floats' memory is encoded as it lies, while floats_from_bytes puts words together low byte
  // first; on a big-endian host the two would disagree.
  static_assert(std::endian::native == std::endian::little, "weights are stored little-endian");
  return base64::encode_unpadded(
      {reinterpret_cast<const uint8_t*>(weights.data()), weights.size() * sizeof(float)});
}

// The document without the items of its "weights" (scan_weights reads those), which are checked
// as strictly as the rest.
json::Options without_weights() {
  json::Options o;
  o.keep = [](std::span<const json::Step> path) {
    // Drops just the items directly inside the top-level "weights". The array itself has a path of
    // one step and is kept, which parse needs for its is_array check, and a "weights" deeper in
    // the config has a longer path.
    return !(path.size() == 2 && path[0].key == "weights" && path[1].item);
  };
  return o;
}

void read_metadata(const Value& doc, Capture& c, std::string_view path) {
  static const Value NONE;
  const Value& meta = doc.contains("metadata") ? doc["metadata"] : NONE;
  const std::filesystem::path p{std::string(path)};
  const std::string file = p.filename().string(), stem = p.stem().string();
  c.name = meta_text(meta, "name");
  // For "amps/Crunch.nam" the fallback name is "Crunch". A stem that is empty or not valid UTF-8
  // cannot serve as a name, so a fixed text takes its place.
  if (c.name.empty()) c.name = !stem.empty() && text::valid_utf8(stem) ? stem : "NAM capture";
  const std::string make = meta_text(meta, "gear_make"), model = meta_text(meta, "gear_model");
  // The space goes in only between two texts; with one missing, the sum is simply the other.
  c.gear = make.empty() || model.empty() ? make + model : make + " " + model;
  c.file = text::valid_utf8(file) ? file : "";
  c.gear_type = meta_text(meta, "gear_type");
  c.tone_type = meta_text(meta, "tone_type");
  c.modeled_by = meta_text(meta, "modeled_by");
  if (meta.is_object() && meta.contains("loudness")) {
    const Value& l = meta["loudness"];
    // A loudness that is not a finite number is left absent, which is different from a loudness of
    // 0.
    if (l.is_number() && std::isfinite(l.get<double>())) c.loudness = l.get<double>();
  }
}

std::string rate_refusal(double rate) {
  char written[40];
  // %g writes at most six significant digits, so 4000 gives "4000", 1000000 gives "1e+06", and the
  // buffer has room for any double.
  std::snprintf(written, sizeof written, "%g", rate);
  return std::string("this capture's sample_rate (") + written +
         ") is outside the rates Tovrin plays (8000 to 384000 Hz)";
}

}  // namespace

// Parses the document without its weights, reads those straight from the text, fills the record
// and builds the network once as a test. Each step returns its own sentence, and the record is
// handed out only if the build succeeds.
Result<Capture> Capture::parse(std::string_view text, std::string_view path) {
  auto parsed = json::parse(text, without_weights());
  if (!parsed) return Error{"not a NAM capture (the file is not valid JSON: " + parsed.error().message() + ")"};
  json::HeldValue held;
  held.value = std::move(*parsed);
  const Value& doc = held.value;
  if (!doc.is_object() || !doc.contains("architecture") || !doc["architecture"].is_string())
    return Error{"not a NAM capture: no \"architecture\""};
  if (!doc.contains("config")) return Error{"not a NAM capture: no \"config\""};
  if (!doc.contains("weights") || !doc["weights"].is_array()) return Error{"not a NAM capture: no \"weights\""};
  // Scans the same text again, since the parsed document no longer holds the items. This comes
  // after the parse, so the text is known to be valid JSON with a "weights" array.
  const std::optional<std::vector<float>> weights = scan_weights(text);
  if (!weights) return Error{"not a NAM capture: weights are not numbers"};
  Capture c;
  c.architecture = doc["architecture"].get<std::string>();
  c.config = doc["config"];
  read_metadata(doc, c, path);
  if (doc.contains("sample_rate") && doc["sample_rate"].is_number()) {
    // A declared rate the network cannot be played at is a damaged file, not one to guess about.
    const double rate = doc["sample_rate"].get<double>();
    // Written as a negated range so that NaN would be refused too. A missing or non-numeric rate
    // never gets here and keeps the record's default of 48000.
    if (!(rate >= 8000.0 && rate <= 384000.0)) return Error{rate_refusal(rate)};
    c.sample_rate = rate;
  }
  if (doc.contains("version") && doc["version"].is_string()) c.version = doc["version"].get<std::string>();
  // Architecture, config and sample rate must be set by now, because the build reads them. The
  // floats are passed directly, as c.weights is still empty, and the net itself is thrown away.
  if (auto net = Net::build(c, *weights); !net) return net.error();
  // Encoded last, so a refused capture does not cost the Base64 work.
  c.weights = weights_text(*weights);
  return c;
}

// Reads the config defensively, since a record from capture_from_json has not been through a
// build: missing or unusable sizes show as 0 instead of failing.
std::string Capture::about() const {
  auto count = [](const Value& o, const char* key) { return std::to_string(size_key(o, key).value_or(0)); };
  if (architecture == "WaveNet") {
    static const Value NONE = Value::array();
    const Value& layers = config.is_object() && config.contains("layers") && config["layers"].is_array()
                              ? config["layers"]
                              : NONE;
    // The first array's channel count speaks for the whole network, in the label as well as in the
    // number.
    const uint64_t channels = layers.empty() ? 0 : size_key(layers[0], "channels").value_or(0);
    const char* label = channels == 4    ? " (nano)"
                        : channels == 8  ? " (feather)"
                        : channels == 12 ? " (lite)"
                        : channels == 16 ? " (standard)"
                                         : "";
    std::string depths;
    for (const Value& l : layers) {
      const bool listed = l.is_object() && l.contains("dilations") && l["dilations"].is_array();
      // One depth per array, counted by its dilations: lists of 10 and 10 entries give "10 + 10",
      // and an array without a list counts 0.
      depths += (depths.empty() ? "" : " + ") + std::to_string(listed ? l["dilations"].size() : 0);
    }
    return "WaveNet" + std::string(label) + ", " + std::to_string(channels) + " channels, " + depths + " layers";
  }
  if (architecture == "LSTM")
    return "LSTM, " + count(config, "num_layers") + " x " + count(config, "hidden_size") + " hidden";
  if (architecture == "Linear") return "Linear, " + count(config, "receptive_field") + " taps";
  return architecture;
}

}  // namespace plenvor::tovrin::nam
