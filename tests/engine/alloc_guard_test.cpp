/*
 * Checks the allocation counter by running small pieces of code with known heap use and comparing
 * the allocations, frees and bytes it reports. Counts are taken either by count_allocs around a
 * callable or from a NoAllocScope read while it is alive. The cases store their pointers in
 * g_sink, which some also use to hand a live block to a later statement that frees it.
 */
#include "support/alloc_guard.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

using plenvor::test::AllocCounts;
using plenvor::test::count_allocs;
using plenvor::test::NoAllocScope;

// A volatile sink keeps the compiler from removing new/delete pairs whose result is unused; one
// per thread, so threads that use it do not race.
thread_local void* volatile g_sink = nullptr;

// An alignment of 64 is above what plain operator new guarantees on common platforms, so new Wide
// goes through the aligned overloads.
struct alignas(64) Wide {
  char bytes[64];
};

// Publishes a fresh object before deleting it, so the pair cannot be optimised away.
template <class T>
void pass_through(T* p) {
  g_sink = p;
  delete p;
}
template <class T>
void pass_through_array(T* p) {
  g_sink = p;
  delete[] p;
}

TEST(AllocGuard, CountsEveryFormOfNewAndDelete) {
  struct Case {
    const char* what;
    void (*run)();
  };
  const Case cases[] = {
      {"new/delete", [] { pass_through(new int(5)); }},
      {"new[]/delete[]", [] { pass_through_array(new int[8]); }},
      {"nothrow new", [] { pass_through(new (std::nothrow) int(1)); }},
      {"nothrow new[]", [] { pass_through_array(new (std::nothrow) int[3]); }},
      {"aligned new", [] { pass_through(new Wide); }},
      {"aligned new[]", [] { pass_through_array(new Wide[2]); }},
      {"aligned nothrow new", [] { pass_through(new (std::nothrow) Wide); }},
      {"explicit operator calls",
       [] {
         void* p = ::operator new (16, std::align_val_t{128});
         g_sink = p;
         ::operator delete (p, 16, std::align_val_t{128});
       }},
      {"make_unique", [] { g_sink = std::make_unique<double>(2.0).get(); }},
      {"string growth inside the library",
       [] {
         // 100 characters exceed the small-string buffer of the common standard libraries, so the
         // text needs one heap block.
         std::string s(100, 'x');
         g_sink = s.data();
       }},
  };
  for (const auto& c : cases) {
    AllocCounts got = count_allocs(c.run);
    EXPECT_EQ(got.allocs, 1u) << c.what;
    EXPECT_EQ(got.frees, 1u) << c.what;
  }
}

TEST(AllocGuard, AlignedAllocationsAreAligned) {
  auto p = std::make_unique<Wide[]>(3);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p.get()) % 64, 0u);
  void* q = ::operator new (24, std::align_val_t{4096});
  EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 4096, 0u);
  ::operator delete (q, std::align_val_t{4096});
}

TEST(AllocGuard, CountsBytesAndIgnoresNullFrees) {
  AllocCounts got = count_allocs([] {
    // The vector dies inside the lambda, so its free is counted; deleting null adds none, which
    // leaves 1 allocation, 1 free and 1000 bytes.
    std::vector<char> v;
    v.reserve(1000);
    g_sink = v.data();
    delete static_cast<int*>(nullptr);
  });
  EXPECT_EQ(got, (AllocCounts{1, 1, 1000}));
}

TEST(AllocGuard, NothingIsCountedOutsideAScope) {
  std::unique_ptr<int> kept;
  AllocCounts inside;
  {
    NoAllocScope scope;
    kept = std::make_unique<int>(1);
    g_sink = kept.get();
    // Read while kept still owns the int, hence no frees.
    inside = scope.counts();
  }
  kept.reset();  // after the scope ended
  EXPECT_EQ(inside, (AllocCounts{1, 0, sizeof(int)}));
}

TEST(AllocGuard, NestedScopesAddToTheOuterOne) {
  NoAllocScope outer;
  AllocCounts inner = count_allocs([] { g_sink = new char[10]; });
  // Freed after the inner count ended but within outer: inner has 1 allocation and 0 frees, outer
  // has 1 and 1.
  delete[] static_cast<char*>(g_sink);
  EXPECT_EQ(inner, (AllocCounts{1, 0, 10}));
  EXPECT_EQ(outer.counts(), (AllocCounts{1, 1, 10}));
}

// The guard records per thread: an armed worker counts its own allocations, while the test's
// thread allocating at the same time counts nothing into it.
TEST(AllocGuard, WorksOnAnotherThreadAndOnlyForThatThread) {
  AllocCounts worker_counts;
  AllocCounts clean_counts;
  std::thread worker([&] {
    {
      NoAllocScope scope;
      std::vector<int> v(4);
      g_sink = v.data();
      // Taken before v is destroyed; the main thread reads it only after join.
      worker_counts = scope.counts();
    }
    clean_counts = count_allocs([] {});
  });
  for (int i = 0; i < 100; ++i) g_sink = std::make_unique<int>(i).get();
  worker.join();
  EXPECT_EQ(worker_counts.allocs, 1u);
  EXPECT_EQ(clean_counts, AllocCounts{});
}

TEST(AllocGuard, ExpectNoAllocFailsOnAnAllocationOnly) {
  // Order matters: this int stays allocated in g_sink for the next statement to delete.
  // EXPECT_NONFATAL_FAILURE cannot use local variables, but g_sink has namespace scope.
  EXPECT_NONFATAL_FAILURE(EXPECT_NO_ALLOC(g_sink = new int(1)), "1 allocation(s) of 4 bytes, 0 free(s)");
  EXPECT_NONFATAL_FAILURE(EXPECT_NO_ALLOC(delete static_cast<int*>(g_sink)),
                          "0 allocation(s) of 0 bytes, 1 free(s)");
  int a = 2;
  EXPECT_NO_ALLOC(a *= 21);
  EXPECT_EQ(a, 42);
}

}  // namespace
