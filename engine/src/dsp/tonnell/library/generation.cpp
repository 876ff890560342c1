/*
 * Announces installed kits in two ways: by a counter that can be polled without a lock, and by a
 * mutex-guarded list of listeners that installed_now empties, calls and refills with those that
 * want to stay.
 */
#include "dsp/tonnell/library/generation.h"
#include "workers/bundle_static.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace plenvor::dsp::tonnell::library {

namespace {

std::atomic<uint64_t> GENERATION{0};

struct Listeners {
  std::mutex mutex;
  std::vector<Listener> list;
};

workers::BundleStatic<Listeners> the_listeners;

Listeners& listeners() { return the_listeners.get(); }

}  // namespace

uint64_t generation() { return GENERATION.load(std::memory_order_acquire); }

void add_listener(Listener listener) {
  Listeners& l = listeners();
  std::lock_guard lock(l.mutex);
  l.list.push_back(std::move(listener));
}

void installed_now(const std::string& id) {
  // Raised before the listeners run, so that one that reads generation() already sees the new
  // value.
  GENERATION.fetch_add(1, std::memory_order_seq_cst);
  Listeners& l = listeners();
  std::vector<Listener> taken;
  {
    std::lock_guard lock(l.mutex);
    taken.swap(l.list);
  }
  // Unlocked while they run: a listener may register others or announce another kit.
  std::vector<Listener> kept;
  for (Listener& listener : taken)
    if (listener(id)) kept.push_back(std::move(listener));
  std::lock_guard lock(l.mutex);
  // Appended rather than assigned, since listeners registered during the calls are already in the
  // list.
  l.list.insert(l.list.end(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
}

}  // namespace plenvor::dsp::tonnell::library
