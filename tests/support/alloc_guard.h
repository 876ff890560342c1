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

// While alive, the allocation on the constructing thread that follows `allowed` successful ones
// fails as when memory runs out (operator new throws std::bad_alloc, its nothrow forms answer
// null); the ones after it succeed again, as they do when an oversized request was refused. For
// testing what code does when memory runs out at each of its allocations in turn. Scopes do not
// nest; destroy it on the thread that made it.
class FailAllocScope {
 public:
  explicit FailAllocScope(size_t allowed);
  ~FailAllocScope();
  FailAllocScope(const FailAllocScope&) = delete;
  FailAllocScope& operator=(const FailAllocScope&) = delete;

  // Whether an allocation has been refused.
  bool refused() const { return refused_; }

  // Called by the allocation functions: true when this allocation is to fail.
  bool refuse();

 private:
  size_t left_;
  bool refused_ = false;
};

// While alive, a FailAllocScope of this thread is lifted: for a test host's own bookkeeping in
// callbacks that the plug-in makes while its allocations are failing.
class AllowAllocScope {
 public:
  AllowAllocScope();
  ~AllowAllocScope();
  AllowAllocScope(const AllowAllocScope&) = delete;
  AllowAllocScope& operator=(const AllowAllocScope&) = delete;

 private:
  FailAllocScope* lifted_;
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
