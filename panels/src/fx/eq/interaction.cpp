/*
 * Turns mouse, wheel and modifier input over the graph into selection changes and band values to
 * send. Each frame eq_interact hit-tests the pointer, then starts, updates and ends a drag in that
 * order, and after that handles clicks, the wheel, the cursor and the popup. What must outlive a
 * frame (the drag, the wheel's gesture, the menu's spot) is kept in FxUi, while EqFrame holds this
 * frame's findings. A new selection goes to FxUi, so f.selected keeps its value from the start of
 * the frame. Drag values collect in EqDrag::pending and leave in batches under one gesture tag.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "dsp/eq/eq_params.h"
#include "fx/eq/frame.h"
#include "kit/fmt.h"
#include "param/controls.h"
#include "ui/input.h"
#include "ui/response.h"
#include "widgets/drag.h"

namespace plenvor::panels::fx {

namespace {

constexpr double SEND_EVERY = 0.033;  // seconds between a drag's batches of values
constexpr double WHEEL_GAP = 0.5;     // seconds after which wheel steps start a new gesture

double distance(ImVec2 a, ImVec2 b) { return std::hypot(static_cast<double>(a.x - b.x), static_cast<double>(a.y - b.y)); }

// Whether p is on the selected band's dynamic-range mark (and not on its main handle).
bool on_dyn_handle(const EqFrame& f, ImVec2 p) {
  if (!f.selected) return false;
  const size_t b = *f.selected;
  const BandCfg& c = f.bands[b];
  // A dynamic range within 0.05 dB of zero counts as off and has no mark to grab; the negated
  // comparison also turns NaN away.
  if (!c.on || !c.type.has_gain() || !(std::fabs(c.dyn_range) > 0.05)) return false;
  // With a small range the two 9-point circles overlap, and there the main handle wins, so the
  // band itself can still be moved.
  return distance(p, f.dyn_handle(b)) <= 9 && distance(p, f.handles[b]) > 9;
}

// Sets the value to send for a parameter, replacing one not sent yet.
void put(EqDrag& d, dsp::ParamRef param, double v) {
  // A batch thus holds at most one value per parameter, the latest, however many pointer moves
  // fall between two sends.
  for (dsp::RefValue& p : d.pending)
    if (p.param == param) {
      p.value = v;
      return;
    }
  d.pending.push_back({param, v});
}

void send_pending(const Fx& fx, EqDrag& d) {
  if (d.pending.empty()) return;
  fx.fx_send(std::move(d.pending), widgets::gesture_name(d.tag));
  // A moved-from vector has no promised content, so it is emptied explicitly before put() searches
  // it again.
  d.pending.clear();
}

void start_drag(EqFrame& f, ImVec2 press) {
  FxUi& s = f.fx.state;
  EqDrag d;
  // The mark is tested first because nearest_handle reaches further, to almost 12 points: a press
  // 5 points from the mark and 10 from the main handle must grab the mark.
  if (on_dyn_handle(f, press)) {
    d.band = *f.selected;
    d.kind = DragKind::DynRange;
    d.handle = f.dyn_handle(d.band);
  } else if (const auto b = nearest_handle(f.bands, f.handles, f.selected, press)) {
    d.band = *b;
    d.kind = DragKind::BandPoint;
    d.handle = f.handles[d.band];
  } else {
    return;
  }
  s.selected = d.band;
  d.tag = widgets::next_gesture();
  // The band as it was at the press. Updates work from this copy and the press position, so
  // rounding does not add up from one update to the next.
  d.start = f.bands[d.band];
  d.press = press;
  d.sent_at = 0;
  s.drag = std::move(d);
}

void update_drag(EqFrame& f, ImVec2 pointer, const ImGuiIO& io) {
  EqDrag& d = *f.fx.state.drag;
  const EqAxes& a = f.axes;
  const ImRect& g = a.graph;
  // Shift scales the whole offset since the press, not just the latest step: 40 points of travel
  // move the handle by 10.
  const float factor = io.KeyShift ? 0.25f : 1.0f;
  const float dx = factor * (pointer.x - d.press.x), dy = factor * (pointer.y - d.press.y);
  // A press that has not moved yet changes nothing: a click on a handle must not re-send its values
  // rounded anew.
  if (dx == 0 && dy == 0 && !d.moved) return;
  d.moved = true;
  const ImVec2 moved(d.handle.x + dx, d.handle.y + dy);
  const size_t b = d.band;
  if (d.kind == DragKind::DynRange) {
    if (f.scale > 0.01) {
      const float y = std::clamp(moved.y, g.Min.y, g.Max.y);
      // Inverts the mark's position, which shows (gain + range) * scale. With half 100 and a range
      // of 12, a mark 50 points above the 0 dB line is 6 dB; at a scale of 0.5 that is 12 dB, and
      // a band gain of 4 leaves a dynamic range of 8.
      const double db = static_cast<double>(a.y0 - y) / a.half * a.range;
      const double range = eq_round(std::clamp(db / f.scale - d.start.gain, -30.0, 30.0), 0.1);
      put(d, eq_ref(b, dsp::eq::FIELD_DYN_RANGE), range);
    }
  } else if (io.KeyCtrl) {
    // Exponential, so equal travel multiplies Q by an equal factor: 100 points up takes a Q of 1
    // to about 3.32. Sideways movement is ignored while Ctrl is held.
    const double q = eq_round(std::clamp(d.start.q * std::exp(-0.012 * dy), 0.05, 40.0), 0.01);
    put(d, eq_ref(b, dsp::eq::FIELD_Q), q);
  } else {
    const float x = std::clamp(moved.x, g.Min.x, g.Max.x);
    put(d, eq_ref(b, dsp::eq::FIELD_FREQ), ladder_freq(a.freq_at(x)));
    // At a scale of 0.01 or less gain_at answers 0, and sending that would wipe the band's gain,
    // so only the frequency follows the pointer.
    if (d.start.type.has_gain() && f.scale > 0.01) {
      const float y = std::clamp(moved.y, g.Min.y, g.Max.y);
      const double gain = eq_round(std::clamp(a.gain_at(y, f.scale), -30.0, 30.0), 0.1);
      put(d, eq_ref(b, dsp::eq::FIELD_GAIN), gain);
    }
    // Latched: letting go of Alt does not stop the listening, end_drag does. The solo parameter
    // counts bands from 1, with 0 for none, so band index 2 sends 3.
    if (io.KeyAlt && !d.listen) {
      d.listen = true;
      put(d, EQ_SOLO, static_cast<double>(b + 1));
    }
  }
  // Values that come too early stay pending and are overwritten by newer ones; end_drag sends
  // whatever is left.
  if (!d.pending.empty() && f.fx.now - d.sent_at >= SEND_EVERY) {
    d.sent_at = f.fx.now;
    send_pending(f.fx, d);
  }
  f.ui.cx.request_repaint();
}

void end_drag(EqFrame& f) {
  EqDrag& d = *f.fx.state.drag;
  // Goes through put() so that a solo request still waiting is replaced by the 0 rather than sent
  // beside it.
  if (d.listen) put(d, EQ_SOLO, 0.0);
  send_pending(f.fx, d);
  f.fx.state.drag.reset();
}

// On a handle it resets the gain to 0 dB, sending nothing if it is there already; on empty graph
// it adds a band whose type follows from the frequency.
void double_click(EqFrame& f, ImVec2 pointer) {
  if (const auto b = nearest_handle(f.bands, f.handles, f.selected, pointer)) {
    const BandCfg& c = f.bands[*b];
    if (c.type.has_gain() && std::fabs(c.gain) > 1e-9) {
      const FieldValue reset[] = {{dsp::eq::FIELD_GAIN, 0.0}};
      eq_set(f.fx, *b, reset);
    }
    return;
  }
  const EqAxes& a = f.axes;
  const double freq = a.freq_at(pointer.x);
  double gain = a.gain_at(pointer.y, f.scale);
  // Snaps to 0 dB near the centre line: with a display range of 12, gains under 0.48 dB become 0.
  if (std::fabs(gain) < 0.04 * a.range) gain = 0;
  eq_add_band(f.fx, f.target, f.snapshot.id, type_at(freq), freq, gain);
}

void wheel(EqFrame& f, float scroll) {
  FxUi& s = f.fx.state;
  const std::optional<size_t> target = f.hovered ? f.hovered : f.selected;
  if (!target) return;
  // Steps at most half a second apart share one tag and so form a single gesture; a longer pause
  // begins another.
  if (f.fx.now - s.wheel_at > WHEEL_GAP) s.wheel_tag = widgets::next_gesture();
  s.wheel_at = f.fx.now;
  const double q = f.bands[*target].q;
  const double next = wheel_q(q, scroll);
  if (std::fabs(next - q) > 1e-9) {
    const FieldValue fields[] = {{dsp::eq::FIELD_Q, next}};
    eq_set(f.fx, *target, fields, widgets::gesture_name(s.wheel_tag));
  }
}

}  // namespace

void eq_interact(EqFrame& f) {
  FxUi& s = f.fx.state;
  ui::Ui& ui = f.ui;
  const ImGuiIO& io = ImGui::GetIO();
  const ui::Response r = ui::interact(ui, f.axes.graph, ui.make_id("eq_graph", f.snapshot.id), ui::CLICK_AND_DRAG);
  const bool known = ImGui::IsMousePosValid(&io.MousePos);
  const ImVec2 pointer = io.MousePos;

  // 1. Hover.
  if (r.hovered && known) {
    f.hover_dyn = on_dyn_handle(f, pointer);
    // Only the selected band has a mark, so hovering the mark means hovering that band.
    f.hovered = f.hover_dyn ? f.selected : nearest_handle(f.bands, f.handles, f.selected, pointer);
  }
  // 2. The Delete key acts only shortly after the graph was in use.
  if (r.hovered || s.drag) s.stamp = f.fx.now;

  // 3. Drag start, on the primary button's press.
  const bool twice = ui::double_clicked(ui, r);
  if (r.drag_started) {
    // The position of the press, not the current pointer, decides which handle is grabbed, and
    // movement made since then counts towards the drag.
    const ImVec2 press = io.MouseClickedPos[0];
    if (ImGui::IsMousePosValid(&press)) start_drag(f, press);
  }
  // 4. Drag update.
  if (s.drag && r.dragged && known) update_drag(f, pointer, io);
  // 5. Drag end.
  if (s.drag && (r.drag_stopped || (!r.drag_started && !r.dragged))) end_drag(f);

  // 6. Clicks.
  if (r.clicked) {
    if (twice && known) {
      double_click(f, pointer);
    } else if (!twice && known) {
      s.selected = known ? nearest_handle(f.bands, f.handles, f.selected, pointer) : std::nullopt;
    }
  }
  const ImGuiID popup = ui::combine(r.id, "menu");
  if (r.hovered && known && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) {
    // Stored at the click because the menu stays open over later frames while the pointer moves
    // away. A click on empty graph leaves the selection as it is.
    s.menu_band = nearest_handle(f.bands, f.handles, f.selected, pointer);
    s.menu_freq = f.axes.freq_at(pointer.x);
    s.menu_gain = f.axes.gain_at(pointer.y, f.scale);
    if (s.menu_band) s.selected = s.menu_band;
    ImGui::OpenPopupEx(popup, ImGuiPopupFlags_None);
  }

  // 7. Wheel: Q of the hovered band, else of the selected one.
  const float scroll = ui::scroll_points(io);
  if (scroll != 0 && r.hovered && known) wheel(f, scroll);

  // 8. Cursor.
  if (s.drag)
    ui.cx.set_cursor(ui::Cursor::Grabbing);
  else if (f.hovered)
    ui.cx.set_cursor(f.hover_dyn ? ui::Cursor::ResizeVertical : ui::Cursor::Grab);

  // 9. The context menu.
  ImGui::SetNextWindowSizeConstraints(ImVec2(150, 0), ImVec2(FLT_MAX, FLT_MAX));
  if (ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove)) {
    eq_menu(f);
    ImGui::EndPopup();
  }
}

}  // namespace plenvor::panels::fx
