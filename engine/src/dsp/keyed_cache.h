// The process-wide cache a sample loader keeps (drum kits, instruments): one shared, immutable
// object per 64-bit request key, in an entry that is loading, ready or failed. A miss starts one
// loader thread, which builds the object and offers it to every instance that asked for it through
// its slot. After a miss the two most recently used objects nobody holds (and failures) stay cached.
//
// A load runs while some instance wants it: each slot holds the interest of the load it waits for,
// and the load is cancelled once no slot holds it any more (the instance went, or wants another).
//
// A module wraps one cache (a bundle static, freed at unload) and names its own holder and ready
// records, so that its callers read `holder->kit` or `ready->inst` as before.
// `request`, `status`, `wait` and `each` lock and allocate: never on the audio thread.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "workers/workers.h"

namespace plenvor::dsp {

struct LoadAbsent {};
struct LoadLoading {
  float progress = 0.0f;
};
struct LoadFailed {
  std::string message;
};

// Where a loaded object reaches one instance. The instance creates it; the cache keeps only weak
// references. Objects travel in holders (`Holder` is an aggregate of one shared_ptr<const T>): any
// non-audio thread offers one (`offer`), the audio thread picks it up without locking (`pick_up`)
// and gives every holder it lets go back to one of `PLACES` places (`give_back`), to be released off
// the audio thread (`collect`, which `offer` also does). The audio thread never releases an object.
template <class T, class HolderT, size_t PLACES>
class LoadSlot {
 public:
  using Holder = HolderT;
  static constexpr size_t RETURN_PLACES = PLACES;

  LoadSlot() = default;
  LoadSlot(const LoadSlot&) = delete;
  LoadSlot& operator=(const LoadSlot&) = delete;
  ~LoadSlot() {
    delete offered_.exchange(nullptr);
    collect();
  }

  // The key of the request the instance wants now; 0 for none.
  std::atomic<uint64_t> want{0};

  // [any thread but audio] Offers `object` (null: none). An offer not yet picked up is replaced
  // and released here.
  void offer(std::shared_ptr<const T> object) {
    auto* holder = new Holder{object};
    {
      std::lock_guard lock(latest_mutex_);
      latest_ = std::move(object);
    }
    delete offered_.exchange(holder, std::memory_order_acq_rel);
    collect();
  }
  // [audio-thread] The holder offered since the last pick-up, or null. Only while a place for
  // giving back is free, so that the holder it replaces can always be given back.
  Holder* pick_up() {
    const bool room = std::any_of(returned_.begin(), returned_.end(),
                                  [](const auto& place) { return place.load(std::memory_order_acquire) == nullptr; });
    if (!room) return nullptr;
    return offered_.exchange(nullptr, std::memory_order_acq_rel);
  }
  // [audio-thread] Returns a holder for release; false while every place is taken (keep it and try
  // again on a later block).
  bool give_back(Holder* holder) {
    if (holder == nullptr) return true;
    for (auto& place : returned_) {
      Holder* empty = nullptr;
      if (place.compare_exchange_strong(empty, holder, std::memory_order_acq_rel)) return true;
    }
    return false;
  }
  // [any thread but audio] Releases the holders given back.
  void collect() {
    for (auto& place : returned_) delete place.exchange(nullptr, std::memory_order_acq_rel);
  }
  // [any thread but audio] The object offered last, picked up or not.
  std::shared_ptr<const T> latest() const {
    std::lock_guard lock(latest_mutex_);
    return latest_;
  }
  // [any thread but audio] Keeps the load the instance waits for wanted (null: none); the one it
  // kept before is let go, which cancels that load when nobody else waits for it.
  void keep_interest(std::shared_ptr<const void> interest) {
    std::shared_ptr<const void> before;
    std::lock_guard lock(latest_mutex_);
    before = std::exchange(interest_, std::move(interest));
  }

