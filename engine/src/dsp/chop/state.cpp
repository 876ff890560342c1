/*
 * Turns the slicer's state into JSON text and back. Reading parses the whole document and then
 * fills the record key by key through `json::read_record`, giving up on a fault; `State::parse`
 * replaces a fault by the default record, while `State::read` hands it on. Writing leaves out
 * slice settings that are at their defaults, so texts already written depend on the defaults in
 * `Slice` staying the same.
 */
#include "dsp/chop/state.h"

#include <array>
#include <cmath>
#include <limits>

#include "json/parse.h"
#include "json/record.h"
#include "json/write.h"

namespace plenvor::dsp::chop {
namespace {

using json::Fault;
using json::put;
using json::Shape;

// Narrows a number to float, refusing NaN and anything beyond the float range: 1e39 is a valid
// double but becomes an error here, not infinity.
json::Result<float> float_of(const json::Node& v) {
  auto x = json::number_of(v);
  if (!x) return x.error();
  if (!(std::fabs(*x) <= std::numeric_limits<float>::max())) return json::value_error(v, "a 32-bit float");
  return static_cast<float>(*x);
}

// The callback below switches on a key's position in this array, so reordering or inserting a key
// means renumbering the cases.
constexpr std::array<std::string_view, 7> SLICE_KEYS = {"s", "e", "pitch", "gain_db", "tune", "rev", "name"};
constexpr Shape SLICE_SHAPE{"struct Slice", "struct Slice with 7 elements", SLICE_KEYS, 2};

Fault read_slice(Slice& slice, const json::Node& node) {
  return json::read_record(node, SLICE_SHAPE, [&](size_t i, const json::Node& v) -> Fault {
    switch (i) {
      case 0: return put(slice.s, json::number_of(v));
      case 1: return put(slice.e, json::number_of(v));
      case 2:
        if (v.value().is_null()) {
          slice.pitch.reset();
          return std::nullopt;
        }
        return put(slice.pitch, float_of(v));
      case 3: return put(slice.gain_db, float_of(v));
      case 4: return put(slice.tune, float_of(v));
      case 5: return put(slice.rev, json::bool_of(v));
      default: return put(slice.name, json::text_of(v));
    }
  });
}

Fault read_slices(std::vector<Slice>& slices, const json::Node& v) {
  if (!v.value().is_array()) return json::type_error(v, "a sequence");
  slices.clear();
  slices.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    Slice slice;
    // One bad slice fails the whole list; the slices read before it are lost, since `State::read`
    // then returns just the fault.
    if (Fault f = read_slice(slice, v.item(i))) return f;
    slices.push_back(std::move(slice));
  }
  return std::nullopt;
}

constexpr std::array<std::string_view, 4> STATE_KEYS = {"source", "from", "how", "slices"};
constexpr Shape STATE_SHAPE{"struct State", "struct State with 4 elements", STATE_KEYS, 0};

Fault read_state(State& state, const json::Node& node) {
  return json::read_record(node, STATE_SHAPE, [&](size_t i, const json::Node& v) -> Fault {
    switch (i) {
      case 0:
        if (v.value().is_null()) {
          state.source.reset();
          return std::nullopt;
        }
        return put(state.source, json::text_of(v));
      case 1: return put(state.from, json::text_of(v));
      case 2: return put(state.how, json::text_of(v));
      default: return read_slices(state.slices, v);
    }
  });
}

// JSON has no NaN or infinity, so such a value is written as null; for a pitch, null reads back as
// none.
json::Value number(double x) { return std::isfinite(x) ? json::Value(x) : json::Value(nullptr); }
json::Value number(float x) { return std::isfinite(x) ? json::Value(json::from_float32(x)) : json::Value(nullptr); }

json::Value slice_value(const Slice& slice) {
  json::Value v = json::Value::object();
  v["s"] = number(slice.s);
  v["e"] = number(slice.e);
  if (slice.pitch) v["pitch"] = number(*slice.pitch);
  // Compared exactly with the default in `Slice`: a cut made by `Slice::of(0.5, 1.25)` is written
  // with `s` and `e` alone.
  if (slice.gain_db != 0.0f) v["gain_db"] = number(slice.gain_db);
  if (slice.tune != 0.0f) v["tune"] = number(slice.tune);
  if (slice.rev) v["rev"] = true;
  if (!slice.name.empty()) v["name"] = slice.name;
  return v;
}

}  // namespace

std::optional<std::string> State::encode(const State& state) {
  try {
    json::Value v = json::Value::object();
    v["source"] = state.source ? json::Value(*state.source) : json::Value(nullptr);
    v["from"] = state.from;
    v["how"] = state.how;
    json::Value slices = json::Value::array();
    for (const Slice& slice : state.slices) slices.push_back(slice_value(slice));
    v["slices"] = std::move(slices);
    return json::write_compact(v);
  } catch (...) {
    // Text that is not UTF-8, or memory running out.
    return std::nullopt;
  }
}

json::Result<State> State::read(std::string_view text) {
  json::Options options;
  // When a key appears twice, the later value counts and the text is still accepted.
  options.duplicates = json::Duplicates::keep_last;
  auto doc = json::parse_document(text, options);
  if (!doc) return doc.error();
  State state;
  if (Fault f = read_state(state, doc->node())) return *f;
  return state;
}

State State::parse(std::optional<std::string_view> text) {
  if (!text) return {};
  auto state = read(*text);
  return state ? std::move(*state) : State{};
}

}  // namespace plenvor::dsp::chop
