/*
 * Gets recordings cut through the host and keeps to one cut request at a time. Files from the
 * dialog, a drop or the waiting place go through cut_file(), while the menu cuts the loaded
 * recording again; both end in start_cut(). view.cutting ties them together: its presence, not its
 * text, means a cut is running, and take_answers() clears it and starts the waiting file, so that
 * has to be called every frame.
 */
#include "chop/cutting.h"


#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "chop/palette.h"
#include "kit/dropdown.h"
#include "kit/paint.h"
#include "text/utf8.h"
#include "theme/colour.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::chop {
namespace {

using theme::rgb;
using widgets::Align;

using namespace palette;

constexpr const char* PICK_TITLE = "A vocal (or any audio) to cut into a Chop";

bool ends_with_type(const std::string& path, std::string_view type) {
  // The extra character is the dot, so a bare "wav" is refused. Testing the dot's exact place also
  // keeps "aif" from matching "x.aiff".
  if (path.size() < type.size() + 1) return false;
  const size_t at = path.size() - type.size() - 1;
  if (path[at] != '.') return false;
  // Only the path is lowered, so the types must be given in lower case. The cast is needed because
  // tolower() is undefined for negative values, which bytes of UTF-8 names can be.
  for (size_t i = 0; i < type.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(path[at + 1 + i])) != type[i]) return false;
  return true;
}

// A JSON number that is a whole number from 0.
std::optional<uint64_t> whole(const json::Value& v) {
  // Unsigned goes first, so a number too large for int64_t is not forced through it.
  if (v.is_number_unsigned()) return v.get<uint64_t>();
  if (v.is_number_integer()) return v.get<int64_t>() >= 0 ? std::optional<uint64_t>(v.get<int64_t>()) : std::nullopt;
  if (!v.is_number_float()) return std::nullopt;
  const double d = v.get<double>();
  // The limit lies just under 2^64, which keeps the cast defined, and NaN fails the first test.
  // 16.0 gives 16, 16.5 gives none.
  return d >= 0 && d < 1.8e19 && d == std::floor(d) ? std::optional<uint64_t>(static_cast<uint64_t>(d)) : std::nullopt;
}

// Callers must have checked that no cut is running, since this sends at once.
void start_cut(host::PanelHost& host, ChopView& view, const json::Value& args, std::string text) {
  view.cutting = std::move(text);
  host.request(CUT_KEY, "chop", args);
}

}  // namespace

// These are positions in CUT_CHOICES and must follow any change of its order. Any other text, the
// empty one included, shows the first entry.
size_t shown_cut_choice(std::string_view how) { return how == "grid" ? 2 : how == "transients" ? 1 : 0; }

std::string cutting_text(const std::string& path) {
  // A path that ends in a separator has an empty filename, so it gives an empty text.
  const std::filesystem::path name = std::filesystem::path(path).filename();
  if (name.empty() || name == "." || name == "..") return {};
  return text::lossy_utf8(name.string());
}

void cut_file(host::PanelHost& host, ChopView& view, const std::string& path, std::string_view how) {
  const std::string method = how.empty() ? "notes" : std::string(how);
  // Only the newest file is kept: if B and then C arrive while A is being cut, C replaces B and is
  // cut once A answers. The text shown changes to the waiting file at once.
  if (view.cutting) {
    view.waiting = CutAsk{path, method};
    view.cutting = cutting_text(path);
    return;
  }
  json::Value args = json::Value::object();
  args["source"] = path;
  args["how"] = method;
  start_cut(host, view, args, cutting_text(path));
}

std::optional<std::string> first_audio(std::span<const std::string> paths) {
  // The order of the paths decides, not that of the types: "a.txt", "b.mp3", "c.wav" gives
  // "b.mp3".
  for (const std::string& path : paths)
    for (const std::string_view type : AUDIO_TYPES)
      if (ends_with_type(path, type)) return path;
  return std::nullopt;
}

