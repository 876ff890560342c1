#include "gui/frame_clock.h"

#include <algorithm>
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
    while (!wake_.wait_for(lock, std::chrono::milliseconds(period_ms_.load()), [this] { return stop_; })) {
      // One frame at a time: no new request while the last is still waiting for the main thread.
      if (!due_.exchange(true)) host_->request_callback(host_);
    }
  });
}

void FrameClock::ticked(bool drew) {
  idle_ticks_ = drew ? 0 : std::min(idle_ticks_ + 1, IDLE_TICKS_BEFORE_REST);
  set_period(idle_ticks_ < IDLE_TICKS_BEFORE_REST ? FRAME_PERIOD_MS : REST_PERIOD_MS);
}

void FrameClock::set_period(uint32_t ms) {
  if (ms == period_ms_) return;
  if (timer_) {
    // The host's timers have a fixed period: a new one replaces the old, which stays if none comes.
    clap_id id = CLAP_INVALID_ID;
    if (!timers_->register_timer(host_, ms, &id)) return;
    if (timers_->unregister_timer) timers_->unregister_timer(host_, *timer_);
    timer_ = id;
  }
  period_ms_ = ms;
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
