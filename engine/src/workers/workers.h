// The threads the engine starts besides the host's (kit, instrument and recording loaders, pack
// installations, an editor's slow requests): every one is counted from its start until it has been
// joined, and carries a cancel token its work checks regularly. A bundle about to be unloaded
// cancels and joins them all (`stop_all`), so that none still runs its code afterwards.
//
// The calling thread's token is found without being passed around (`cancelled`): a decoder, a
// download or a pool of decoder threads (`Adopt`) stops when the work it serves is no longer wanted.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "result/result.h"

namespace plenvor::workers {

// A cancel flag shared by a worker and whoever may stop it; set once, never cleared.
class Token {
 public:
  Token() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
  void cancel() const { flag_->store(true, std::memory_order_release); }
  bool cancelled() const { return flag_->load(std::memory_order_acquire); }
  bool operator==(const Token& other) const { return flag_ == other.flag_; }

 private:
  friend class Adopt;
  std::shared_ptr<std::atomic<bool>> flag_;
};

// What keeps a piece of work wanted: held by everyone waiting for it, it cancels the work's token
// when the last of them lets go.
struct Interest {
  Token token;
  Interest() = default;
  Interest(const Interest&) = delete;
  Interest& operator=(const Interest&) = delete;
  ~Interest() { token.cancel(); }
};

// [any thread but audio] Starts `body` on a new counted thread named `name` (at most 15 characters
// are kept) whose work is cancelled through `token`; the failure is the system's message when no
// thread can be started (then nothing runs and nothing is counted).
Status start(std::string_view name, std::function<void()> body, Token token = Token());

// [any thread] Whether the calling thread's work is to stop: its token (its own, or the one it
// adopted) has been cancelled. Always false on a thread the registry did not start.
bool cancelled();

// The calling thread's token: a fresh one on a thread that has none.
Token current();

// [any thread] While it lives, the calling thread works under `token` (a pool thread serving a
// worker takes the worker's token).
class Adopt {
 public:
  explicit Adopt(Token token);
  ~Adopt();
  Adopt(const Adopt&) = delete;
  Adopt& operator=(const Adopt&) = delete;

 private:
  Token token_;
  const Token* before_;
};

// Workers started and not yet ended: all of them, or those whose name begins with `name`.
size_t running();
size_t running(std::string_view name);

// [main-thread] Waits at most `timeout` for the workers whose name begins with `name` to end, and
// joins them; answers whether none is left.
bool wait_idle(std::string_view name, std::chrono::milliseconds timeout);

// [main-thread] Waits for every worker started so far (and those they start) to end and joins them.
void join_all();

// [main-thread] Cancels every worker and joins them all: what the bundle's deinit does.
void stop_all();

}  // namespace plenvor::workers
