#include <gtest/gtest.h>

#include "hash/fnv1a.h"

namespace {

using plenvor::hash::fnv1a32;

// Expected values computed independently with Python:
//   h = 0x811C9DC5; for b in s.encode(): h = ((h ^ b) * 0x01000193) % 2**32
TEST(Fnv1a, KnownVectors) {
  EXPECT_EQ(fnv1a32(""), 0x811C9DC5u);
  EXPECT_EQ(fnv1a32("a"), 0xE40C292Cu);
  EXPECT_EQ(fnv1a32("foobar"), 0xBF9CF968u);
  // Bytes are unsigned: a high byte must not be sign-extended before the xor.
  EXPECT_EQ(fnv1a32("\xc3\xa9"), 0x1E9DE8C1u);
}

}  // namespace
