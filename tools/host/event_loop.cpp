/*
 * Serves a plug-in's editor from a single poll loop. The register calls only edit two lists, and
 * run_until builds its poll set and its wait from them afresh on each turn, so callbacks may
 * change them. After the wait a turn keeps a fixed order: the requested main-thread callback, the
 * plug-in's descriptors, due timers, then the host's own hook. The lists have no lock and belong
 * to the main thread; wake touches only the eventfd.
 */
#include "host/event_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include "host/plugin_session.h"

namespace plenvor::host {
namespace {

constexpr auto OWN_PERIOD = std::chrono::milliseconds(16);

}  // namespace

EventLoop::EventLoop() : wake_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

EventLoop::~EventLoop() {
  if (wake_fd_ >= 0) close(wake_fd_);
}

bool EventLoop::register_timer(uint32_t period_ms, clap_id* id) {
  if (!id) return false;
  // A period of 0 becomes 1 ms; otherwise the timer would be due on every turn and the loop would
  // never wait.
  const auto period = std::chrono::milliseconds(std::max<uint32_t>(period_ms, 1));
  *id = next_id_++;
  timers_.push_back({*id, period, Clock::now() + period});
  return true;
}

bool EventLoop::unregister_timer(clap_id id) {
  return std::erase_if(timers_, [id](const Timer& t) { return t.id == id; }) > 0;
}

bool EventLoop::register_fd(int fd, clap_posix_fd_flags flags) {
  if (fd < 0 || std::any_of(fds_.begin(), fds_.end(), [fd](const Fd& f) { return f.fd == fd; })) return false;
  fds_.push_back({fd, flags});
  return true;
}

bool EventLoop::modify_fd(int fd, clap_posix_fd_flags flags) {
  for (Fd& f : fds_)
    if (f.fd == fd) {
      f.flags = flags;
      return true;
    }
  return false;
}

bool EventLoop::unregister_fd(int fd) {
  return std::erase_if(fds_, [fd](const Fd& f) { return f.fd == fd; }) > 0;
}

void EventLoop::wake() {
  if (wake_fd_ >= 0) static_cast<void>(eventfd_write(wake_fd_, 1));
}

bool EventLoop::run_until(const clap_plugin* plugin, Host& host, Clock::time_point deadline, int own_fd,
                          const std::function<bool()>& on_own) {
  const auto* timer_ext =
      static_cast<const clap_plugin_timer_support*>(plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
  const auto* fd_ext = static_cast<const clap_plugin_posix_fd_support*>(
      plugin->get_extension(plugin, CLAP_EXT_POSIX_FD_SUPPORT));
  auto own_due = Clock::now();
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline) return true;
    auto next = std::min(deadline, own_due);
    for (const Timer& t : timers_) next = std::min(next, t.due);
    std::vector<pollfd> polled;
    // The wake descriptor stays at index 0 and own_fd, when given, at index 1, as the code after
    // the poll relies on. poll ignores a negative descriptor, so without an eventfd only the early
    // wake is lost.
    polled.push_back({wake_fd_, POLLIN, 0});
    if (own_fd >= 0) polled.push_back({own_fd, POLLIN, 0});
    const size_t first_plugin_fd = polled.size();
    for (const Fd& f : fds_) {
      short events = 0;
      if (f.flags & CLAP_POSIX_FD_READ) events |= POLLIN;
      if (f.flags & CLAP_POSIX_FD_WRITE) events |= POLLOUT;
      polled.push_back({f.fd, events, 0});
    }
    // Rounded up: a wait cut to whole milliseconds would spin through the last one.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    poll(polled.data(), polled.size(), static_cast<int>(std::max<long long>(wait, 0)));

    eventfd_t ignored = 0;
    // Reading resets the eventfd's counter; left unread, it would make every later poll return at
    // once.
    if (polled[0].revents & POLLIN) static_cast<void>(eventfd_read(wake_fd_, &ignored));
    if (host.take_callback_request() && plugin->on_main_thread) {
      plugin->on_main_thread(plugin);
      ++served_;
    }
    for (size_t i = first_plugin_fd; i < polled.size(); ++i) {
      const short r = polled[i].revents;
      if (!r || !fd_ext) continue;
      clap_posix_fd_flags flags = 0;
      if (r & POLLIN) flags |= CLAP_POSIX_FD_READ;
      if (r & POLLOUT) flags |= CLAP_POSIX_FD_WRITE;
      if (r & (POLLERR | POLLHUP | POLLNVAL)) flags |= CLAP_POSIX_FD_ERROR;
      fd_ext->on_fd(plugin, polled[i].fd, flags);
    }
    // A callback may register or unregister timers: fire from a copy of the due ones.
    std::vector<clap_id> due;
    const auto after = Clock::now();
    for (Timer& t : timers_)
      if (t.due <= after) {
        due.push_back(t.id);
        // With a period of 16 ms, a timer due at 100 and served at 105 is next due at 116; served
        // at 150 it is next due at 150, so missed ticks are not all made up.
        t.due = std::max(t.due + t.period, after);
      }
    // An earlier callback may have unregistered this timer, so each id is looked up again before
    // it fires.
    for (clap_id id : due)
      if (timer_ext &&
          std::any_of(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; })) {
        timer_ext->on_timer(plugin, id);
        ++served_;
      }
    const bool own_ready = own_fd >= 0 && (polled[1].revents & POLLIN);
    if (own_ready || after >= own_due) {
      own_due = after + OWN_PERIOD;
      if (on_own && !on_own()) return false;
    }
  }
}

}  // namespace plenvor::host
