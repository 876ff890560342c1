/*
 * Starts an Xvfb server as a child process and stops it with the object. The constructor blocks
 * until the server sends its display number through a pipe, then sets DISPLAY for this process and
 * whatever it starts later. A failure leaves a text in failure_ and DISPLAY untouched.
 */
#include "support/xvfb.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace plenvor::test {
namespace {

constexpr const char* XVFB = "/usr/bin/Xvfb";

}  // namespace

bool Xvfb::installed() { return access(XVFB, X_OK) == 0; }

Xvfb::Xvfb(const std::string& screen) {
  int fds[2];
  if (pipe(fds) != 0) {
    failure_ = "no pipe for Xvfb";
    return;
  }
  // -displayfd: the server takes the first free display number and writes it to the pipe.
  const std::string fd_text = std::to_string(fds[1]);
  std::vector<std::string> args = {XVFB, "-displayfd",   fd_text,     "-screen",
                                   "0",  screen,         "-nolisten", "tcp"};
  // These pointers lead into the strings of `args`, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child keeps only the write end, whose number it was given as an argument.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, XVFB, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, a server that dies early ends the read below at once
  // instead of running into the timeout.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    failure_ = "Xvfb could not be started";
    return;
  }
  // Stored before the wait, so that the destructor also stops a server that never reports.
  pid_ = pid;
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // The limit of 120 s applies to each byte, not to the whole number.
  char c = 0;
  // A busy machine may take its time to start the server: the wait is generous.
  while (poll(&p, 1, 120000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  close(fds[0]);
  if (number.empty()) {
    failure_ = "Xvfb did not report its display";
    return;
  }
  display_ = ":" + number;
  setenv("DISPLAY", display_->c_str(), 1);
}

Xvfb::~Xvfb() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Reaping the child leaves no zombie behind.
  waitpid(pid_, &status, 0);
}

}  // namespace plenvor::test
