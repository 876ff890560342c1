// What paces an open editor: a 60 Hz timer from the host's timer support, else a thread of our
// own that asks the host for main-thread callbacks at that rate; and the X connection's file
// descriptor, watched through the host's fd support when it offers one (else drained each frame).
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "clap_abi/clap_abi.h"

namespace plenvor::clap::gui {

inline constexpr uint32_t FRAME_PERIOD_MS = 16;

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

 private:
  const clap_host* host_;
  const clap_host_timer_support* timers_ = nullptr;
  const clap_host_posix_fd_support* fds_ = nullptr;
  std::optional<clap_id> timer_;
  int fd_ = -1;
  bool fd_registered_ = false;
  std::atomic<bool> due_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace plenvor::clap::gui
