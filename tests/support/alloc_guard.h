// Counting every allocation and free a thread makes while a guard is armed on it. The test
// binaries replace the global operator new and delete (all forms) with counting ones.
#pragma once

#include <cstddef>
#include <ostream>
#include <utility>

#include <gtest/gtest.h>

namespace plenvor::test {

struct AllocCounts {
  size_t allocs = 0;  // calls of any operator new
  size_t frees = 0;   // calls of any operator delete with a non-null pointer
  size_t bytes = 0;   // bytes asked for by those allocations

  bool operator==(const AllocCounts&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const AllocCounts& c) {
  return os << c.allocs << " allocation(s) of " << c.bytes << " bytes, " << c.frees << " free(s)";
}

// While alive, every allocation and free on the constructing thread is counted into `counts`.
// It only records, so it is safe on any thread (an audio thread included); check the counts on the
// test's thread afterwards. Scopes nest: an inner scope's counts are added to the outer one when
// it ends. Destroy it on the thread that made it.
class NoAllocScope {
 public:
  NoAllocScope();
  ~NoAllocScope();
  NoAllocScope(const NoAllocScope&) = delete;
  NoAllocScope& operator=(const NoAllocScope&) = delete;

  const AllocCounts& counts() const { return counts_; }

 private:
  AllocCounts counts_;
  AllocCounts* outer_;  // the enclosing scope's counts on this thread, if any
};

// Runs `f` under a guard and answers what it allocated and freed.
template <class F>
AllocCounts count_allocs(F&& f) {
  NoAllocScope scope;
  std::forward<F>(f)();
  return scope.counts();
}

}  // namespace plenvor::test

// Fails the test (without stopping it) when the statement allocates or frees on this thread.
#define EXPECT_NO_ALLOC(...) \
  EXPECT_EQ(::plenvor::test::count_allocs([&] { __VA_ARGS__; }), ::plenvor::test::AllocCounts{})
