/*
 * Runs a Python server script as a child process and makes loopback URLs for it. The constructor
 * waits for one line on the child's output, which carries the ports and the certificate file; the
 * destructor stops the child and reaps it.
 */
#include "support/pack_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

extern char** environ;

namespace plenvor::test {

PackServer::PackServer() {
  std::filesystem::create_directories(files());
  int in[2], out[2];
  // Close-on-exec leaves the child just the two duplicated ends. If it inherited the write end of
  // its own input, it would not see that input close.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const std::string script = PLENVOR_TEST_DATA "/../support/pack_server.py";
  const std::string folder = folder_.path().string();
  char* argv[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>(script.c_str()),
                  const_cast<char*>(folder.c_str()), nullptr};
  const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  to_server_ = in[1];
  if (spawned != 0) {
    // Keeps the destructor from signalling or waiting for a process that was not started.
    pid_ = -1;
    ::close(out[0]);
    return;
  }
  // The first line, once the server listens (or nothing, when it failed to start).
  std::string line;
  // Reading single bytes stops right at the newline; if the child exits early, the closed pipe
  // ends the loop.
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  std::istringstream words(line);
  std::string ready;
  words >> ready >> http_port_ >> https_port_ >> ca_file_;
  // A zero HTTPS port marks a failed start.
  if (ready != "READY") https_port_ = 0;
}

PackServer::~PackServer() {
  if (to_server_ >= 0) ::close(to_server_);  // the server exits when its input closes
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

std::string PackServer::http(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(http_port_) + path;
}

std::string PackServer::https(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(https_port_) + path;
}

}  // namespace plenvor::test
