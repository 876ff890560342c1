/*
 * Answers the host's window calls for one plug-in instance and runs the editor's frames. `create`
 * builds the `Gui` with a size and scale but no window; `set_parent` opens the view inside the
 * host's window and starts the clock, and until then `show`, `hide` and `tick` do nothing. Frames
 * come through `on_timer`, or through `on_main_thread` when the clock runs on its own thread, and
 * both end in `tick`. Window events come through `on_fd`. The instance owns the `Gui`, and the
 * callbacks look it up afresh on each call.
 */
#include "gui/gui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "clap/instance.h"
#include "gui/editor/editor.h"
#include "gui/x11/connection.h"
#include "plenvor_ext/editor_controls.h"

namespace plenvor::clap::gui {
namespace {

// A null `api` is refused before `strcmp` can read it. Floating windows are refused too: the
// editor lives only inside a parent window from the host.
bool is_ours(const char* api, bool is_floating) {
  return api && std::strcmp(api, CLAP_WINDOW_API_X11) == 0 && !is_floating;
}

Gui* gui_of(const clap_plugin* plugin) { return Instance::of(plugin).gui.get(); }

// The deleter `create` gives to the instance's pointer. With a plain function as deleter, that
// pointer can be destroyed by code that sees `Gui` only as a declared type.
void delete_gui(Gui* gui) { delete gui; }

// [main-thread]
bool is_api_supported(const clap_plugin*, const char* api, bool is_floating) {
  return is_ours(api, is_floating);
}

// [main-thread]
bool get_preferred_api(const clap_plugin*, const char** api, bool* is_floating) {
  if (!api || !is_floating) return false;
  *api = CLAP_WINDOW_API_X11;
  *is_floating = false;
  return true;
}

// [main-thread]
bool create(const clap_plugin* plugin, const char* api, bool is_floating) {
  if (!is_ours(api, is_floating)) return false;
  Instance& inst = Instance::of(plugin);
  // A second `create` succeeds and keeps the open editor, with its view and clock.
  if (inst.gui) return true;
  return inst.guard("opening the editor", [&] {
    auto gui = std::make_unique<Gui>(inst);
    // The size last set in this process wins over the plug-in's default, so a reopened editor
    // comes back as it was left. Its pixel size follows from this and the scale.
    gui->size = last_size(inst.row.id).value_or(sizes(inst.row.id).initial);
    gui->screen_scale = x11::screen_scale();
    inst.gui = std::unique_ptr<Gui, void (*)(Gui*)>(gui.release(), delete_gui);
  });
}

// [main-thread]
void destroy(const clap_plugin* plugin) {
  Instance& inst = Instance::of(plugin);
  inst.guard("closing the editor", [&] { inst.gui.reset(); });
}

// [main-thread] The window API "x11" counts in pixels: the host's scale turns points into them.
bool set_scale(const clap_plugin* plugin, double scale) {
  Gui* gui = gui_of(plugin);
  // `to_points` divides by the scale, so zero, negative, infinite and NaN values are refused and
  // the old scale stays.
  if (!gui || !std::isfinite(scale) || scale <= 0) return false;
  gui->host_scale = scale;
  // The size in points is unchanged, only its pixels differ: 1280 x 800 points become 1920 x 1200
  // pixels at 1.5. Without a view the scale is just kept, and `set_parent` opens the view with it.
  if (gui->view) gui->view->resize(gui->pixels(), gui->scale());
  return true;
}

// [main-thread]
bool get_size(const clap_plugin* plugin, uint32_t* width, uint32_t* height) {
  const Gui* gui = gui_of(plugin);
  if (!gui || !width || !height) return false;
  const Size px = gui->pixels();
  *width = px.width;
  *height = px.height;
  return true;
}

// [main-thread]
bool can_resize(const clap_plugin*) { return true; }

// [main-thread]
bool get_resize_hints(const clap_plugin*, clap_gui_resize_hints* hints) {
  // Both sides resize freely and no aspect ratio is kept, so the two ratio numbers have no effect.
  if (!hints) return false;
  *hints = {true, true, false, 0, 0};
  return true;
}

// [main-thread] Pixels at the editor's scale (1 without an editor), clamped in points.
bool adjust_size(const clap_plugin* plugin, uint32_t* width, uint32_t* height) {
  if (!width || !height) return false;
  const Gui* gui = gui_of(plugin);
  const double scale = gui ? gui->scale() : 1.0;
  // The limits are in points, so pixels are converted, clamped and converted back. For "chop" at
  // scale 2, 1000 x 3200 pixels are 500 x 1600 points, clamped to 760 x 1500, and give 1520 x 3000
  // pixels. Points are whole, so a size within the limits can shift too: at 1.5, 1000 pixels
  // become 667 points and return as 1001.
  const Size points =
      clamp(Instance::of(plugin).row.id, {to_points(*width, scale), to_points(*height, scale)});
  *width = to_pixels(points.width, scale);
  *height = to_pixels(points.height, scale);
  return true;
}

// [main-thread]
bool set_size(const clap_plugin* plugin, uint32_t width, uint32_t height) {
  Gui* gui = gui_of(plugin);
  if (!gui) return false;
  const std::string_view id = Instance::of(plugin).row.id;
  // Clamped here as well, since a host may set a size it never passed through `adjust_size`. The
  // clamped size is the one remembered for the next `create`.
  gui->size = clamp(id, {to_points(width, gui->scale()), to_points(height, gui->scale())});
  remember_size(id, gui->size);
  if (gui->view) gui->view->resize(gui->pixels(), gui->scale());
  return true;
}

// [main-thread]
bool set_parent(const clap_plugin* plugin, const clap_window* window) {
  Instance& inst = Instance::of(plugin);
  Gui* gui = inst.gui.get();
  if (!window || !gui || !window->api || std::strcmp(window->api, CLAP_WINDOW_API_X11) != 0 || !window->x11)
    return false;
  // The clock goes before the view because it is registered on the view's descriptor and must
  // unregister while that is still valid. If opening the new view then fails, the editor has
  // neither, and `tick` does nothing until a later `set_parent` succeeds.
  gui->clock.reset();
  gui->view.reset();
  auto view = x11::View::open(window->x11, *gui->editor, gui->pixels(), gui->scale());
  if (!view) {
    std::fprintf(stderr, "plenvor: plugin window: %s\n", view.error().message.c_str());
    return false;
  }
  gui->view = std::move(*view);
  // Made last: the clock needs the new view's descriptor, and its frames need a view to draw.
  gui->clock = std::make_unique<FrameClock>(inst.host, gui->view->fd());
  return true;
}

// [main-thread]
bool set_transient(const clap_plugin*, const clap_window*) { return false; }

// [main-thread]
void suggest_title(const clap_plugin*, const char*) {}

// [main-thread]
bool show(const clap_plugin* plugin) {
  Gui* gui = gui_of(plugin);
  if (!gui || !gui->view) return false;
  gui->view->show();
  return true;
}

// [main-thread]
bool hide(const clap_plugin* plugin) {
  Gui* gui = gui_of(plugin);
  if (!gui || !gui->view) return false;
  gui->view->hide();
  return true;
}

// Tells the clock whether the view drew: 30 ticks in a row without a frame slow it from 16 ms to
// 48 ms, and one drawn frame restores the rate.
void tick(Instance& inst) {
  if (!inst.gui || !inst.gui->view) return;
  const bool drew = inst.gui->view->tick();
  if (inst.gui->clock) inst.gui->clock->ticked(drew);
}

// [main-thread]
void on_timer(const clap_plugin* plugin, clap_id id) {
  Instance& inst = Instance::of(plugin);
  // The clock swaps its timer for another when its rate changes, so the id is compared with the
  // current one and a late call for the old timer is ignored.
  if (inst.gui && inst.gui->clock && inst.gui->clock->owns_timer(id))
    inst.guard("editor frame", [&] { tick(inst); });
}

// [main-thread]
void on_fd(const clap_plugin* plugin, int fd, clap_posix_fd_flags) {
  Instance& inst = Instance::of(plugin);
  if (inst.gui && inst.gui->view && inst.gui->view->fd() == fd)
    inst.guard("editor input", [&] {
      // Only events are handled here; the frame itself is left to the next tick. `hurry` brings a
      // resting clock back to 16 ms, so that tick comes soon after input.
      inst.gui->view->drain();
      if (inst.gui->clock) inst.gui->clock->hurry();
    });
}

// [main-thread] Frames on the fallback clock.
void on_main_thread(Instance& inst) {
  // `take_due` clears the flag that keeps the fallback thread from asking again, so each request
  // gives at most one frame. With a host timer the flag is never set and this does nothing.
  if (inst.gui && inst.gui->clock && inst.gui->clock->take_due()) tick(inst);
}

// [main-thread]
bool first_param_control(const clap_plugin* plugin, int32_t* x, int32_t* y, uint32_t* width,
                         uint32_t* height) {
  Gui* gui = gui_of(plugin);
  if (!gui || !x || !y || !width || !height) return false;
  // There may be no such control to report, and then the outputs are left untouched.
  const std::optional<ImRect> r = gui->editor->cx().param_control();
  if (!r) return false;
  // The rectangle is in points and the host wants pixels: a left edge at 10.5 points is 15.75 at
  // scale 1.5, so 16. Width and height are raised to 0 first, as a negative value would turn into
  // a huge unsigned one.
  const double s = gui->scale();
  *x = static_cast<int32_t>(std::lround(r->Min.x * s));
  *y = static_cast<int32_t>(std::lround(r->Min.y * s));
  *width = static_cast<uint32_t>(std::lround(std::max(r->GetWidth(), 0.0f) * s));
  *height = static_cast<uint32_t>(std::lround(std::max(r->GetHeight(), 0.0f) * s));
  return true;
}

// [main-thread]
bool frames_drawn(const clap_plugin* plugin, uint64_t* frames) {
  const Gui* gui = gui_of(plugin);
  if (!gui || !gui->view || !frames) return false;
  *frames = gui->view->frames_drawn();
  return true;
}

// [main-thread]
bool working(const clap_plugin* plugin, bool* working) {
  const Gui* gui = gui_of(plugin);
  if (!gui || !gui->editor || !working) return false;
  *working = gui->editor->working();
  return true;
}

const plenvor_plugin_editor_controls CONTROLS_EXTENSION = {first_param_control, frames_drawn, working};

// [thread-safe]
const void* extension(const clap_plugin* plugin, const char* id) {
  // Checked first, so a plug-in without a panel offers none of the four tables, timer and
  // descriptor support included.
  if (!has_editor(Instance::of(plugin).row.id)) return nullptr;
  if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &GUI_EXTENSION;
  if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &TIMER_EXTENSION;
  if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return &FD_EXTENSION;
  if (std::strcmp(id, PLENVOR_EXT_EDITOR_CONTROLS) == 0) return &CONTROLS_EXTENSION;
  return nullptr;
}

}  // namespace

const clap_plugin_gui GUI_EXTENSION = {
    is_api_supported, get_preferred_api, create,           destroy,     set_scale,
    get_size,         can_resize,        get_resize_hints, adjust_size, set_size,
    set_parent,       set_transient,     suggest_title,    show,        hide};
const clap_plugin_timer_support TIMER_EXTENSION = {on_timer};
const clap_plugin_posix_fd_support FD_EXTENSION = {on_fd};
// `x11::disconnect` is the hook for unloading; it closes the connection that all views share, so
// every editor must be destroyed before it runs.
const EditorHooks EDITOR_HOOKS = {extension, on_main_thread, x11::disconnect};

}  // namespace plenvor::clap::gui
