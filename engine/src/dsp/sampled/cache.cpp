#include "dsp/sampled/cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "dsp/loader_count.h"
#include "hash/siphash.h"

namespace plenvor::dsp::sampled {

namespace fs = std::filesystem;

uint64_t LoadSpec::key() const {
  hash::SipHasher13 h;
  const std::string folder = path ? path->native() : std::string();
  h.write(folder);
  h.write_u8(0xFF);
  h.write_u64(rate > 0.0 ? static_cast<uint64_t>(std::llround(std::min(rate, 1e18))) : 0);
  struct stat st{};
  if (path && ::stat((*path / "instrument.json").c_str(), &st) == 0) {
    h.write_u64(1);
    h.write_u64(static_cast<uint64_t>(static_cast<int64_t>(st.st_mtim.tv_sec)));
    h.write_u32(static_cast<uint32_t>(st.st_mtim.tv_nsec));
  } else {
    h.write_u64(0);
  }
  const uint64_t k = h.finish();
  return k == 0 ? 1 : k;
}

// ---------------------------------------------------------------------------------------------
// Slots

Slot::~Slot() {
  delete offered_.exchange(nullptr);
  collect();
}

void Slot::offer(std::shared_ptr<const Inst> inst) {
  auto* holder = new Holder{inst};
  {
    std::lock_guard lock(latest_mutex_);
    latest_ = std::move(inst);
  }
  delete offered_.exchange(holder, std::memory_order_acq_rel);
  collect();
}

Slot::Holder* Slot::pick_up() {
  const bool room = std::any_of(returned_.begin(), returned_.end(),
                                [](const auto& place) { return place.load(std::memory_order_acquire) == nullptr; });
  if (!room) return nullptr;
  return offered_.exchange(nullptr, std::memory_order_acq_rel);
}

bool Slot::give_back(Holder* holder) {
  if (holder == nullptr) return true;
  for (auto& place : returned_) {
    Holder* empty = nullptr;
    if (place.compare_exchange_strong(empty, holder, std::memory_order_acq_rel)) return true;
  }
  return false;
}

void Slot::collect() {
  for (auto& place : returned_) delete place.exchange(nullptr, std::memory_order_acq_rel);
}

std::shared_ptr<const Inst> Slot::latest() const {
  std::lock_guard lock(latest_mutex_);
  return latest_;
}

// ---------------------------------------------------------------------------------------------
// The cache

namespace {

struct LoadingEntry {
  std::vector<std::weak_ptr<Slot>> waiters;
  std::shared_ptr<std::atomic<uint32_t>> progress;
};
struct ReadyEntry {
  std::shared_ptr<const Inst> inst;
  uint64_t last = 0;
};
using Entry = std::variant<LoadingEntry, ReadyEntry, Failed>;

struct Cache {
  std::mutex mutex;
  std::condition_variable finished;
  std::unordered_map<uint64_t, Entry> map;
  uint64_t tick = 0;
};

Cache& cache() {
  static Cache* const c = new Cache();  // lives to the end of the process, past other statics
  return *c;
}

LoaderCount running_loaders;

LoadStatus status_of(const Entry& entry) {
  if (const auto* l = std::get_if<LoadingEntry>(&entry)) return Loading{std::bit_cast<float>(l->progress->load())};
  if (const auto* r = std::get_if<ReadyEntry>(&entry)) return Ready{r->inst};
  return std::get<Failed>(entry);
}

// Keeps the two most recently used idle instruments; failures count as oldest. The lock is held.
void collect_garbage(Cache& c) {
  std::vector<std::pair<uint64_t, uint64_t>> idle;  // last use, key
  for (const auto& [key, entry] : c.map) {
    if (const auto* r = std::get_if<ReadyEntry>(&entry)) {
      if (r->inst.use_count() == 1) idle.emplace_back(r->last, key);
    } else if (std::holds_alternative<Failed>(entry)) {
      idle.emplace_back(0, key);
    }
  }
  std::stable_sort(idle.begin(), idle.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 2; i < idle.size(); ++i) c.map.erase(idle[i].second);
}

void run_loader(const fs::path& folder, double rate, uint64_t key, const std::shared_ptr<std::atomic<uint32_t>>& progress) {
  std::shared_ptr<const Inst> inst;
  std::string failure;
  if (auto manifest = Manifest::read(folder))
    inst = std::make_shared<const Inst>(load::load(key, folder, *manifest, progress.get(), rate));
  else
    failure = manifest.error().message;
  std::vector<std::weak_ptr<Slot>> waiters;
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  if (auto found = c.map.find(key); found != c.map.end()) {
    if (auto* l = std::get_if<LoadingEntry>(&found->second)) waiters = std::move(l->waiters);
    c.map.erase(found);
  }
  const uint64_t t = c.tick++;
  if (inst) {
    // Offered under the cache's lock: a player stores its new want before it requests, so a
    // loader either offers before that request answers or sees the new want.
    for (const auto& w : waiters)
      if (auto slot = w.lock(); slot && slot->want.load(std::memory_order_acquire) == key) slot->offer(inst);
    c.map.emplace(key, ReadyEntry{inst, t + 1});
  } else {
    c.map.emplace(key, Failed{failure});
  }
  c.finished.notify_all();
}

}  // namespace

namespace load {

LoadStatus request(const LoadSpec& spec, const std::shared_ptr<Slot>& slot) {
  const uint64_t key = spec.key();
  if (slot) slot->collect();
  Cache& c = cache();
  auto progress = std::make_shared<std::atomic<uint32_t>>(0u);
  {
    std::lock_guard lock(c.mutex);
    const uint64_t t = c.tick++;
    if (auto found = c.map.find(key); found != c.map.end()) {
      if (auto* r = std::get_if<ReadyEntry>(&found->second)) r->last = t + 1;
      if (auto* l = std::get_if<LoadingEntry>(&found->second); l && slot) l->waiters.push_back(slot);
      return status_of(found->second);
    }
    collect_garbage(c);
    LoadingEntry loading{{}, progress};
    if (slot) loading.waiters.push_back(slot);
    c.map.emplace(key, std::move(loading));
  }
  const fs::path folder = spec.path.value_or(fs::path());
  const double rate = spec.rate;
  try {
    running_loaders.started();
    std::thread([folder, rate, key, progress]() mutable {
      pthread_setname_np(pthread_self(), "sampled-load");
      {
        // Everything the loader owns is released before it stops counting itself.
        const fs::path own = std::move(folder);
        const auto word = std::move(progress);
        run_loader(own, rate, key, word);
      }
      running_loaders.ended();
    }).detach();
  } catch (const std::system_error& e) {
    running_loaders.ended();
    const std::string message = std::string("could not start the instrument loader: ") + std::strerror(e.code().value());
    std::lock_guard lock(c.mutex);
    c.map.insert_or_assign(key, Failed{message});
    c.finished.notify_all();
    return Failed{message};
  }
  return Loading{0.0f};
}

LoadStatus status(uint64_t key) {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  const auto found = c.map.find(key);
  if (found == c.map.end()) return Absent{};
  return status_of(found->second);
}

LoadStatus wait(uint64_t key, std::chrono::milliseconds timeout) {
  Cache& c = cache();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(c.mutex);
  for (;;) {
    const auto found = c.map.find(key);
    if (found == c.map.end()) return Absent{};
    if (!std::holds_alternative<LoadingEntry>(found->second)) return status_of(found->second);
    if (c.finished.wait_until(lock, deadline) == std::cv_status::timeout) {
      const auto again = c.map.find(key);
      if (again == c.map.end()) return Absent{};
      if (!std::holds_alternative<LoadingEntry>(again->second)) return status_of(again->second);
      return Loading{0.0f};
    }
  }
}

size_t loaders_running() { return running_loaders.running(); }

bool wait_for_loaders(std::chrono::milliseconds timeout) { return running_loaders.wait_idle(timeout); }

}  // namespace load

}  // namespace plenvor::dsp::sampled
