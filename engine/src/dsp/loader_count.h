// The loader threads of one kind (kit loaders, instrument loaders): each is counted from before it
// starts until its last step, and kept until it has been joined, so a bundle about to be unloaded
// can wait until no such thread still runs its code (a thread that has stopped counting itself
// still returns through this library's code until it exits).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace plenvor::dsp {

class LoaderCount {
 public:
  LoaderCount() = default;
  LoaderCount(const LoaderCount&) = delete;
  LoaderCount& operator=(const LoaderCount&) = delete;
  ~LoaderCount();

  // [any thread but audio] Starts a thread named `name` (cut to the 15 characters a thread name
  // holds) that runs `body`, counted until `body` has returned and released what it captured.
  // Loaders that finished earlier are joined first. Answers the system's reason when no thread
  // could be started (then nothing is counted).
  std::optional<std::string> start(const std::string& name, std::function<void()> body);

  size_t running() const { return running_.load(); }

  // [main-thread] Waits at most `timeout` for every loader to end and joins them; answers whether
  // none is left.
  bool wait_idle(std::chrono::milliseconds timeout);

 private:
  struct Loader {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  // Joins the loaders whose bodies have returned (under mutex_).
  void join_finished();

  std::atomic<size_t> running_{0};
  std::mutex mutex_;  // guards loaders_; never taken by the audio thread
  std::vector<Loader> loaders_;
};

}  // namespace plenvor::dsp
