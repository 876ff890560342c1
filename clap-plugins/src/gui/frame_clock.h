// What paces an open editor: a 60 Hz timer from the host's timer support, else a thread of our
// own that asks the host for main-thread callbacks at that rate; and the X connection's file
// descriptor, watched through the host's fd support when it offers one (else drained each frame).
// An editor with nothing to draw for a while ticks at a third of that rate: every tick wakes the
// host's loop even when it draws nothing, and a change is still seen within REST_PERIOD_MS.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "clap_abi/clap_abi.h"

namespace plenvor::clap::gui {

inline constexpr uint32_t FRAME_PERIOD_MS = 16;
inline constexpr uint32_t REST_PERIOD_MS = 48;
// Half a second of ticks with nothing to draw: frames that live content spaces out never rest the clock.
inline constexpr int IDLE_TICKS_BEFORE_REST = 30;

class FrameClock {
 public:
  // [main-thread]
  FrameClock(const clap_host* host, int fd);
  // [main-thread] Unregisters the timer and the fd, or stops and joins the thread.
  ~FrameClock();
  FrameClock(const FrameClock&) = delete;
  FrameClock& operator=(const FrameClock&) = delete;

  bool owns_timer(clap_id id) const { return timer_ && *timer_ == id; }
  // [main-thread] On the fallback thread's callbacks: whether a frame is due (once per tick).
  bool take_due() { return due_.exchange(false); }
  bool uses_host_timer() const { return timer_.has_value(); }
  // [main-thread] After each tick, whether it drew a frame: enough ticks without one slow the clock
  // to REST_PERIOD_MS, and one with a frame brings it back to FRAME_PERIOD_MS.
  void ticked(bool drew);
  // [main-thread] Something came from the window (input, exposure): back to full rate at once.
  void hurry() { ticked(true); }

 private:
  void set_period(uint32_t ms);

  const clap_host* host_;
  const clap_host_timer_support* timers_ = nullptr;
  const clap_host_posix_fd_support* fds_ = nullptr;
  std::optional<clap_id> timer_;
  int fd_ = -1;
  bool fd_registered_ = false;
  std::atomic<bool> due_{false};
  std::atomic<uint32_t> period_ms_{FRAME_PERIOD_MS};
  int idle_ticks_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace plenvor::clap::gui
