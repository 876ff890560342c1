#include "dsp/tonnell/kit/cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "dsp/loader_count.h"
#include "dsp/tonnell/kit/paths.h"
#include "hash/siphash.h"
#include "text/case.h"

namespace plenvor::dsp::tonnell::kit {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Keys

uint64_t LoadSpec::key() const {
  hash::SipHasher13 h;
  hash_path(h, dir);
  h.write(write_assigns(assigns));
  h.write_u8(0xFF);
  h.write_u64(rate > 0.0 ? static_cast<uint64_t>(std::llround(std::min(rate, 1e18))) : 0);
  std::vector<std::string> muted;
  for (const std::string& m : muted_mics) muted.push_back(text::to_lower(m));
  std::sort(muted.begin(), muted.end());
  h.write_u64(muted.size());
  for (const std::string& m : muted) {
    h.write(m);
    h.write_u8(0xFF);
  }
  struct stat st{};
  if (::stat((dir / "kit.json").c_str(), &st) == 0 && st.st_mtim.tv_nsec >= 0 && st.st_mtim.tv_nsec < 1000000000) {
    h.write_u64(1);
    h.write_u64(static_cast<uint64_t>(static_cast<int64_t>(st.st_mtim.tv_sec)));
    h.write_u32(static_cast<uint32_t>(st.st_mtim.tv_nsec));
  } else {
    h.write_u64(0);
  }
  const uint64_t k = h.finish();
  return k <= 1 ? 1 : k;
}

// ---------------------------------------------------------------------------------------------
// Slots

Slot::~Slot() {
  delete offered_.exchange(nullptr);
  delete returned_.exchange(nullptr);
}

void Slot::offer(std::shared_ptr<const Kit> kit) {
  auto* holder = new Holder{kit};
  {
    std::lock_guard lock(latest_mutex_);
    latest_ = std::move(kit);
  }
  delete offered_.exchange(holder, std::memory_order_acq_rel);
  collect();
}

Slot::Holder* Slot::pick_up() {
  if (returned_.load(std::memory_order_acquire) != nullptr) return nullptr;
  return offered_.exchange(nullptr, std::memory_order_acq_rel);
}

bool Slot::give_back(Holder* holder) {
  if (holder == nullptr) return true;
  Holder* empty = nullptr;
  return returned_.compare_exchange_strong(empty, holder, std::memory_order_acq_rel);
}

void Slot::collect() { delete returned_.exchange(nullptr, std::memory_order_acq_rel); }

std::shared_ptr<const Kit> Slot::latest() const {
  std::lock_guard lock(latest_mutex_);
  return latest_;
}

// ---------------------------------------------------------------------------------------------
// The cache

namespace {

struct LoadingEntry {
  std::vector<std::weak_ptr<Slot>> waiters;
  std::string name;
  std::shared_ptr<std::atomic<uint32_t>> progress;
};
struct ReadyEntry {
  std::shared_ptr<const Kit> kit;
  uint64_t stamp = 0;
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

// What an entry tells a caller; the lock is held.
Status status_of(const Entry& entry) {
  if (const auto* l = std::get_if<LoadingEntry>(&entry)) return Loading{progress_value(l->progress->load())};
  if (const auto* r = std::get_if<ReadyEntry>(&entry)) return Ready{r->kit};
  return std::get<Failed>(entry);
}

// Keeps the two newest idle kits and failures; the lock is held.
void collect_garbage(Cache& c) {
  std::vector<std::pair<uint64_t, uint64_t>> idle;  // stamp, key
  for (const auto& [key, entry] : c.map) {
    if (const auto* r = std::get_if<ReadyEntry>(&entry)) {
      if (r->kit.use_count() == 1) idle.emplace_back(r->stamp, key);
    } else if (std::holds_alternative<Failed>(entry)) {
      idle.emplace_back(0, key);
    }
  }
  std::stable_sort(idle.begin(), idle.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 2; i < idle.size(); ++i) c.map.erase(idle[i].second);
}

// The loader thread's body: the kit, or the manifest's message, into the cache and the waiting slots.
void run_loader(const LoadSpec& spec, uint64_t key, const std::shared_ptr<std::atomic<uint32_t>>& progress) {
  std::shared_ptr<const Kit> kit;
  std::string failure;
  if (auto manifest = Manifest::read(spec.dir)) {
    const Manifest merged = effective(*manifest, spec.assigns);
    kit = std::make_shared<const Kit>(load(key, spec.dir, merged, spec.muted_mics, progress.get(), spec.rate, spec.assigns));
  } else {
    failure = manifest.error().message;
  }
  std::vector<std::weak_ptr<Slot>> waiters;
  Cache& c = cache();
  {
    std::lock_guard lock(c.mutex);
    if (auto found = c.map.find(key); found != c.map.end()) {
      if (auto* l = std::get_if<LoadingEntry>(&found->second)) waiters = std::move(l->waiters);
      c.map.erase(found);
    }
    const uint64_t stamp = ++c.tick;
    if (kit) {
      // Offered under the cache's lock: an instance stores its new key before it requests, so a
      // loader either offers before that request's answer is handed over or sees the new key.
      // The slot's own lock is a leaf: nothing else is locked while it is held.
      for (const auto& w : waiters)
        if (auto slot = w.lock(); slot && slot->key.load() == key) slot->offer(kit);
      c.map.emplace(key, ReadyEntry{kit, stamp});
    } else {
      c.map.emplace(key, Failed{failure});
    }
    c.finished.notify_all();
  }
}

}  // namespace

Status request(const LoadSpec& spec, const std::shared_ptr<Slot>& slot) {
  const uint64_t key = spec.key();
  Cache& c = cache();
  auto progress = std::make_shared<std::atomic<uint32_t>>(progress_bits(0.0f));
  {
    std::lock_guard lock(c.mutex);
    ++c.tick;
    if (auto found = c.map.find(key); found != c.map.end()) {
      if (auto* r = std::get_if<ReadyEntry>(&found->second)) r->stamp = c.tick;
      if (auto* l = std::get_if<LoadingEntry>(&found->second); l && slot) l->waiters.push_back(slot);
      return status_of(found->second);
    }
    collect_garbage(c);
    LoadingEntry loading{{}, folder_name(spec.dir), progress};
    if (slot) loading.waiters.push_back(slot);
    c.map.emplace(key, std::move(loading));
  }
  try {
    running_loaders.started();
    std::thread([spec, key, progress]() mutable {
      // Thread names hold at most 15 characters; a longer one is refused and the name not set.
      pthread_setname_np(pthread_self(), std::string("tonnell-kit-load").substr(0, 15).c_str());
      {
        // Everything the loader owns is released before it stops counting itself.
        const LoadSpec own = std::move(spec);
        const auto word = std::move(progress);
        run_loader(own, key, word);
      }
      running_loaders.ended();
    }).detach();
  } catch (const std::system_error& e) {
    running_loaders.ended();
    const std::string why = std::strerror(e.code().value());
    std::lock_guard lock(c.mutex);
    c.map.insert_or_assign(key, Failed{"could not start the kit loader: " + why});
    c.finished.notify_all();
    return Failed{why};
  }
  return Loading{0.0f};
}

Status status(uint64_t key) {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  const auto found = c.map.find(key);
  if (found == c.map.end()) return Absent{};
  return status_of(found->second);
}

Status wait(uint64_t key, std::chrono::milliseconds timeout) {
  Cache& c = cache();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(c.mutex);
  for (;;) {
    const auto found = c.map.find(key);
    if (found == c.map.end()) return Absent{};
    if (!std::holds_alternative<LoadingEntry>(found->second)) return status_of(found->second);
    if (c.finished.wait_until(lock, deadline) == std::cv_status::timeout) {
      const auto again = c.map.find(key);
      if (again == c.map.end() || !std::holds_alternative<LoadingEntry>(again->second))
        return again == c.map.end() ? Status{Absent{}} : status_of(again->second);
      return Loading{0.0f};
    }
  }
}

std::vector<std::tuple<std::string, uint64_t, uint64_t>> report() {
  std::vector<std::tuple<std::string, uint64_t, uint64_t>> rows;
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  for (const auto& [key, entry] : c.map) {
    if (const auto* l = std::get_if<LoadingEntry>(&entry)) {
      rows.emplace_back(l->name + " (loading)", 0, 0);
    } else if (const auto* r = std::get_if<ReadyEntry>(&entry)) {
      rows.emplace_back(r->kit->manifest.name, r->kit->bytes, static_cast<uint64_t>(r->kit.use_count() - 1));
    }
  }
  return rows;
}

size_t loaders_running() { return running_loaders.running(); }

bool wait_for_loaders(std::chrono::milliseconds timeout) { return running_loaders.wait_idle(timeout); }

}  // namespace plenvor::dsp::tonnell::kit
