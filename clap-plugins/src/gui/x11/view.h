// The editor's window on X11: a child window of the host's window with an OpenGL 3.3 context
// through EGL, on a display connection of its own. It turns X events into the GUI's input
// (pointer, wheel, keys, text through the input method, file drops), draws the editor's frames
// while it is visible and not empty and they are due, shows them only when their picture
// changed, takes the keyboard focus only while the GUI wants keys (a text field being edited, a
// panel that reads keys, an open menu),
// and shows the cursor the GUI asks for. [main-thread] throughout.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/editor/editor.h"
#include "gui/sizes.h"
#include "result/result.h"

namespace plenvor::clap::gui::x11 {

class View {
 public:
  // A window of `pixels` inside the X window `parent`, drawing `editor` at `scale` pixels per
  // point; or why there is none.
  static Result<std::unique_ptr<View>> open(unsigned long parent, Editor& editor, Size pixels, double scale);
  // Detaches the editor's renderer, then frees the context, the surface and the window.
  ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // The display connection's file descriptor: readable when X events are waiting.
  int fd() const;
  unsigned long window() const;
  void show();
  void hide();
  void resize(Size pixels, double scale);
  // Takes every waiting X event.
  void drain();
  // One tick of the clock: events taken, then a frame drawn unless the window is hidden or empty
  // or the editor has nothing new (see Editor::due), and shown when its picture changed. Answers
  // whether a frame was drawn.
  bool tick();
  // How many frames were drawn (frames are skipped while hidden or empty, and while not due).
  uint64_t frames_drawn() const { return frames_; }
  // How many of them changed the picture and were swapped onto the window.
  uint64_t frames_shown() const { return shown_frames_; }

 private:
  struct Platform;
  View(Editor& editor, Size pixels, double scale);
  void handle(void* event);
  void on_client_message(void* event);
  void on_selection(void* event);
  void update_focus();
  void update_cursor();
  bool viewable() const;
  // An XDND message to the drag's source: l[0] is our window, l[3] stays 0.
  void send_dnd(unsigned long source, unsigned long type, long l1, long l2, long l4);
  void send_dnd_status(unsigned long source, bool accept);
  void send_dnd_finished(unsigned long source, bool accepted);

  Editor& editor_;
  std::unique_ptr<Platform> p_;
  Size pixels_;
  double scale_;
  bool shown_ = true;
  bool focused_ = false;
  panels::ui::Modifiers mods_;
  int last_cursor_ = -1;
  uint64_t frames_ = 0;
  uint64_t shown_frames_ = 0;
};

// Pixels per point for a display without a scale from the host: Xft.dpi when set, else the
// screen's size; 96 dpi is 1, rounded to quarters, at least 1.
double screen_scale();

}  // namespace plenvor::clap::gui::x11
