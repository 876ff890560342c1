// Replacement global allocation functions. Every form funnels into allocate()/release(), which
// count into the thread's armed scope, if any, before calling malloc/free. The scope pointer is a
// trivially constructed thread_local, so reading it never allocates or recurses.
#include "support/alloc_guard.h"

#include <cstdlib>
#include <new>

namespace plenvor::test {
namespace {

thread_local AllocCounts* t_counts = nullptr;  // the innermost armed scope's counts
// Null when nothing is to fail, either because no FailAllocScope is alive on this thread or
// because an AllowAllocScope has lifted it.
thread_local FailAllocScope* t_failing = nullptr;

// Runs before the allocation is tried, so a request that is then refused still counts, with its
// full size in bytes.
void note_alloc(size_t size) {
  if (AllocCounts* c = t_counts) {
    ++c->allocs;
    c->bytes += size;
  }
}

void note_free(void* p) {
  if (p)
    if (AllocCounts* c = t_counts) ++c->frees;
}

// Plain or over-aligned allocation with the standard's new-handler loop.
void* try_allocate(size_t size, size_t align) {
  // malloc(0) may answer null, which the loop in allocate() would take for exhausted memory;
  // operator new has to give a real pointer even for zero bytes. The count has already recorded
  // the request as 0 bytes.
  if (size == 0) size = 1;
  if (align <= alignof(std::max_align_t)) return std::malloc(size);
  // posix_memalign needs a power of two that is a multiple of the pointer size, which a valid
  // alignment above max_align_t is. Its blocks go back through plain free, so release() needs no
  // alignment.
  void* p = nullptr;
  return posix_memalign(&p, align, size) == 0 ? p : nullptr;
}

void* allocate(size_t size, size_t align) {
  note_alloc(size);
  // An injected failure throws at once and skips the new-handler, which might otherwise make the
  // request succeed.
  if (t_failing && t_failing->refuse()) throw std::bad_alloc();
  for (;;) {
    if (void* p = try_allocate(size, align)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    // The handler has to free memory, install another handler, throw or end the program; one that
    // just returns makes this loop spin for as long as memory is short.
    handler();
  }
}

void* allocate_nothrow(size_t size, size_t align) noexcept {
  try {
    return allocate(size, align);
  } catch (...) {
    return nullptr;
  }
}

void release(void* p) noexcept {
  note_free(p);
  std::free(p);
}

constexpr size_t PLAIN = alignof(std::max_align_t);

}  // namespace

FailAllocScope::FailAllocScope(size_t allowed) : left_(allowed) { t_failing = this; }

FailAllocScope::~FailAllocScope() { t_failing = nullptr; }

// Fails exactly one request per scope. With `allowed` 2 the first two calls count left_ down to 0,
// the third sets refused_ and answers true, and the fourth onwards answer false.
bool FailAllocScope::refuse() {
  if (refused_) return false;
  if (left_ > 0) {
    --left_;
    return false;
  }
  refused_ = true;
  return true;
}

// Requests made while lifted do not reach refuse(), so they use up none of the allowed ones. The
// FailAllocScope must outlive this object, which puts the pointer back.
AllowAllocScope::AllowAllocScope() : lifted_(t_failing) { t_failing = nullptr; }

AllowAllocScope::~AllowAllocScope() { t_failing = lifted_; }

NoAllocScope::NoAllocScope() : outer_(t_counts) { t_counts = &counts_; }

// Scopes must end in reverse order of creation, since each one reinstates the pointer it found.
NoAllocScope::~NoAllocScope() {
  t_counts = outer_;
  if (outer_) {
    outer_->allocs += counts_.allocs;
    outer_->frees += counts_.frees;
    outer_->bytes += counts_.bytes;
  }
}

}  // namespace plenvor::test

using plenvor::test::allocate;
using plenvor::test::allocate_nothrow;
using plenvor::test::PLAIN;
using plenvor::test::release;

void* operator new(size_t n) { return allocate(n, PLAIN); }
void* operator new[](size_t n) { return allocate(n, PLAIN); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return allocate_nothrow(n, PLAIN); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return allocate_nothrow(n, PLAIN); }
void* operator new(size_t n, std::align_val_t a) { return allocate(n, static_cast<size_t>(a)); }
void* operator new[](size_t n, std::align_val_t a) { return allocate(n, static_cast<size_t>(a)); }
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate_nothrow(n, static_cast<size_t>(a));
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate_nothrow(n, static_cast<size_t>(a));
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { release(p); }
