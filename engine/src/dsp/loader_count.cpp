#include "dsp/loader_count.h"

#include <pthread.h>

#include <array>
#include <cstring>
#include <system_error>

namespace plenvor::dsp {

LoaderCount::~LoaderCount() {
  // A loader still running at exit keeps running; one that has ended is joined.
  join_finished();
  for (Loader& l : loaders_)
    if (l.thread.joinable()) l.thread.detach();
}

std::optional<std::string> LoaderCount::start(const std::string& name, std::function<void()> body) {
  // Thread names hold at most 15 characters; a longer one would be refused and the name not set.
  std::array<char, 16> cut{};
  name.copy(cut.data(), cut.size() - 1);
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(mutex_);
  join_finished();
  loaders_.reserve(loaders_.size() + 1);  // so that storing the started thread cannot fail
  running_.fetch_add(1);
  try {
    loaders_.push_back({std::thread([this, cut, done, body = std::move(body)]() mutable {
                          pthread_setname_np(pthread_self(), cut.data());
                          {
                            // Everything the loader owns is released before it stops counting itself.
                            const std::function<void()> own = std::move(body);
                            own();
                          }
                          done->store(true);
                          running_.fetch_sub(1);
                        }),
                        done});
  } catch (const std::system_error& e) {
    running_.fetch_sub(1);
    return std::string(std::strerror(e.code().value()));
  }
  return std::nullopt;
}

bool LoaderCount::wait_idle(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (running_.load() != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Every loader has stopped counting itself: each is joined once it has exited.
  std::lock_guard lock(mutex_);
  join_finished();
  return true;
}

void LoaderCount::join_finished() {
  std::erase_if(loaders_, [](Loader& l) {
    if (!l.done->load()) return false;
    if (l.thread.joinable()) l.thread.join();
    return true;
  });
}

}  // namespace plenvor::dsp
