/*
 * Layers a pad's values and turns edits and auditions into host commands. The base values come
 * from the view's kit or the table's defaults, the user's overrides go on top, and an edit leaves
 * as one command whose "set" object holds the changed fields.
 */
#include "tonnell/pad_edit.h"

#include <cmath>
#include <string>

namespace plenvor::panels::tonnell {

state::PadValues base_values(const View& v, uint8_t note) {
  return v.base ? v.base->pad(note) : state::pad_defaults();
}

state::PadValues pad_values(const View& v, uint8_t note) {
  return v.plugin_state.pad_over(note, base_values(v, note));
}

// JSON has no notation for NaN or infinity, so such a value goes out as null.
json::Value number(double x) { return std::isfinite(x) ? json::Value(x) : json::Value(nullptr); }

void pad_set(host::PanelHost& host, std::string_view track, uint8_t note, json::Value set,
             std::optional<std::string_view> gesture) {
  json::Value args{{"track", std::string(track)}, {"pad", note}, {"set", std::move(set)}};
  if (gesture) args["gesture"] = std::string(*gesture);
  host.command("tonnell_pad_set", args);
}

// The field is an index into PAD_FIELDS and is not checked here, so it must be in range.
void pad_set_one(host::PanelHost& host, std::string_view track, uint8_t note, size_t field, double value,
                 std::optional<std::string_view> gesture) {
  json::Value set = json::Value::object();
  set[std::string(state::PAD_FIELDS[field].name)] = number(value);
  pad_set(host, track, note, std::move(set), gesture);
}

void audition(host::PanelHost& host, TonnellState& st, std::string_view track, uint8_t note, int velocity,
              std::optional<size_t> hit, double now) {
  // Before the panel has sized the table, or for a note beyond it, the light is skipped but the
  // pad still plays.
  if (note < st.hit_times.size()) st.hit_times[note] = now;
  json::Value args{{"track", std::string(track)}, {"pad", note}, {"velocity", velocity}};
  if (hit) args["hit"] = *hit;
  host.command("tonnell_audition", args);
}

}  // namespace plenvor::panels::tonnell
