// One open editor window's content: the GUI context, the panel of the plug-in with its state,
// the input the view gathered and the services the panels' host offers. `frame` runs one GUI
// pass (panel, then footer) and renders it on the view's OpenGL context. Frames run only while
// something they show may change (`due`): an untouched editor whose panel shows nothing live
// runs no GUI at all. [main-thread] throughout.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clap/instance.h"
#include "dsp/tap.h"
#include "dsp/tap_watch.h"
#include "fx/fx_panel.h"
#include "fx/panel_table.h"
#include "gui/editor/services.h"
#include "harness/gl_renderer.h"
#include "keela/band_display.h"
#include "theme/colour.h"
#include "ui/context.h"

namespace plenvor::clap::gui {

// The four colours of a panel family: clear and footer fill, footer separator, status, link. An
// effect-panel row names its own (panels::fx::PanelRow::frame).
using PanelColours = panels::fx::FrameColours;
inline constexpr PanelColours KEELA_COLOURS{
    panels::theme::rgb(0x07, 0x0A, 0x12), panels::theme::rgb(0x1A, 0x22, 0x33),
    panels::theme::rgb(0x8C, 0x97, 0xAB), panels::theme::rgb(0xE6, 0xEA, 0xF2)};
inline constexpr panels::theme::Rgba STATUS_ERROR = panels::theme::rgb(0xE0, 0x6A, 0x5E);
inline constexpr float FOOTER_HEIGHT = 22;
inline constexpr double STATUS_SECONDS = 6;
// Frames go on this long after the last change, so that what eases towards a new value (smoothed
// meters, animations that do not ask for frames themselves) gets there.
inline constexpr double SETTLE_SECONDS = 1;
// The share of a core that frames only live content calls for (meters, traces and what settles
// after them) may take: they come no sooner than the last frame's cost allows. Input, the host's
// changes and what settles after them are shown at full rate.
inline constexpr double LIVE_SHARE = 0.12;

// The effect panels' state: what they keep between frames and the project they read, rebuilt
// only when the host's tempo or the sample rate changes.
struct FxPanelState {
  panels::fx::FxView view;
  panels::fx::FxUi ui;
  std::shared_ptr<const model::Project> project;
  double project_tempo = 0, project_rate = 0;
};

// Whether a plug-in id has an editor: the effect panels' ids, the vocoder, the drum-kit sampler and
// the chord instrument.
bool has_editor(std::string_view id);

// The panel family that draws a plug-in: the effect panels, the drum-kit sampler's, the chord
// instrument's, else the vocoder's.
enum class PanelKind : uint8_t { Fx, Keela };
PanelKind panel_kind(std::string_view id);
const PanelColours& colours_of(std::string_view id);

class Editor {
 public:
  explicit Editor(Instance& instance);
  // Closing: open gestures end (with a flush request), pending edits are applied, audition notes
  // stop and requests are dropped. Detach the renderer first.
  ~Editor();
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // Renders from now on on the OpenGL context that `make_current` makes current.
  void attach(std::function<void()> make_current);
  // Frees the renderer's objects; the context must still exist.
  void detach();
  bool attached() const { return renderer_ != nullptr; }

  // Whether a frame is due: input came, the window asked (`wake`), the GUI asked for another
  // frame, the host's values moved, the services have work going on, or the last such change is
  // under SETTLE_SECONDS old; or, at the live rate (LIVE_SHARE), what the panel read in the tap
  // moved under SETTLE_SECONDS ago. Cheap enough for every tick of the clock.
  bool due();
  // The CPU time the last frame took on the editor's thread, drawing and showing it.
  void frame_took(double cpu_seconds);
  // Something outside the GUI's input happened to the window: the next frame is due.
  void wake() { woken_ = true; }
  // The next frame that changes the picture copies it whole to the window (whose buffer did not
  // keep the last one).
  void show_whole();
  // The window lost its pixels (exposed, shown again): the next frame is due and shown whole. Only
  // the pixels are asked for again, nothing changed: what settles after a change is not restarted.
  void redraw_all() {
    exposed_ = true;
    show_whole();
  }

  // One frame of width x height points at `scale` pixels per point into the bound framebuffer;
  // answers whether its picture changed there (false without a renderer), so that only then the
  // window needs showing it.
  bool frame(float width, float height, float scale);
  // Files dropped on the window; panels see them for half a second.
  void drop_files(std::vector<std::string> paths);
  // Seconds since the editor was made.
  double now() const;

  panels::ui::Context& cx() { return cx_; }
  // Whether work the editor started is still going: a file dialog, a request running or queued, a
  // reply the panel has not yet taken, files being opened or dropped.
  bool working() const;
  EditorServices services;
  std::vector<std::string> hovered;  // files dragged over the window
  bool wants_keyboard = false;       // the last frame's GUI wanted key input
  bool takes_delete = false;         // the panel removes its selection with Delete or Backspace
  panels::ui::Cursor cursor = panels::ui::Cursor::Default;

 private:
  void draw_panel(class PlugHost& host, const ImRect& area, double now);
  // The effect panels' pass over the snapshot.
  void draw_fx(class PlugHost& host, const ImRect& content, model::Plugin& snapshot, double now);
  void draw_footer(const ImRect& area, double now);
  void request_flush() const;
  // Work in progress that frames must serve: gestures, status line, replies, dialog, drop,
  // audition note-offs, edits not yet sent.
  bool busy() const;

  Instance& instance_;
  panels::ui::Context cx_;
  std::unique_ptr<panels::harness::GlRenderer> renderer_;
  PanelKind kind_;
  const PanelColours& colours_;
  FxPanelState panel_;
  panels::keela::KeelaMemory keela_;
  // The open editor's hold on the tap it shows, moved to a new core's tap when one comes: the
  // processor keeps its meters and traces only while someone reads them.
  dsp::TapReader reader_;
  dsp::TapWatch watch_;  // what the last frame's panel read in the tap
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  double last_frame_ = 0;
  bool woken_ = true;           // the first frame is due
  bool exposed_ = false;        // the window asked for its pixels again
  uint64_t inputs_seen_ = 0;    // `frame_inputs` at the last tick
  double last_change_ = 0;  // of something asked for (input, the host, the GUI)
  bool change_drawn_ = false;  // a frame was drawn since that change
  double last_live_ = -SETTLE_SECONDS;  // of the last move in what the panel read in the tap
  double frame_cost_ = 0;  // CPU seconds
};

}  // namespace plenvor::clap::gui