 private:
  std::atomic<Holder*> offered_{nullptr};
  std::array<std::atomic<Holder*>, PLACES> returned_{};
  mutable std::mutex latest_mutex_;  // never taken by the audio thread
  std::shared_ptr<const T> latest_;
  std::shared_ptr<const void> interest_;
};


// Of (last use, key) pairs, the keys past the `keep` most recent ones (ties keep their order).
std::vector<uint64_t> keys_past_newest(std::vector<std::pair<uint64_t, uint64_t>> idle, size_t keep);

// `ReadyT` is an aggregate of one shared_ptr<const T>.
template <class T, class ReadyT, class SlotT>
class KeyedCache {
 public:
  using Status = std::variant<LoadAbsent, LoadLoading, ReadyT, LoadFailed>;
  // Builds the object (null with a message when it cannot), storing its progress as a float's bits.
  using Build = std::function<std::shared_ptr<const T>(std::atomic<uint32_t>* progress, std::string* failure)>;

  // `thread` names the loader threads (workers::running counts them by it); `what` names them in a
  // failure to start one.
  KeyedCache(std::string thread, std::string what) : thread_(std::move(thread)), what_(std::move(what)) {}

  // Answers at once from the cache, or starts a loader running `build` and answers Loading; the
  // finished object is offered to `slot` (when given and still wanting `key`). `name` is what
  // `each` shows while it loads. Never Absent.
  Status request(uint64_t key, const std::shared_ptr<SlotT>& slot, std::string name, Build build) {
    if (slot) slot->collect();
    auto progress = std::make_shared<std::atomic<uint32_t>>(0u);  // the bits of 0.0f
    auto interest = std::make_shared<const workers::Interest>();
    const workers::Token token = interest->token;
    {
      std::lock_guard lock(mutex_);
      const uint64_t now = ++tick_;
      if (auto found = map_.find(key); found != map_.end()) {
        if (auto* r = std::get_if<ReadyEntry>(&found->second)) r->last = now;
        auto* l = std::get_if<LoadingEntry>(&found->second);
        std::shared_ptr<const workers::Interest> held = l ? l->interest.lock() : nullptr;
        if (!l || held) {
          if (l && slot) l->waiters.push_back(slot);
          if (slot) slot->keep_interest(held);
          if (l && !slot) l->pinned = held;
          return status_of(found->second);
        }
        // A load nobody wants any more is ending: this request starts a new one in its place.
        map_.erase(found);
      }
      collect_garbage();
      LoadingEntry loading{{}, std::move(name), progress, token, interest, nullptr};
      if (slot) {
        loading.waiters.push_back(slot);
        slot->keep_interest(interest);
      } else {
        loading.pinned = interest;  // asked for without an instance: loads to the end
      }
      map_.emplace(key, std::move(loading));
    }
    interest.reset();
    const plenvor::Status started = workers::start(
        thread_,
        [this, key, progress, token, build = std::move(build)]() mutable {
          // Everything the loader owns is released before it ends.
          const auto word = std::move(progress);
          const auto run = std::move(build);
          finish(key, token, word, run);
        },
        token);
    if (started) return LoadLoading{0.0f};
    const std::string message = "could not start the " + what_ + ": " + started.error().message;
    std::lock_guard lock(mutex_);
    map_.insert_or_assign(key, LoadFailed{message});
    finished_.notify_all();
    return LoadFailed{message};
  }

  // A snapshot; changes no last-use time.
  Status status(uint64_t key) {
    std::lock_guard lock(mutex_);
    const auto found = map_.find(key);
    if (found == map_.end()) return LoadAbsent{};
    return status_of(found->second);
  }

  // Blocks while `key` is loading, at most `timeout`; Loading with progress 0 when the time ran out.
  Status wait(uint64_t key, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    for (;;) {
      const auto found = map_.find(key);
      if (found == map_.end()) return LoadAbsent{};
      if (!std::holds_alternative<LoadingEntry>(found->second)) return status_of(found->second);
      if (finished_.wait_until(lock, deadline) == std::cv_status::timeout) {
        const auto again = map_.find(key);
        if (again == map_.end()) return LoadAbsent{};
        if (!std::holds_alternative<LoadingEntry>(again->second)) return status_of(again->second);
        return LoadLoading{0.0f};
      }
    }
  }

  // Lets go of every ready object no one but the cache holds, and of every failure: what a load
  // that would not fit beside them does before it gives up.
  void drop_idle() {
    std::lock_guard lock(mutex_);
    std::erase_if(map_, [](const auto& entry) {
      const auto* r = std::get_if<ReadyEntry>(&entry.second);
      return r ? r->object.use_count() == 1 : std::holds_alternative<LoadFailed>(entry.second);
    });
  }

