/*
 * Converts a learned amp network between JSON and Learned, then turns a Learned into a playable
 * Model. Reading checks form only: value types and, for the array form, the number of values.
 * Model::unpack is where sizes, ranges and weights are judged, so a Learned that reads without
 * error may still give no Model.
 */
#include "tovrin/neural/learned.h"

#include <cmath>

#include "base64/base64.h"
#include "tovrin/fields.h"
#include "tovrin/nam/capture.h"

namespace plenvor::tovrin::neural {

using json::Value;

Value learned_json(const Learned& l) {
  Value o = Value::object();
  o["arch"] = net::arch_json(l.arch);
  o["in_gain"] = fields::float_list(l.in_gain);
  o["cab_taps"] = l.cab_taps;
  o["weights"] = l.weights;
  // Written only when true; a reader that finds no "solo" leaves the member at its false default,
  // so the value survives the round trip.
  if (l.solo) o["solo"] = true;
  return o;
}

namespace {

// Gives arch_from_json the two-argument form that Reader::field calls; the key is not used.
Result<net::Arch> arch_of(const Value& v, std::string_view) { return net::arch_from_json(v); }
Result<uint64_t> count(const Value& v, std::string_view key) { return fields::whole(v, key, UINT64_MAX); }

Result<Learned> learned_from_array(const Value& v) {
  if (v.size() < 4 || v.size() > 5)
    return Error{"invalid length " + std::to_string(v.size()) + ", expected struct Learned"};
  Learned l;
  auto arch = net::arch_from_json(v[0]);
  if (!arch) return arch.error();
  auto gains = fields::floats(v[1], "in_gain");
  if (!gains) return gains.error();
  auto taps = count(v[2], "cab_taps");
  if (!taps) return taps.error();
  auto weights = fields::text(v[3], "weights");
  if (!weights) return weights.error();
  l.arch = std::move(*arch);
  l.in_gain = std::move(*gains);
  l.cab_taps = *taps;
  l.weights = std::move(*weights);
  if (v.size() == 5) {
    auto solo = fields::flag(v[4], "solo");
    if (!solo) return solo.error();
    l.solo = *solo;
  }
  return l;
}

// Bounds the shape before network_count multiplies its numbers, which keeps that product far from
// 64-bit overflow. A gru skips the kernel and dilation limits because its count uses neither.
bool shape_fits(const net::Arch& a) {
  if (a.width < 1 || a.width > 64 || a.inputs < 1 || a.inputs > 8) return false;
  if (a.kind != net::Kind::tcn) return true;
  if (a.kernel < 1 || a.kernel > 8 || a.dilations.empty() || a.dilations.size() > 16) return false;
  for (uint64_t d : a.dilations)
    if (d < 1 || d > 4096) return false;
  return true;
}

}  // namespace

Result<Learned> learned_from_json(const Value& v) {
  if (v.is_array()) return learned_from_array(v);
  if (!v.is_object()) return fields::wrong_type(v, "struct Learned");
  Learned l;
  Error failed;
  fields::Reader in{v, &failed};
  in.field("arch", true, l.arch, arch_of);
  in.field("in_gain", true, l.in_gain, fields::floats);
  in.field("cab_taps", true, l.cab_taps, count);
  in.text("weights", true, l.weights);
  in.field("solo", false, l.solo, fields::flag);
  if (!in.ok()) return failed;
  return l;
}

std::optional<Model> Model::unpack(const Learned& l) {
  if (!shape_fits(l.arch) || l.in_gain.size() != l.arch.inputs) return std::nullopt;
  // The amp channel passes one value to a solo network and two to a correcting one: a network
  // wanting more would read values nobody supplies.
  if (l.arch.inputs > (l.solo ? 1u : 2u)) return std::nullopt;
  // The lower bound also means the cabinet part is never empty in an unpacked Model.
  if (l.cab_taps < 16 || l.cab_taps > 8192) return std::nullopt;
  // The weights' length is checked before decoding, so a huge text is refused without being held.
  const uint64_t total = l.arch.network_count() + l.cab_taps;
  std::string_view text = l.weights;
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // Unpadded Base64 needs the bit count divided by 6, rounded up. With 17 floats in total, 68
  // bytes are 544 bits, and (544 + 5) / 6 gives 91 characters.
  if (text.size() != (4 * total * 8 + 5) / 6) return std::nullopt;
  if (text.find('=') != std::string_view::npos) return std::nullopt;
  auto bytes = base64::decode_unpadded(text);
  if (!bytes || bytes->size() != 4 * total) return std::nullopt;
  std::vector<float> weights = nam::floats_from_bytes(*bytes);
  for (float w : weights)
    if (!std::isfinite(w)) return std::nullopt;
  return Model{l.arch, l.in_gain, std::move(weights), l.cab_taps, l.solo};
}

// Relies on weights holding at least cab_taps floats, as unpack ensures; on a Model filled by hand
// with fewer, the unsigned subtraction would wrap.
std::span<const float> Model::net() const { return std::span(weights).first(weights.size() - cab_taps); }
std::span<const float> Model::cab() const { return std::span(weights).last(cab_taps); }

}  // namespace plenvor::tovrin::neural
