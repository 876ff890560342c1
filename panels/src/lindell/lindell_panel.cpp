/*
 * Runs one frame of the chord instrument's editor. It first brings the derived chord data up to
 * date with the plugin snapshot, then reads the tap, steps the glows and the active slot, and
 * refreshes the suggestions, because each step reads what the one before left in LindellUi. Layout
 * is worked out next as plain rectangles, and the header and the body parts are drawn into them.
 * Edits made in the header go out as "lindell_set" commands or a parameter value, while LindellUi
 * keeps view state and cached results.
 */
#include "lindell/lindell_panel.h"

#include <algorithm>
#include <cctype>

#include "dsp/lindell/mod.h"
#include "dsp/lindell/tap_view.h"
#include "json/value.h"
#include "kit/buttons.h"
#include "kit/choice.h"
#include "kit/dropdown.h"
#include "kit/paint.h"
#include "lindell/library.h"
#include "lindell/lindell_mark.h"
#include "lindell/routines.h"
#include "lindell/suggest.h"
#include "lindell/views.h"
#include "param/controls.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::lindell {
namespace {

namespace engine = plenvor::lindell;
namespace library = plenvor::lindell::library;
using widgets::Align;
using namespace colours;

constexpr std::string_view MODES[] = {"Chords", "Scale lock"};
// The drop-down returns a position in this list, and that position indexes the engine's SCALES, so
// both must keep the same order.
constexpr std::string_view SCALE_LABELS[] = {"Major",      "Minor",      "Harmonic minor",   "Melodic minor",
                                             "Dorian",     "Phrygian",   "Lydian",           "Mixolydian",
                                             "Major pentatonic", "Minor pentatonic", "Blues", "Locrian"};
// Applied once per call, not per second, so the fade's length follows the frame rate: a glow of 1
// drops below 0.01 after 24 frames.
constexpr float GLOW_FADE = 0.82f;

// Steps 6 of the frame: suggestions for the active slot, made again when the set-up or the slot moved.
void update_suggestions(LindellUi& m, const model::Plugin& snapshot) {
  const std::pair<uint64_t, std::optional<size_t>> key{m.derived.hash, m.active};
  if (key == m.sugg_key) return;
  // The key is stored before the early returns below, so a slot that yields no suggestions is also
  // remembered and not tried again every frame.
  m.sugg_key = key;
  m.suggestions.clear();
  if (!m.active || *m.active >= m.derived.slots.size()) return;
  const engine::Setup s = engine::setup(snapshot.params, engine::State::parse(snapshot.state));
  if (*m.active >= s.slots.size()) return;
  for (const auto& sug : plenvor::lindell::suggest::suggest(*s.set, s.key, s.slots[*m.active].chord, 3)) {
    // The engine numbers its suggestions without a gap, but the slots have one: index 6 stays slot
    // 6, while index 7 becomes slot 14. The pads look suggestions up by slot number.
    const size_t slot = sug.index < 7 ? sug.index : sug.index + 7;
    m.suggestions.emplace_back(slot, sug.reason);
  }
}

// The field's name becomes the key in the arguments, so one command serves "set", "scale" and
// "key", with the value sent as text.
void send_set(host::PanelHost& host, std::string_view track, std::string_view field, std::string_view value) {
  json::Value args = json::Value::object();
  args["track"] = std::string(track);
  args[std::string(field)] = std::string(value);
  host.command("lindell_set", args);
}

void header(host::PanelHost& host, ui::Ui& ui, const Body& b, std::string_view track, LindellUi& m) {
  ImDrawList* p = ui.painter;
  const ImRect& r = b.r;
  const float t = b.top, w = r.GetWidth();
  const auto& sets = library::sets();
  std::optional<size_t> index;
  // A position found here is used to index the sets, so the slugs must be in the same order as
  // library::sets(). The index stays empty when the current slug is not in the list.
  const std::vector<std::string>& slugs = set_slugs();
  for (size_t i = 0; i < slugs.size() && !index; ++i)
    if (slugs[i] == m.derived.slug) index = i;

  lindell_mark::paint(p, ImRect(r.Min.x, t + 2, r.Min.x + 26, t + 28));

  const char* const step_tips[] = {"Previous chord set", "Next chord set"};
  for (size_t k = 0; k < 2; ++k) {
    const float x = r.Min.x + (k == 0 ? 32 : 56);
    const ImRect box(x, t + 3, x + 22, t + 27);
    const ui::Response resp = ui::interact(ui, box, ui.make_id("lnd_step", k), ui::CLICK);
    kit::tbtn_at(ui, box, resp, k == 0 ? "\xE2\x80\xB9" : "\xE2\x80\xBA", false, GOLD);
    ui::tooltip(ui, resp, step_tips[k]);
    if (resp.clicked && !sets.empty()) {
      const size_t n = sets.size();
      // Stepping wraps at both ends. Adding n before taking one away keeps the unsigned sum from
      // going below zero: with 10 sets, back from 0 gives 9 and forward from 9 gives 0. With no
      // known position, either button picks the first set.
      const size_t pick = !index ? 0 : k == 0 ? (*index + n - 1) % n : (*index + 1) % n;
      send_set(host, track, "set", sets[pick].name);
    }
  }

  const ImRect name_box = set_button(r, t);
  const ui::Response nr = ui::interact(ui, name_box, ui.make_id("lnd_setname"), ui::CLICK);
  kit::fill(p, name_box, 3, m.browser_open ? rgb(0x58, 0x4C, 0x38) : nr.hovered ? HOVER : FILL);
  kit::stroke_inside(p, name_box, 3, 1, EDGE);
  widgets::text_clipped(ui.cx, p, ImRect(name_box.Min.x + 9, name_box.Min.y, name_box.Max.x - 22, name_box.Max.y),
                        m.derived.name, TEXT, 12.5f);
  const float cx = name_box.Max.x - 11, cy = name_box.GetCenter().y;
  p->AddTriangleFilled(ImVec2(cx - 3.5f, cy - 1.5f), ImVec2(cx + 3.5f, cy - 1.5f), ImVec2(cx, cy + 2.5f),
                       theme::to_im(SOFT));
  ui::tooltip(ui, nr, "Browse chord sets by genre and mood");
  if (nr.clicked) m.browser_open = !m.browser_open;

  const ImRect mode_box(r.Max.x - 150, t + 4, r.Max.x, t + 26);
  const size_t mode = host.model(lnd("mode")) > 0.5 ? 1 : 0;
  if (auto pick = kit::segmented(ui, mode_box, ui.make_id("lnd_mode"), MODES, mode, TEAL)) {
    param::send_values(host, {{lnd("mode"), static_cast<double>(*pick)}}, std::nullopt);
  }
  // The segments take the pointer first, so the hover text follows the pointer over the box itself.
  ui::Response tip = ui::interact(ui, mode_box, ui.make_id("lnd_mode_tip"), ui::HOVER);
  tip.hovered = ImGui::IsMouseHoveringRect(mode_box.Min, mode_box.Max);
  ui::tooltip(ui, tip, "Chords: keys play chords. Scale lock: no chords; every note (a melody) snaps into the key.");

  const ImRect scale_box(r.Max.x - 276, t + 4, r.Max.x - 158, t + 26);
  // What is sent is the engine's own scale name, not the label on screen, so labels can be
  // reworded without changing the command.
  if (auto pick = kit::dropdown(ui, scale_box, ui.make_id("lnd_scale"), SCALE_LABELS, m.derived.scale))
    send_set(host, track, "scale", engine::theory::SCALES[*pick].name);
  const ImRect key_box(r.Max.x - 336, t + 4, r.Max.x - 280, t + 26);
  if (auto pick = kit::dropdown(ui, key_box, ui.make_id("lnd_key"), KEY_NAMES, m.derived.tonic))
    send_set(host, track, "key", KEY_NAMES[*pick]);

  // The space left for genre and facts ends at the key box or, from a width of 820, at the left
  // edge of the "KEY" caption drawn before it.
  float limit = key_box.Min.x;
  if (w >= 820)
    limit = widgets::caps(ui.cx, p, ImVec2(key_box.Min.x - 7, t + 15), {Align::End, Align::Centre}, "KEY", DIM).Min.x;
  const float x0 = name_box.Max.x + 12, x1 = limit - 14;
  // The texts give way in steps: up to 60 points nothing is drawn, up to 300 only the genre, and
  // beyond that the facts follow it.
  if (x1 - x0 > 60) {
    const ImRect genre = widgets::caps(ui.cx, p, ImVec2(x0, t + 15), {Align::Start, Align::Centre},
                                       m.derived.genre_caps, GOLD);
    if (x1 - x0 > 300)
      widgets::text_clipped(ui.cx, p, ImRect(genre.Max.x + 10, t, x1, t + 30),
                            m.derived.facts, SOFT, 11);
  }
}

}  // namespace

