// A process-wide object (a cache, a status table) made on first use and freed by
// `free_bundle_statics` when the bundle is about to be unloaded, after every worker has been
// joined, so that nothing of the bundle's stays in the host's memory. It is never destroyed at the
// end of the process: a thread still running then keeps finding it.
#pragma once

#include <atomic>

namespace plenvor::workers {

class BundleStaticBase {
 public:
  constexpr BundleStaticBase(void* (*make)(), void (*destroy)(void*)) : make_(make), destroy_(destroy) {}

 protected:
  // The object, made (and listed for freeing) on first use.
  void* object();

 private:
  friend void free_bundle_statics();
  void* (*make_)();
  void (*destroy_)(void*);
  std::atomic<void*> object_{nullptr};
  BundleStaticBase* next_ = nullptr;  // the list of made objects, newest first
};

// Declared at namespace scope (constant-initialised, nothing to destroy at exit).
template <class T>
class BundleStatic : BundleStaticBase {
 public:
  constexpr BundleStatic()
      : BundleStaticBase([]() -> void* { return new T(); }, [](void* p) { delete static_cast<T*>(p); }) {}
  T& get() { return *static_cast<T*>(object()); }
};

// [main-thread] Frees every object made so far, newest first; the next use makes a new one. Only
// once no other thread can use them (the bundle's deinit, after `stop_all`).
void free_bundle_statics();

}  // namespace plenvor::workers
