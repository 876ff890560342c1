/*
 * Keeps a list, under one mutex, of the threads started here until they are joined. Each start
 * first joins the workers that have finished, so the list does not grow with past work; join_all
 * empties it at the end.
 */
#include "clap/workers.h"

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace plenvor::clap::workers {

namespace {

struct Worker {
  std::thread thread;
  // Shared by the list entry and the thread, which sets it as its last step; a join after that
  // hardly waits.
  std::shared_ptr<std::atomic<bool>> finished;
};

std::mutex workers_mutex;
std::list<Worker> workers_list;

// Joins the workers whose body has returned; the lock is held by the caller.
void join_finished() {
  for (auto it = workers_list.begin(); it != workers_list.end();) {
    if (it->finished->load(std::memory_order_acquire)) {
      it->thread.join();
      it = workers_list.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

Status start(std::string_view name, std::function<void()> body) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::string thread_name(name.substr(0, 15));
  // Held until the new thread is listed, so join_all cannot run in between and miss it.
  std::lock_guard lock(workers_mutex);
  join_finished();
  try {
    std::thread t([body = std::move(body), finished, thread_name] {
      pthread_setname_np(pthread_self(), thread_name.c_str());
      body();
      finished->store(true, std::memory_order_release);
    });
    workers_list.push_back(Worker{std::move(t), std::move(finished)});
  } catch (const std::system_error& e) {
    return Error{std::strerror(e.code().value())};
  }
  return {};
}

void join_all() {
  // A worker may start another before it ends: keep joining until none is left.
  for (;;) {
    std::list<Worker> all;
    {
      std::lock_guard lock(workers_mutex);
      // The list is taken out and joined without the lock: a worker calling start needs the mutex,
      // and joining under it would deadlock.
      all.swap(workers_list);
    }
    if (all.empty()) return;
    for (Worker& w : all) w.thread.join();
  }
}

size_t count() {
  std::lock_guard lock(workers_mutex);
  return workers_list.size();
}

}  // namespace plenvor::clap::workers
