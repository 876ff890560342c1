// Counting the loader threads of one kind (kit loaders, instrument loaders): a thread is counted
// from before it starts until its last step, so a bundle about to be unloaded can wait until no
// such thread still runs its code.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

namespace plenvor::dsp {

class LoaderCount {
 public:
  // [any thread] Before starting a loader, and when it has ended (or could not be started).
  void started() { running_.fetch_add(1); }
  void ended() { running_.fetch_sub(1); }
  size_t running() const { return running_.load(); }

  // [main-thread] Waits at most `timeout` for every loader to end; answers whether none is left.
  bool wait_idle(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running_.load() != 0) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

 private:
  std::atomic<size_t> running_{0};
};

}  // namespace plenvor::dsp
