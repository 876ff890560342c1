/*
 * Turns a rig into JSON text and back. parse_rig goes from text to a JSON value to a Rig, handing
 * the nested report, network and capture to their own readers, and any failure along the way ends
 * as an empty optional. rig_text does the reverse with the same keys. Keys that Rig has no member
 * for do not survive a parse followed by a write.
 */
#include "tovrin/rig_record.h"

#include "json/parse.h"
#include "json/write.h"
#include "tovrin/fields.h"

namespace plenvor::tovrin {
namespace {

using json::Value;

// The deepest a rig's text nests: a capture's config is copied verbatim and may nest a little.
constexpr size_t MAX_DEPTH = 64;

Result<Instrument> instrument_of(const Value& v, std::string_view key) {
  auto word = fields::text(v, key);
  if (!word) return word.error();
  if (auto i = instrument_from_word(*word)) return *i;
  return Error{"unknown variant `" + *word + "`, expected `guitar` or `bass`"};
}

Result<uint32_t> format_of(const Value& v, std::string_view key) {
  auto u = fields::whole(v, key, UINT32_MAX);
  if (!u) return u.error();
  // The cast loses nothing, as the limit passed above already refuses anything over UINT32_MAX.
  return static_cast<uint32_t>(*u);
}

// An optional nested record: absent and null both mean none; anything else must read.
template <class T, class Read>
void nested(fields::Reader& in, std::string_view key, std::optional<T>& into, Read read) {
  // An earlier failure is left in place, so the first error is the one returned.
  if (!in.ok()) return;
  if (const Value* v = fields::present(in.object, key)) {
    auto got = read(*v);
    if (!got) {
      *in.failed = got.error();
      return;
    }
    into = std::move(*got);
  }
}

Result<Rig> rig_from_json(const Value& v) {
  if (!v.is_object()) return fields::wrong_type(v, "struct Rig");
  Rig r;
  Error failed;
  fields::Reader in{v, &failed};
  // Any 32-bit format number is accepted and later written back; none is compared with the default
  // of 1.
  in.field("format", true, r.format, format_of);
  in.text("name", true, r.name);
  in.field("instrument", true, r.instrument, instrument_of);
  in.text("voicing", true, r.voicing);
  in.number("gain_db", true, r.gain_db);
  in.number("tight_hz", true, r.tight_hz);
  in.number("push_db", true, r.push_db);
  in.number("sag", true, r.sag);
  in.number("low_clean", false, r.low_clean);
  in.field("cab_db", true, r.cab_db, fields::floats);
  in.number("level_db", true, r.level_db);
  nested(in, "report", r.report, report_from_json);
  // Wrapped because nested passes its reader the value alone, while fields::text also wants the
  // key.
  nested(in, "target", r.target, [](const Value& t) { return fields::text(t, "target"); });
  in.number("target_rms", false, r.target_rms);
  // Only the form is read here: a rig whose weights cannot be unpacked still parses, and the
  // problem shows in Model::unpack.
  nested(in, "learned", r.learned, neural::learned_from_json);
  nested(in, "nam", r.nam, nam::capture_from_json);
  if (!in.ok()) return failed;
  return r;
}

}  // namespace

std::optional<Rig> parse_rig(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  json::Options options;
  options.max_depth = MAX_DEPTH;
  auto value = json::parse(*text, options);
  if (!value) return std::nullopt;
  json::HeldValue held;
  held.value = std::move(*value);
  auto rig = rig_from_json(held.value);
  // The curve's length is checked here and not in rig_from_json, so a Rig from that function alone
  // may hold a curve of another size.
  if (!rig || rig->cab_db.size() != CURVE_POINTS) return std::nullopt;
  return std::move(*rig);
}

std::string rig_text(const Rig& r) {
  Value o = Value::object();
  o["format"] = r.format;
  o["name"] = r.name;
  o["instrument"] = instrument_word(r.instrument);
  o["voicing"] = r.voicing;
  o["gain_db"] = r.gain_db;
  o["tight_hz"] = r.tight_hz;
  o["push_db"] = r.push_db;
  o["sag"] = r.sag;
  o["low_clean"] = r.low_clean;
  o["cab_db"] = fields::float_list(r.cab_db);
  o["level_db"] = r.level_db;
  // An empty optional writes no key at all, which nested reads back as none.
  if (r.report) o["report"] = report_json(*r.report);
  if (r.target) o["target"] = *r.target;
  o["target_rms"] = r.target_rms;
  if (r.learned) o["learned"] = neural::learned_json(*r.learned);
  if (r.nam) o["nam"] = nam::capture_json(*r.nam);
  json::HeldValue held;
  held.value = std::move(o);
  return json::write_compact(held.value);
}

}  // namespace plenvor::tovrin