void take_answers(host::PanelHost& host, ChopView& view, const dsp::chop::State& state) {
  // Taken before the cut's answer on purpose of order: if both come in one frame, the picked file
  // is first put in waiting, and the code below then clears the finished cut and starts it.
  if (auto picked = host.reply(PICK_KEY); picked && picked->ok() && picked->value().is_string())
    cut_file(host, view, picked->value().get<std::string>(), state.how);
  auto cut = host.reply(CUT_KEY);
  if (!cut) return;
  // Cleared for a failed cut too, or the button and menu would stay blocked.
  view.cutting.reset();
  if (!cut->ok()) {
    host.status(cut->error().message, true);
  } else if (const json::Value& v = cut->value(); v.is_object()) {
    const auto cuts = v.find("cuts");
    const auto from = v.find("from");
    const auto count = cuts == v.end() ? std::nullopt : whole(*cuts);
    if (count && from != v.end() && from->is_string())
      host.status("Cut " + from->get<std::string>() + " into " + std::to_string(*count) + " pieces", false);
  }
  // view.cutting is already clear here, so cut_file() sends the request instead of putting the
  // file back in waiting.
  if (view.waiting) {
    const CutAsk next = std::move(*view.waiting);
    view.waiting.reset();
    cut_file(host, view, next.path, next.how);
  }
}

void open_button(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view slot, const ChopView& view,
                 bool has_cuts) {
  const ui::Response r = ui::interact(ui, rect, ui.make_id("chop_open", slot), ui::CLICK);
  ImDrawList* p = ui.painter;
  kit::fill(p, rect, 4, r.hovered ? HOVER_FILL : BOX);
  kit::stroke_inside(p, rect, 4, 1, r.hovered ? ACCENT : OUTLINE);
  const char* caption = view.cutting ? "Cutting…" : has_cuts ? "Chop another file…" : "Open audio file…";
  widgets::text(ui.cx, p, rect.GetCenter(), {Align::Centre, Align::Centre}, caption, 11.5f, r.hovered ? BRIGHT : MID);
  // While a cut runs a click does nothing, though a dropped file is still accepted and waits.
  if (r.clicked && !view.cutting) {
    static const std::vector<std::string> TYPES(AUDIO_TYPES.begin(), AUDIO_TYPES.end());
    host.pick_file(PICK_KEY, PICK_TITLE, "Audio", TYPES);
  }
}

void cut_menu(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view slot, ChopView& view,
              const dsp::chop::State& state, bool wide) {
  std::array<std::string_view, CUT_CHOICES.size()> labels;
  for (size_t i = 0; i < labels.size(); ++i) labels[i] = wide ? CUT_CHOICES[i].wide : CUT_CHOICES[i].narrow;
  const auto pick = kit::dropdown(ui, rect, ui.make_id("chop_how", slot), labels, shown_cut_choice(state.how));
  // With nothing cut there is nothing to cut again: a new file is opened or dropped instead.
  if (!pick || state.slices.empty() || view.cutting) return;
  // The labels were built one per entry of CUT_CHOICES, so the picked index fits this table.
  const CutChoice& c = CUT_CHOICES[*pick];
  json::Value args = json::Value::object();
  args["how"] = c.how;
  args["grid"] = c.grid;
  // Asks for at least 16 pieces: a recording in 5 cuts asks for 16, one in 24 asks for 24.
  args["slices"] = std::max<uint64_t>(state.slices.size(), 16);
  start_cut(host, view, args, "re-cut");
}

void take_drop(host::PanelHost& host, const ImRect& panel, ChopView& view, const dsp::chop::State& state) {
  const auto dropped = host.pending_drop();
  if (!dropped) return;
  if (ImGui::IsMousePosValid()) {
    const ImVec2 at = ImGui::GetIO().MousePos;
    const bool inside = at.x >= panel.Min.x && at.x <= panel.Max.x && at.y >= panel.Min.y && at.y <= panel.Max.y;
    if (!inside) return;  // left for another panel
  }
  // Taken before the files are looked at, so a drop without audio is used up as well and its
  // message is not sent again each frame.
  host.take_drop();
  if (const auto path = first_audio(*dropped))
    cut_file(host, view, *path, state.how);
  else
    host.status(NOT_AUDIO, true);
}

}  // namespace plenvor::panels::chop