ImRect set_button(const ImRect& r, float top) {
  const float w = r.GetWidth();
  const float reserve = w < 820 ? 348 : 496;
  // The width is 17% of the panel held to 140 to 220, then cut to what the controls on the right
  // leave, but never under 70. A panel 1000 wide gives 170; one 500 wide leaves 500 - 348 - 80 -
  // 10 = 62, so the button is 70.
  const float width = std::max(70.0f, std::min(std::clamp(0.17f * w, 140.0f, 220.0f), r.Max.x - reserve - (r.Min.x + 80) - 10));
  return ImRect(r.Min.x + 82, top + 3, r.Min.x + 82 + width, top + 27);
}

Body body_of(const ImRect& rect, bool browser_open) {
  Body b;
  b.r = ImRect(rect.Min.x + 8, rect.Min.y, rect.Max.x - 8, rect.Max.y - 8);
  const ImRect& r = b.r;
  const float w = r.GetWidth();
  b.top = r.Min.y + 8;
  b.header = b.top + 36;
  // The height that chooses between compact and full is what remains under the header, not the
  // whole panel.
  const float top = b.header, h = r.Max.y - top;
  if (browser_open) {
    b.browser = ImRect(r.Min.x, top, r.Max.x, r.Max.y);
    return b;
  }
  if (h < 380) {
    b.compact = true;
    // Below 900 pad_rects stacks the pads in two rows, so the strip gets a taller range. With h =
    // 300, a width of 800 gives 150 and a width of 1000 gives 96.
    const float lo = w < 900 ? 96 : 56, hi = w < 900 ? 150 : 96;
    const float ph = std::clamp(0.5f * h, lo, hi);
    b.pads = ImRect(r.Min.x, top, r.Max.x, top + ph);
    const float y = top + ph + 6;
    if (w <= 900) {
      b.keys = ImRect(r.Min.x, y, r.Max.x, r.Max.y);
    } else {
      const float k = std::clamp(0.3f * w, 260.0f, 380.0f);
      b.keys = ImRect(r.Min.x, y, r.Max.x - k - 6, r.Max.y);
      b.now = ImRect(r.Max.x - k, y, r.Max.x, r.Max.y);
    }
    return b;
  }
  // For h = 600 and w = 1000 the pads are 102 high, the keys row is raised from 144 to 150, and
  // the cards start 268 below the header. The progressions then begin at 428 and get the remaining
  // 172.
  const float ph = std::clamp(0.17f * h, 88.0f, 128.0f);
  b.pads = ImRect(r.Min.x, top, r.Max.x, top + ph);
  const float y = b.pads.Max.y + 8, rh = std::clamp(0.24f * h, 150.0f, 210.0f);
  const float n = std::clamp(0.32f * w, 300.0f, 470.0f);
  b.keys = ImRect(r.Min.x, y, r.Max.x - n - 8, y + rh);
  b.now = ImRect(r.Max.x - n, y, r.Max.x, y + rh);
  const float cy = y + rh + 8, wp = w - 16;
  const float w1 = 0.36f * wp, w2 = 0.34f * wp;
  b.cards[0] = ImRect(r.Min.x, cy, r.Min.x + w1, cy + 152);
  b.cards[1] = ImRect(b.cards[0].Max.x + 8, cy, b.cards[0].Max.x + 8 + w2, cy + 152);
  // The third card takes what the first two leave, so its right edge meets the body's edge
  // whatever the rounding.
  b.cards[2] = ImRect(b.cards[1].Max.x + 8, cy, b.cards[1].Max.x + 8 + (wp - w1 - w2), cy + 152);
  const float py = cy + 152 + 8;
  if (r.Max.y - py > 60) b.progressions = ImRect(r.Min.x, py, r.Max.x, r.Max.y);
  return b;
}

