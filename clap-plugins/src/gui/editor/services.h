// What an open editor keeps between frames for its panels' host: open gestures, the status
// line, replies by key, the snapshot on which commands run, the file dialog, dropped files,
// audition note-offs and the channel on which request workers report.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gui/editor/commands.h"
#include "host/file_dialog.h"
#include "host/panel_host.h"
#include "model/plugin.h"

namespace plenvor::clap::gui {

// The report of a finished request: its result, the snapshot before and after the command, and
// the instance's state revision that `before` was taken at.
struct Done {
  std::string key;
  panels::host::Reply result;
  model::Plugin before;
  model::Plugin after;
  uint64_t revision = 0;
};

// Unbounded, any number of senders, one receiver (the editor). Once closed, sends are dropped.
class DoneChannel {
 public:
  // [any thread] False when the editor has gone.
  bool send(Done done);
  // [main-thread]
  std::vector<Done> take();
  void close();

 private:
  std::mutex mutex_;
  std::vector<Done> items_;
  bool closed_ = false;
};

struct StatusLine {
  std::string text;
  bool error = false;
  double at = 0;  // frame time it was set
};

struct DroppedFiles {
  std::vector<std::string> paths;
  double at = 0;
};

struct NoteOff {
  uint8_t note = 0;
  double at = 0;  // frame time it is due
};

struct QueuedRequest {
  std::string key;
  std::string name;
  json::Value args;
};

struct DialogAsked {
  std::string key;
  panels::host::DialogAsk ask;
};

struct RunningDialog {
  std::string key;
  std::unique_ptr<panels::host::FileDialog> dialog;
};

struct EditorServices {
  explicit EditorServices(Commands commands = engine_commands()) : commands(std::move(commands)) {}

  Commands commands;
  std::vector<uint32_t> open;  // parameter positions with an open gesture
  bool edited = false;         // a change the host has not yet been told of (it is, once no gesture is open)
  std::string command_gesture;  // the gesture tag of the last command, when it had one
  std::optional<StatusLine> status;
  std::map<std::string, panels::host::Reply, std::less<>> replies;
  std::optional<model::Plugin> snapshot;
  uint64_t snapshot_revision = 0;
  std::optional<DialogAsked> pending_dialog;  // waits for the frame to show it
  std::optional<RunningDialog> dialog;        // on screen
  std::optional<DroppedFiles> drop;
  std::vector<NoteOff> note_offs;
  std::shared_ptr<DoneChannel> done;
  // Requests run one at a time, each from the state its predecessor left, so a later reply cannot
  // undo an earlier one's change; these wait for the one running.
  std::deque<QueuedRequest> queued;
  bool request_running = false;
};

}  // namespace plenvor::clap::gui
