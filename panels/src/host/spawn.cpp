/*
 * Starts child processes through posix_spawnp and collects them after they end. A captured child's
 * pipe and id belong to the caller, who must close the one and wait for the other; an id given to
 * reap_later sits in a list under a mutex until reap_finished finds that it has ended.
 */
#include "host/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

extern char** environ;

namespace plenvor::panels::host {

namespace {

std::mutex reaper_mutex;
std::vector<pid_t> reaper_pids;

// The host may block or ignore signals; the child starts from the defaults.
void reset_signals(posix_spawnattr_t& attr) {
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

}  // namespace

Result<Spawned> spawn(const std::vector<std::string>& argv, bool capture) {
  if (argv.empty()) return Error{std::strerror(EINVAL)};
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int pipe_fds[2] = {-1, -1};
  // Close-on-exec keeps both pipe ends out of other children started meanwhile; the copy made on
  // descriptor 1 does not carry the flag.
  if (capture && pipe2(pipe_fds, O_CLOEXEC) != 0) return Error{std::strerror(errno)};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (capture) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  reset_signals(attr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to go, or reading would never reach the end of output.
  if (capture) close(pipe_fds[1]);
  if (rc != 0) {
    if (capture) close(pipe_fds[0]);
    // posix_spawnp returns its error number instead of setting errno.
    return Error{std::strerror(rc)};
  }
  if (capture) fcntl(pipe_fds[0], F_SETFL, fcntl(pipe_fds[0], F_GETFL) | O_NONBLOCK);
  return Spawned{pid, capture ? pipe_fds[0] : -1};
}

void reap_later(pid_t pid) {
  std::lock_guard lock(reaper_mutex);
  reaper_pids.push_back(pid);
}

size_t reap_finished() {
  std::lock_guard lock(reaper_mutex);
  // An id leaves the list as soon as it is collected, since the system may then give it to another
  // process.
  std::erase_if(reaper_pids, [](pid_t pid) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    // Ended and collected, or no longer ours to collect.
    return r == pid || (r < 0 && errno == ECHILD);
  });
  return reaper_pids.size();
}

}  // namespace plenvor::panels::host
