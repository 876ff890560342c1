#include "gui/frame_clock.h"

#include <chrono>

namespace plenvor::clap::gui {

FrameClock::FrameClock(const clap_host* host, int fd) : host_(host), fd_(fd) {
  if (host && host->get_extension) {
    timers_ = static_cast<const clap_host_timer_support*>(host->get_extension(host, CLAP_EXT_TIMER_SUPPORT));
    fds_ =
        static_cast<const clap_host_posix_fd_support*>(host->get_extension(host, CLAP_EXT_POSIX_FD_SUPPORT));
  }
  clap_id id = CLAP_INVALID_ID;
  if (timers_ && timers_->register_timer && timers_->register_timer(host, FRAME_PERIOD_MS, &id)) timer_ = id;
  if (fds_ && fds_->register_fd && fd >= 0)
    fd_registered_ = fds_->register_fd(host, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR);
  if (timer_ || !host || !host->request_callback) return;
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(FRAME_PERIOD_MS), [this] { return stop_; })) {
      // One frame at a time: no new request while the last is still waiting for the main thread.
      if (!due_.exchange(true)) host_->request_callback(host_);
    }
  });
}

FrameClock::~FrameClock() {
  if (timer_ && timers_->unregister_timer) timers_->unregister_timer(host_, *timer_);
  if (fd_registered_ && fds_->unregister_fd) fds_->unregister_fd(host_, fd_);
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

}  // namespace plenvor::clap::gui
