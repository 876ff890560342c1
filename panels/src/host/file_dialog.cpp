/*
 * Runs an outside program as the open-file dialog and turns its output and exit status into an
 * answer. file_dialog builds one or two argument lists, starts the first that will run and gives
 * its process id and pipe to a FileDialog. The owner then calls poll repeatedly: it empties the
 * pipe, checks whether the child has ended and hands over the answer once. The program override is
 * shared state under a mutex.
 */
#include "host/file_dialog.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/spawn.h"

namespace plenvor::panels::host {

namespace {

// A path is short; anything longer is not an answer we can use.
constexpr size_t MAX_ANSWER = 64 * 1024;

std::mutex program_mutex;
std::optional<std::string> program_override;

// An override wins over the environment, and an empty variable counts as unset.
std::optional<std::string> chosen_program() {
  std::lock_guard lock(program_mutex);
  if (program_override) return program_override;
  if (const char* env = std::getenv("PLENVOR_FILE_DIALOG"); env && *env) return std::string(env);
  return std::nullopt;
}

// Extensions "wav" and "aiff" become "*.wav *.aiff", which both argument builders put in their
// filter.
std::string patterns(const DialogAsk& ask) {
  std::string p;
  for (const std::string& e : ask.extensions) {
    if (!p.empty()) p += ' ';
    p += "*." + e;
  }
  return p;
}

}  // namespace

std::vector<std::string> zenity_args(const std::string& program, const DialogAsk& ask) {
  std::vector<std::string> a{program, "--file-selection", "--title=" + ask.title};
  if (!ask.extensions.empty()) a.push_back("--file-filter=" + ask.filter_name + " | " + patterns(ask));
  return a;
}

std::vector<std::string> kdialog_args(const std::string& program, const DialogAsk& ask) {
  std::vector<std::string> a{program, "--title", ask.title, "--getopenfilename", ""};
  if (!ask.extensions.empty()) a.push_back(patterns(ask) + "|" + ask.filter_name);
  return a;
}

void set_dialog_program(std::optional<std::string> program) {
  std::lock_guard lock(program_mutex);
  program_override = std::move(program);
}

Result<std::unique_ptr<FileDialog>> file_dialog(const DialogAsk& ask) {
  std::vector<std::vector<std::string>> tries;
  if (auto p = chosen_program()) {
    tries.push_back(zenity_args(*p, ask));
  } else {
    tries.push_back(zenity_args("zenity", ask));
    tries.push_back(kdialog_args("kdialog", ask));
  }
  // A program that cannot be started only moves the loop on to the next candidate.
  for (const auto& argv : tries) {
    const auto started = spawn(argv, true);
    if (started) return std::unique_ptr<FileDialog>(new FileDialog(started->pid, started->out));
  }
  return Error{NO_DIALOG_PROGRAM};
}

bool FileDialog::drain() {
  char buf[4096];
  for (;;) {
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n > 0) {
      // Reading goes on past the size cap and drops the surplus, so a talkative child does not
      // stall on a full pipe.
      if (text_.size() < MAX_ANSWER) text_.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n == 0;  // end of output; otherwise nothing more for now
  }
}

std::optional<Result<Picked>> FileDialog::poll() {
  if (answered_) return std::nullopt;
  drain();
  int status = 0;
  const pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == 0) return std::nullopt;
  answered_ = true;
  // Once the child is collected its id may be reused; clearing it keeps the destructor from
  // killing a stranger.
  pid_ = -1;
  drain();  // what it wrote just before it ended
  close(out_);
  out_ = -1;
  using Answer = Result<Picked>;
  if (r < 0) return Answer(Error{std::string("The file dialog was lost: ") + std::strerror(errno)});
  if (!WIFEXITED(status)) return Answer(Error{"The file dialog ended unexpectedly"});
  const int code = WEXITSTATUS(status);
  // Status 1 counts as a cancel, so it is a result without a path and not an error.
  if (code == 1) return Answer(Picked{});
  if (code != 0) return Answer(Error{"The file dialog failed (exit status " + std::to_string(code) + ")"});
  while (!text_.empty() && (text_.back() == '\n' || text_.back() == '\r')) text_.pop_back();
  if (text_.empty() || text_.size() >= MAX_ANSWER) return Answer(Picked{});
  return Answer(Picked{text_});
}

FileDialog::~FileDialog() {
  if (out_ >= 0) close(out_);
  if (pid_ > 0) {
    // SIGKILL cannot be caught or ignored, so the blocking wait below, repeated when a signal
    // interrupts it, does not hang on a stubborn dialog.
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace plenvor::panels::host
