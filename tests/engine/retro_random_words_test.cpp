#include "dsp/color/retro/random_words.h"

#include <gtest/gtest.h>

#include "dsp/color/retro/retro.h"

namespace {

using plenvor::dsp::color::retro::RandomWords;
using plenvor::dsp::color::retro::Xorshift;

// The words made ahead in batches are the source's own sequence, word for word, however many are
// asked for at a time (runs that need few words, runs that need nearly a batch, refills that keep
// what is left of the last batch), and a restart begins it again.
TEST(RetroRandomWords, BatchesServeTheSourceSequence) {
  RandomWords ahead;
  for (int round = 0; round < 2; ++round) {
    Xorshift serial;
    const size_t asks[] = {1, 15, 480, 7, 512, 300, 33, 480, 2, 1};
    size_t served = 0;
    for (int pass = 0; pass < 6; ++pass)
      for (size_t ask : asks) {
        ahead.ensure(ask);
        for (size_t i = 0; i < ask; ++i, ++served) ASSERT_EQ(ahead.next(), serial.next()) << served;
      }
    EXPECT_GT(served, 8 * RandomWords::BATCH);
    ahead.restart();
  }
}

}  // namespace
