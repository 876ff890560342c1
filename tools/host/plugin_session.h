// One plug-in instance driven the way a DAW drives it: the host record the plug-in talks to,
// the lifecycle calls, and a real audio thread of its own for processing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "clap_abi/clap_abi.h"
#include "host/bundle.h"
#include "result/result.h"

namespace plenvor::host {

class EventLoop;

// What the host offers the plug-in, and what the plug-in asked of it.
class Host {
 public:
  Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  const clap_host* record() const { return &record_; }

  // Counts of the plug-in's requests.
  std::atomic<uint32_t> callbacks_requested{0};
  std::atomic<uint32_t> restarts_requested{0};
  std::atomic<uint32_t> processes_requested{0};
  std::atomic<uint32_t> latency_changes{0};
  std::atomic<uint32_t> dirty_marks{0};      // calls of the state extension's mark_dirty
  std::atomic<uint32_t> warnings_logged{0};  // log lines of warning severity or worse

  std::atomic<std::thread::id> main_thread;
  std::atomic<std::thread::id> audio_thread;

  // [thread-safe] Marks a main-thread callback as due and wakes the thread serving them.
  void request_callback();
  // [thread-safe] Wakes the thread serving main-thread callbacks.
  void wake();
  // [main-thread] Whether a main-thread callback was asked for since the last call.
  bool take_callback_request() { return callback_pending_.exchange(false); }
  // Timers and fds for an editor (plenvor-host gui): with a loop, the host offers timer and fd
  // support and wakes the loop for callbacks. Set before the plug-in is created.
  EventLoop* loop = nullptr;
  bool offer_timers = true;  // false: the loop serves callbacks only, as in a host without timer support

  // [main-thread] Calls on_main_thread while callbacks are pending; answers once `done` is set.
  void serve(const clap_plugin* plugin, const std::atomic<bool>& done);

 private:
  clap_host record_{};
  std::atomic<bool> callback_pending_{false};
  std::atomic<uint32_t> wakes_{0};
};

class Session {
 public:
  explicit Session(Host& host) : host_(host) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // Creates and initialises the bundle's first plug-in; on failure returns a message.
  Status create(const Bundle& bundle);
  // Activates for blocks of `min_frames` to `max_frames`; on failure returns a message.
  Status activate(double rate, uint32_t min_frames, uint32_t max_frames);
  void deactivate();
  bool active() const { return active_; }

  // [main-thread, inactive] Hands host parameter values to the plug-in outside processing, as a
  // host does before activation; on failure returns a message.
  Status flush(const clap_input_events* events);

  // Runs `blocks` on a new audio thread between start_processing and stop_processing while
  // this thread serves the plug-in's main-thread callbacks; returns when it has finished.
  Status run_audio(const std::function<void(const clap_plugin*)>& blocks);

  const clap_plugin* plugin() const { return plugin_; }
  // A plug-in extension, or null.
  const void* extension(const char* id) const;

 private:
  Host& host_;
  const clap_plugin* plugin_ = nullptr;
  bool active_ = false;
};

}  // namespace plenvor::host
