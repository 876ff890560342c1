// A watch over what a reader looked at in taps: a trace written or a meter moved since the look
// counts, one the reader did not look at, or a meter written again with its old value, does not.
#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "dsp/tap.h"
#include "dsp/tap_watch.h"

namespace {

using plenvor::dsp::FxTap;
using plenvor::dsp::TapWatch;

TEST(TapWatch, MovesOnlyWithWhatWasLookedAt) {
  FxTap tap(3, 64);
  TapWatch watch;
  std::array<float, 8> values{};
  {
    const TapWatch::Look look(watch);
    tap.ring(0).latest(values);
    static_cast<void>(tap.ring(1).written());
    static_cast<void>(tap.meter(5));
  }
  EXPECT_FALSE(watch.moved());
  tap.ring(2).write(1.0f);  // a trace not shown
  tap.set_meter(6, -3.0f);  // a meter not shown
  EXPECT_FALSE(watch.moved());
  tap.set_meter(5, 0.0f);  // the same value again
  EXPECT_FALSE(watch.moved());

  struct Case {
    const char* what;
    void (*change)(FxTap&);
  };
  const Case cases[] = {
      {"a trace read by latest", [](FxTap& t) { t.ring(0).write(0.0f); }},
      {"a trace whose count was read", [](FxTap& t) { t.ring(1).write_block(std::array<float, 2>{}); }},
      {"a meter", [](FxTap& t) { t.set_meter(5, -12.0f); }},
  };
  for (const Case& c : cases) {
    FxTap fresh(3, 64);
    {
      const TapWatch::Look look(watch);  // forgets the last look
      fresh.ring(0).latest(values);
      static_cast<void>(fresh.ring(1).written());
      static_cast<void>(fresh.meter(5));
    }
    EXPECT_FALSE(watch.moved()) << c.what;
    c.change(fresh);
    EXPECT_TRUE(watch.moved()) << c.what;
  }
}

TEST(TapWatch, RecordsOnlyItsOwnThreadWhileTheLookLasts) {
  FxTap tap(1, 64);
  TapWatch watch;
  {
    const TapWatch::Look look(watch);
    std::thread([&] { static_cast<void>(tap.meter(0)); }).join();  // another reader's look
  }
  static_cast<void>(tap.ring(0).written());  // after the look
  tap.set_meter(0, 1.0f);
  tap.ring(0).write(1.0f);
  EXPECT_FALSE(watch.moved());
}

TEST(TapWatch, TooManyTracesAlwaysCountAsMoved) {
  FxTap tap(TapWatch::MAX_RINGS + 1, 4);
  TapWatch watch;
  {
    const TapWatch::Look look(watch);
    for (const auto& ring : tap.rings()) static_cast<void>(ring.written());
  }
  EXPECT_TRUE(watch.moved());
}

}  // namespace