  // Calls `f(name, nullptr)` for every load in flight and `f("", object)` for every ready object,
  // under the cache's lock (so `object->use_count() - 1` counts the holders besides the cache).
  template <class F>
  void each(F&& f) {
    std::lock_guard lock(mutex_);
    for (const auto& [key, entry] : map_) {
      if (const auto* l = std::get_if<LoadingEntry>(&entry)) {
        f(l->name, static_cast<const std::shared_ptr<const T>*>(nullptr));
      } else if (const auto* r = std::get_if<ReadyEntry>(&entry)) {
        f(std::string(), &r->object);
      }
    }
  }

 private:
  struct LoadingEntry {
    std::vector<std::weak_ptr<SlotT>> waiters;
    std::string name;
    std::shared_ptr<std::atomic<uint32_t>> progress;
    workers::Token token;                         // the loader's
    std::weak_ptr<const workers::Interest> interest;   // held by the waiting slots
    std::shared_ptr<const workers::Interest> pinned;   // held here when asked for without a slot
  };
  struct ReadyEntry {
    std::shared_ptr<const T> object;
    uint64_t last = 0;
  };
  using Entry = std::variant<LoadingEntry, ReadyEntry, LoadFailed>;

  // What an entry tells a caller; the lock is held.
  static Status status_of(const Entry& entry) {
    if (const auto* l = std::get_if<LoadingEntry>(&entry)) return LoadLoading{std::bit_cast<float>(l->progress->load())};
    if (const auto* r = std::get_if<ReadyEntry>(&entry)) return ReadyT{r->object};
    return std::get<LoadFailed>(entry);
  }

  // Keeps the two most recently used idle objects; failures count as oldest. The lock is held.
  void collect_garbage() {
    std::vector<std::pair<uint64_t, uint64_t>> idle;  // last use, key
    for (const auto& [key, entry] : map_) {
      if (const auto* r = std::get_if<ReadyEntry>(&entry)) {
        if (r->object.use_count() == 1) idle.emplace_back(r->last, key);
      } else if (std::holds_alternative<LoadFailed>(entry)) {
        idle.emplace_back(0, key);
      }
    }
    for (const uint64_t key : keys_past_newest(std::move(idle), 2)) map_.erase(key);
  }

  // The loader thread's body: the object, or the failure, into the cache and the waiting slots. A
  // cancelled load leaves nothing behind: the next request for the key starts afresh.
  void finish(uint64_t key, const workers::Token& token, const std::shared_ptr<std::atomic<uint32_t>>& progress,
              const Build& build) {
    std::string failure;
    std::shared_ptr<const T> object = build(progress.get(), &failure);
    std::vector<std::weak_ptr<SlotT>> waiters;
    std::shared_ptr<const workers::Interest> pinned;  // let go after the lock
    std::lock_guard lock(mutex_);
    const auto found = map_.find(key);
    auto* l = found == map_.end() ? nullptr : std::get_if<LoadingEntry>(&found->second);
    if (l && !(l->token == token)) return;  // another load of the key took this one's place
    if (l) {
      waiters = std::move(l->waiters);
      pinned = std::move(l->pinned);
    }
    if (found != map_.end()) map_.erase(found);
    if (token.cancelled()) {
      finished_.notify_all();
      return;
    }
    const uint64_t now = ++tick_;
    if (object) {
      // Offered under the cache's lock: an instance stores its new want before it requests, so a
      // loader either offers before that request answers or sees the new want. The slot's own
      // lock is a leaf: nothing else is locked while it is held.
      for (const auto& w : waiters)
        if (auto slot = w.lock(); slot && slot->want.load(std::memory_order_acquire) == key) slot->offer(object);
      map_.emplace(key, ReadyEntry{object, now});
    } else {
      map_.emplace(key, LoadFailed{failure});
    }
    finished_.notify_all();
  }

  const std::string thread_;
  const std::string what_;
  std::mutex mutex_;
  std::condition_variable finished_;
  std::unordered_map<uint64_t, Entry> map_;
  uint64_t tick_ = 0;
};

}  // namespace plenvor::dsp
