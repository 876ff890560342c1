// The main loop of `plenvor-host gui`: the timers and file descriptors a plug-in's editor
// registers through the host's timer and fd support, its main-thread callbacks, and the host's
// own descriptors, served from one poll on the main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "clap_abi/clap_abi.h"

namespace plenvor::host {

class Host;

class EventLoop {
 public:
  using Clock = std::chrono::steady_clock;

  EventLoop();
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // [main-thread] What the host's timer and fd support do for the plug-in.
  bool register_timer(uint32_t period_ms, clap_id* id);
  bool unregister_timer(clap_id id);
  bool register_fd(int fd, clap_posix_fd_flags flags);
  bool modify_fd(int fd, clap_posix_fd_flags flags);
  bool unregister_fd(int fd);
  size_t timer_count() const { return timers_.size(); }
  size_t fd_count() const { return fds_.size(); }
  // How many timer and main-thread callbacks the plug-in has been given: each is a chance for
  // its editor to take its input and draw.
  uint64_t callbacks_served() const { return served_; }

  // [thread-safe] Ends the present wait at once.
  void wake();

  // [main-thread] Serves `plugin` until `deadline`: timers, fds and main-thread callbacks that
  // `host` was asked for. `own_fd` (or -1) is watched too and `on_own` called when it is readable
  // or at least every frame; the run ends early when `on_own` answers false.
  bool run_until(const clap_plugin* plugin, Host& host, Clock::time_point deadline, int own_fd,
                 const std::function<bool()>& on_own);

 private:
  struct Timer {
    clap_id id;
    Clock::duration period;
    Clock::time_point due;
  };
  struct Fd {
    int fd;
    clap_posix_fd_flags flags;
  };
  std::vector<Timer> timers_;
  std::vector<Fd> fds_;
  clap_id next_id_ = 1;
  uint64_t served_ = 0;
  int wake_fd_ = -1;
};

}  // namespace plenvor::host
