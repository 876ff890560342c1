/*
 * Turns the stored state text into a State and back, and edits a parameter set one row or one
 * modulation route at a time. Reading is all or nothing: the helpers fill a State as they go and
 * answer false at the first value they cannot read, and the half-filled State is then dropped for
 * a default one. The modulation part treats the set as slots of four consecutive rows from
 * MOD1_SRC (source, destination, amount, via) and looks for a slot by its route before it takes an
 * inactive one. The functions keep nothing between calls; the ParamMap passed in holds all the
 * data.
 */
#include "dsp/ulvo/patch.h"

#include <cmath>

#include "dsp/ulvo/vocabulary.h"
#include "json/parse.h"
#include "json/write.h"

namespace plenvor::dsp::ulvo::patch {
namespace {

using UserList = std::vector<std::optional<recipes::UserTable>>;

// A preset name: a string, or null for none; any other value cannot be read.
bool read_preset(const json::Node& node, std::optional<std::string>& preset) {
  if (node.value().is_null()) return true;
  if (!node.value().is_string()) return false;
  preset = node.value().get<std::string>();
  return true;
}

// The user slots: an array of null or user table objects.
bool read_user(const json::Node& node, UserList& user) {
  if (!node.value().is_array()) return false;
  for (size_t i = 0; i < node.size(); ++i) {
    const json::Node item = node.item(i);
    if (item.value().is_null()) {
      user.emplace_back();
      continue;
    }
    auto table = recipes::read_user_table(item);
    if (!table) return false;
    user.emplace_back(std::move(*table));
  }
  return true;
}

// On false, state may already hold a preset or some user slots, so the caller has to discard it.
bool read_state(const json::Node& root, State& state) {
  if (root.value().is_array()) {
    return root.size() == 2 && read_preset(root.item(0), state.preset) && read_user(root.item(1), state.user);
  }
  if (!root.value().is_object()) return false;
  if (auto preset = root.find("preset"); preset && !read_preset(*preset, state.preset)) return false;
  if (auto user = root.find("user"); user && !read_user(*user, state.user)) return false;
  return true;
}

// Erases the four entries instead of writing zeros. The slot is 0-based: slot 2 covers rows
// MOD1_SRC + 8 to MOD1_SRC + 11.
void clear_slot(ParamMap& params, size_t slot) {
  for (size_t r = 0; r < 4; ++r) params.erase(std::string(ULVO_PARAMS[MOD1_SRC + 4 * slot + r].name));
}

// The first slot whose stored source and destination are these, active or not.
std::optional<size_t> slot_of(const ParamMap& params, double src, double dst) {
  // The lowest slot wins when two hold the same route.
  for (size_t s = 0; s < MOD_SLOTS; ++s)
    if (value(params, MOD1_SRC + 4 * s) == src && value(params, MOD1_SRC + 4 * s + 1) == dst) return s;
  return std::nullopt;
}

// An inactive slot can still hold stored rows, which is why set_mod clears it before writing.
std::optional<size_t> free_slot(const ParamMap& params) {
  std::array<bool, MOD_SLOTS> active{};
  for (const Route& r : mod_rows(params)) active[r.slot] = true;
  for (size_t s = 0; s < MOD_SLOTS; ++s)
    if (!active[s]) return s;
  return std::nullopt;
}

}  // namespace

State State::parse(std::optional<std::string_view> text) {
  if (!text) return {};
  auto document = json::parse_document(*text);
  if (!document) return {};
  State state;
  if (!read_state(document->node(), state)) return {};
  return state;
}

std::optional<std::string> State::encode(const State& state) {
  bool empty = !state.preset;
  for (const auto& slot : state.user) empty = empty && !slot;
  // A user list of only empty slots counts as empty too, so it comes back from parse as a list of
  // length 0.
  if (empty) return std::nullopt;
  json::HeldValue held;
  json::Value& doc = held.value;
  doc = json::Value::object();
  doc["preset"] = state.preset ? json::Value(*state.preset) : json::Value(nullptr);
  json::Value& user = doc["user"] = json::Value::array();
  for (const auto& slot : state.user) user.push_back(slot ? recipes::user_table_json(*slot) : json::Value(nullptr));
  return json::write_compact(doc);
}

std::array<std::optional<recipes::UserTable>, USER_SLOTS> user_tables(std::optional<std::string_view> text) {
  State state = State::parse(text);
  std::array<std::optional<recipes::UserTable>, USER_SLOTS> slots;
  for (size_t i = 0; i < USER_SLOTS && i < state.user.size(); ++i) slots[i] = std::move(state.user[i]);
  return slots;
}

void set(ParamMap& params, size_t row, double value) {
  if (!std::isfinite(value)) return;
  (void)merge(params, ParamMap{{std::string(ULVO_PARAMS[row].name), value}});
}

Result<size_t> set_mod(ParamMap& params, std::string_view from, std::string_view to,
                       std::optional<std::string_view> via, double amount) {
  // Each check that can fail comes before the first write, so an error leaves the set as it was.
  const auto src = enum_value(MOD1_SRC, from);
  if (!src) return src.error();
  const auto dst = enum_value(MOD1_SRC + 1, to);
  if (!dst) return dst.error();
  // The value 0 in either row means nothing is chosen.
  if (*src == 0.0 || *dst == 0.0) return Error{"a modulation needs a source and a destination"};
  if (!std::isfinite(amount)) return Error{"amount must be a number between -1 and 1"};
  std::optional<double> v;
  if (via && !via->empty()) {
    auto read = enum_value(MOD1_SRC + 3, *via);
    if (!read) return read.error();
    v = *read;
  }
  std::optional<size_t> slot = slot_of(params, *src, *dst);
  // Removal needs an existing route; its cleared slot is answered 1-based, so the first slot gives
  // 1.
  if (amount == 0.0) {
    if (!slot) return size_t{0};
    clear_slot(params, *slot);
    return *slot + 1;
  }
  if (!slot) {
    slot = free_slot(params);
    if (!slot) return Error{"all 32 modulation slots are in use; remove one by setting its amount to 0"};
    clear_slot(params, *slot);
  }
  // Slot 2 starts at MOD1_SRC + 8, and an amount of 1.7 is stored there as 1.
  const size_t r = MOD1_SRC + 4 * *slot;
  set(params, r, *src);
  set(params, r + 1, *dst);
  set(params, r + 2, std::clamp(amount, -1.0, 1.0));
  // Without a via, a rewritten route keeps the one it had, while a newly taken slot has none
  // because it was cleared.
  if (v) set(params, r + 3, *v);
  return *slot + 1;
}

}  // namespace plenvor::dsp::ulvo::patch
