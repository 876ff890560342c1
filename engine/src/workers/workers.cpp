#include "workers/workers.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace plenvor::workers {

namespace {

struct Worker {
  std::string name;
  Token token;
  std::thread thread;
  bool ended = false;  // the body has returned and released what it captured (under the mutex)
};

struct Registry {
  std::mutex mutex;
  std::condition_variable ended;  // signalled whenever a worker ends
  std::list<Worker> list;         // nodes stay put while their thread runs

  // Only when the process ends (or the bundle is unloaded) without the bundle's deinit: the
  // workers still listed use this list and its mutex, so they are cancelled and joined first, as
  // deinit would have done.
  ~Registry() { end_all(true); }

  // Waits until every worker has ended, cancelling each first when `cancel`, then joins them all.
  void end_all(bool cancel) {
    std::unique_lock lock(mutex);
    ended.wait(lock, [&] {
      // A worker may start another before it ends: each is cancelled as it is seen.
      bool all = true;
      for (const Worker& w : list) {
        if (cancel) w.token.cancel();
        all = all && w.ended;
      }
      return all;
    });
    join_ended();
  }

  // Joins the workers that have ended; the lock is held.
  void join_ended() {
    for (auto it = list.begin(); it != list.end();) {
      if (!it->ended) {
        ++it;
        continue;
      }
      if (it->thread.joinable()) it->thread.join();
      it = list.erase(it);
    }
  }
};

Registry& registry() {
  static Registry r;  // destroyed when the bundle is unloaded, after deinit has joined every worker
  return r;
}

// The token of the calling thread's work; a plain pointer, so that a thread-local destructor never
// keeps the bundle loaded.
thread_local const Token* current_token = nullptr;

bool named(const Worker& w, std::string_view prefix) { return std::string_view(w.name).starts_with(prefix); }

}  // namespace

Adopt::Adopt(Token token) : token_(std::move(token)), before_(current_token) { current_token = &token_; }

Adopt::~Adopt() { current_token = before_; }

bool cancelled() { return current_token != nullptr && current_token->cancelled(); }

Token current() { return current_token ? *current_token : Token(); }

Status start(std::string_view name, std::function<void()> body, Token token) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.join_ended();
  Worker& w = r.list.emplace_back();
  w.name = std::string(name);
  w.token = token;
  try {
    w.thread = std::thread([&r, &w, token = std::move(token), body = std::move(body)]() mutable {
      std::string cut = w.name.substr(0, 15);  // thread names hold 15 characters
      ::pthread_setname_np(::pthread_self(), cut.c_str());
      {
        // Everything the body owns is released before the worker counts itself ended.
        Adopt adopt(std::move(token));
        const std::function<void()> own = std::move(body);
        own();
      }
      std::lock_guard done(r.mutex);
      w.ended = true;
      r.ended.notify_all();
    });
  } catch (const std::system_error& e) {
    r.list.pop_back();
    return Error{std::strerror(e.code().value())};
  }
  return {};
}

size_t running() { return running(""); }

size_t running(std::string_view name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return static_cast<size_t>(std::count_if(r.list.begin(), r.list.end(), [&](const Worker& w) { return !w.ended && named(w, name); }));
}

bool wait_idle(std::string_view name, std::chrono::milliseconds timeout) {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  const bool idle = r.ended.wait_for(lock, timeout, [&] {
    return std::none_of(r.list.begin(), r.list.end(), [&](const Worker& w) { return !w.ended && named(w, name); });
  });
  r.join_ended();
  return idle;
}

void join_all() { registry().end_all(false); }

void stop_all() { registry().end_all(true); }

}  // namespace plenvor::workers
