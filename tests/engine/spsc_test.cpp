// The single-producer single-consumer ring: order, capacity, the element a failed push gives
// back, and what happens to leftovers.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "spsc/ring.h"

namespace {

using plenvor::spsc::make;

TEST(SpscRing, KeepsOrderAcrossWrapAround) {
  auto [tx, rx] = make<int>(3);
  int next_in = 0, next_out = 0;
  // Ten rounds of two put 20 elements through a ring made for 3, so slots must be reused.
  for (int round = 0; round < 10; ++round) {
    for (int k = 0; k < 2; ++k) ASSERT_TRUE(tx.push(next_in++));
    for (int k = 0; k < 2; ++k) {
      auto v = rx.pop();
      ASSERT_TRUE(v);
      EXPECT_EQ(*v, next_out++);
    }
  }
  EXPECT_FALSE(rx.pop());
}

TEST(SpscRing, FullRingGivesTheElementBack) {
  auto [tx, rx] = make<std::unique_ptr<int>>(2);
  EXPECT_TRUE(tx.push(std::make_unique<int>(1)));
  EXPECT_TRUE(tx.push(std::make_unique<int>(2)));
  EXPECT_FALSE(tx.room());
  auto third = std::make_unique<int>(3);
  // The same variable is pushed twice: refused here it keeps its pointer, accepted below it is
  // left null.
  EXPECT_FALSE(tx.push(third));
  ASSERT_TRUE(third);
  EXPECT_EQ(*third, 3);
  EXPECT_EQ(**rx.pop(), 1);
  EXPECT_TRUE(tx.room());
  EXPECT_TRUE(tx.push(third));
  EXPECT_FALSE(third);
  EXPECT_EQ(**rx.pop(), 2);
  EXPECT_EQ(**rx.pop(), 3);
  EXPECT_FALSE(rx.pop());
}

// Counts live objects in an outside int, which must outlive every Counted.
struct Counted {
  explicit Counted(int* alive) : alive(alive) { ++*alive; }
  ~Counted() { --*alive; }
  int* alive;
};

TEST(SpscRing, LeftoversDieWithTheLastEnd) {
  int alive = 0;
  {
    auto ends = make<std::unique_ptr<Counted>>(8);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(ends.producer.push(std::make_unique<Counted>(&alive)));
    auto popped = ends.consumer.pop();
    // The popped element now belongs to the caller, so it still counts until reset().
    EXPECT_EQ(alive, 5);
    popped.reset();
    EXPECT_EQ(alive, 4);
    { auto consumer = std::move(ends.consumer); }
    EXPECT_EQ(alive, 4);  // the producer still holds the ring
  }
  // The four elements never popped were destroyed with the ring.
  EXPECT_EQ(alive, 0);
}

TEST(SpscRing, TwoThreadsTransferEverythingInOrder) {
  constexpr int N = 200000;
  auto [tx, rx] = make<int>(8);
  std::thread producer([&tx = tx] {
    // i advances only after a successful push, so a full ring means trying the same value again.
    for (int i = 0; i < N;)
      if (tx.push(i)) ++i;
  });
  int expected = 0;
  bool in_order = true;
  while (expected < N) {
    // &= does not short-circuit, so expected advances on each pop and the loop ends even after a
    // mismatch.
    if (auto v = rx.pop()) in_order &= *v == expected++;
  }
  // Joined first, so the final pop cannot race a push and an empty ring shows nothing extra was
  // sent.
  producer.join();
  EXPECT_TRUE(in_order);
  EXPECT_FALSE(rx.pop());
}

}  // namespace