bool step_lights(LindellUi& m, Lights& lights, std::optional<size_t> last_slot) {
  // The tap counts slots from one and uses 0 for none. With neither, the active slot stays as it
  // was, so the last chord remains on show.
  if (last_slot && *last_slot != 0) m.active = *last_slot - 1;
  // A slot held by the pointer counts as lit even if the tap does not report it. This must come
  // before the glow loop, which reads lit.
  if (m.held && *m.held < SLOTS) lights.lit[*m.held] = true;
  bool more = false;
  for (size_t i = 0; i < SLOTS; ++i) {
    m.glow[i] = lights.lit[i] ? 1.0f : m.glow[i] * GLOW_FADE;
    // Only a glow in motion asks for another frame. One resting at 1 or faded to almost nothing
    // does not, though a sounding note does below.
    more |= m.glow[i] > 0.01f && m.glow[i] < 0.99f;
  }
  for (const bool s : lights.sounding) more |= s;
  return more;
}

void lindell_panel(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track,
                   const model::Plugin& snapshot, LindellUi& memory, const dsp::FxTap* tap) {
  derive(memory.derived, snapshot);
  Lights lights;
  std::optional<size_t> last;
  // Without a tap the lights stay dark, but step_lights still runs so that glows already started
  // can fade out.
  if (tap) {
    const plenvor::lindell::proc::TapView v = plenvor::lindell::proc::read_tap(*tap);
    lights.sounding = v.sounding;
    lights.held_keys = v.keys;
    lights.lit = v.slots;
    last = v.last_slot;
  }
  if (step_lights(memory, lights, last)) ui.cx.request_repaint();
  update_suggestions(memory, snapshot);

  const Body b = body_of(rect, memory.browser_open);
  header(host, ui, b, track, memory);
  if (memory.browser_open) {
    lnd_browser(host, ui, b.browser, track, memory);
    return;
  }
  lnd_pads(host, ui, b.pads, track, memory, b.compact);
  lnd_keys(host, ui, b.keys, track, memory, lights.held_keys, b.compact);
  if (b.now.GetWidth() > 0) lnd_now(ui.cx, ui.painter, b.now, memory, lights.sounding, b.compact);
  if (b.compact) return;
  lnd_controls(host, ui, b.cards);
  if (b.progressions.GetWidth() > 0) lnd_progressions(host, ui, b.progressions, track, memory);
}

}  // namespace plenvor::panels::lindell
