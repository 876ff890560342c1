// User wavetables: stored harmonic records and their JSON form.
#include <algorithm>
#include <cmath>

#include "base64/base64.h"
#include "dsp/ulvo/partials.h"
#include "dsp/ulvo/recipes.h"
#include "json/parse.h"
#include "json/read.h"

namespace plenvor::dsp::ulvo::recipes {

std::vector<Spectrum> UserTable::spectra() const {
  // The stored counts come unchecked from the JSON, so they are clamped before they size any
  // memory.
  const size_t frame_count = static_cast<size_t>(std::clamp<uint64_t>(frames, 1, MAX_USER_FRAMES));
  const size_t harmonics = static_cast<size_t>(std::clamp<uint64_t>(harm, 1, tables::MAX_HARMONIC));
  const size_t needed = frame_count * harmonics * 4;
  // Data that fails to decode counts as empty and leaves every frame silent.
  const std::vector<uint8_t> bytes = base64::decode(data, needed).value_or(std::vector<uint8_t>{});
  std::vector<Spectrum> out(frame_count, Spectrum(tables::BINS));
  for (size_t f = 0; f < frame_count; ++f) {
    for (size_t h = 1; h <= harmonics; ++h) {
      // Four bytes per harmonic, frame after frame: with 3 harmonics per frame, harmonic 2 of
      // frame 1 starts at 4 (3 + 2 - 1) = 16. Short data leaves the remaining harmonics at zero.
      const size_t at = 4 * (f * harmonics + h - 1);
      if (at + 4 > bytes.size()) break;
      const float a = static_cast<float>(bytes[at] | bytes[at + 1] << 8) / 65535.0f;
      // Both values are little-endian 16-bit. Amplitude divides by 65535 to reach exactly 1, phase
      // by 65536 because a full turn equals zero. A stored phase of 49152 is three quarters of a
      // turn, giving -i, a sine.
      const float phase = static_cast<float>(bytes[at + 2] | bytes[at + 3] << 8) / 65536.0f * partials::TWO_PI;
      out[f][h] = Bin(a * std::cos(phase), a * std::sin(phase));
    }
  }
  return out;
}

namespace {

constexpr std::string_view EXPECTED = "struct UserTable with 5 elements";

// Value i of the record (in the order of KEYS) into the table, or why it does not fit.
json::Result<bool> take(UserTable& t, size_t i, const json::Node& v) {
  // These positions are tied to KEYS, so reordering that list means changing this function too.
  if (i == 2 || i == 3) {
    auto n = json::integer_of<uint64_t>(v);
    if (!n) return n.error();
    (i == 2 ? t.frames : t.harm) = *n;
    return true;
  }
  auto s = json::string_of(v);
  if (!s) return s.error();
  (i == 0 ? t.name : i == 1 ? t.about : t.data) = std::string(*s);
  return true;
}

constexpr std::array<std::string_view, 5> KEYS = {"name", "about", "frames", "harm", "data"};

}  // namespace

json::Result<UserTable> read_user_table(const json::Node& node) {
  const json::Value& v = node.value();
  UserTable t;
  // The array form carries the values by position, in the order of KEYS.
  if (v.is_array()) {
    if (node.size() != KEYS.size()) return json::invalid_length(node, EXPECTED);
    for (size_t i = 0; i < KEYS.size(); ++i)
      if (auto taken = take(t, i, node.item(i)); !taken) return taken.error();
    return t;
  }
  if (!v.is_object()) return json::type_error(node, "struct UserTable");
  if (const json::Duplicate* twice = node.duplicate()) return json::duplicate_field(*twice);
  // Members in the order written, so that the first fault in the text is the one reported.
  std::array<bool, 5> seen{};
  for (size_t m = 0; m < node.size(); ++m) {
    const auto key = std::find(KEYS.begin(), KEYS.end(), node.key(m));
    // Unknown members are skipped without an error.
    if (key == KEYS.end()) continue;
    const auto i = static_cast<size_t>(key - KEYS.begin());
    if (auto taken = take(t, i, node.item(m)); !taken) return taken.error();
    seen[i] = true;
  }
  // Checked last, so a bad value is reported ahead of a missing member.
  for (size_t i = 0; i < KEYS.size(); ++i)
    if (!seen[i]) return json::missing_field(node, KEYS[i]);
  return t;
}

json::Result<UserTable> read_user_table(std::string_view text) {
  auto document = json::parse_document(text);
  if (!document) return document.error();
  // The strings are copied into the table, so it outlives the parsed document.
  return read_user_table(document->node());
}

// Writes the object form that read_user_table accepts, with the counts as stored, not clamped.
json::Value user_table_json(const UserTable& table) {
  json::Value v = json::Value::object();
  v["name"] = table.name;
  v["about"] = table.about;
  v["frames"] = table.frames;
  v["harm"] = table.harm;
  v["data"] = table.data;
  return v;
}

}  // namespace plenvor::dsp::ulvo::recipes
