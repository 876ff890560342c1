#include "workers/bundle_static.h"

#include <mutex>

namespace plenvor::workers {

namespace {

std::mutex statics_mutex;  // guards the list and the making; constant-initialised
BundleStaticBase* made = nullptr;

}  // namespace

void* BundleStaticBase::object() {
  if (void* o = object_.load(std::memory_order_acquire)) return o;
  std::lock_guard lock(statics_mutex);
  if (void* o = object_.load(std::memory_order_relaxed)) return o;
  void* o = make_();
  next_ = made;
  made = this;
  object_.store(o, std::memory_order_release);
  return o;
}

void free_bundle_statics() {
  for (;;) {
    BundleStaticBase* s = nullptr;
    void* o = nullptr;
    {
      std::lock_guard lock(statics_mutex);
      s = made;
      if (!s) return;
      made = s->next_;
      s->next_ = nullptr;
      o = s->object_.exchange(nullptr, std::memory_order_acq_rel);
    }
    // Outside the lock: an object's destructor may release objects that use another bundle static.
    s->destroy_(o);
  }
}

}  // namespace plenvor::workers
