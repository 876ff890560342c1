/*
 * Runs shell commands for tests and hands back what they print together with how they ended,
 * either through popen or through a fork whose memory use is read as the child is reaped.
 */
#include "support/process.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace plenvor::test {

Output run(const std::string& command) {
  Output o;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return o;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) o.out.append(buf, n);
  int st = pclose(p);
  o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return o;
}

Output run_measured(const std::string& command) {
  Output o;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return o;
  const pid_t pid = fork();
  if (pid < 0) return o;
  if (pid == 0) {
    dup2(pipe_fds[1], 1);
    dup2(pipe_fds[1], 2);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent's copy of the write end has to be closed, or read would never see the end of the
  // output.
  close(pipe_fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buf, sizeof buf)) > 0) o.out.append(buf, static_cast<size_t>(n));
  close(pipe_fds[0]);
  int st = 0;
  rusage usage{};
  // The wait comes after the pipe is drained, since a child blocked on a full pipe would never
  // exit.
  if (wait4(pid, &st, 0, &usage) != pid) return o;
  o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  o.peak_kib = usage.ru_maxrss;
  return o;
}

std::string bundle_path(const std::string& row) {
  return std::string(PLENVOR_BUNDLE_DIR) + "/plenvor-" + row + ".clap";
}

}  // namespace plenvor::test
