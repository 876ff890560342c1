// A main thread and an audio thread exchanging editor events and core swaps at full speed.
// Under ThreadSanitizer (make test PRESET=tsan) it runs 100,000 events; elsewhere a tenth.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "driver.h"
#include "test_processors.h"

namespace {

using namespace plenvor::clap;
using namespace plenvor::test;

#if defined(__SANITIZE_THREAD__)
constexpr int EVENTS = 100000;
#else
constexpr int EVENTS = 10000;
#endif
constexpr int SWAP_EVERY = 50;
constexpr uint32_t RANGE = 1;

TEST(RealtimeStress, EditorEventsAndCoreSwapsAcrossThreads) {
  use_test_processors();
  {
    Driver d("gate");
    ASSERT_TRUE(d.activate());
    std::fill(d.in_left.begin(), d.in_left.end(), 0.5f);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
      while (!stop.load()) {
        d.run(64);
        ++blocks;
      }
    });

    auto serve_main_thread = [&] {
      if (d.shared().is_set(FLAG_RETIRED)) d.plugin->on_main_thread(d.plugin);
    };
    int swaps = 0;
    for (int i = 1; i <= EVENTS; ++i) {
      GuiEv ev = i % 3 == 0 ? GuiEv{GuiEv::NOTE_ON, 60, 90, 0, 0}
                            : GuiEv{GuiEv::SET, 0, 0, RANGE, -static_cast<double>(i % 80)};
      while (!d.inst().gui_producer.push(ev)) {
        serve_main_thread();
        std::this_thread::yield();
      }
      if (i % SWAP_EVERY == 0) {
        while (!d.inst().ends->new_cores.room()) {
          serve_main_thread();
          std::this_thread::yield();
        }
        d.send_core(i % (2 * SWAP_EVERY) == 0);  // every other one crossfades
        ++swaps;
      }
      serve_main_thread();
    }
    // A final marker value, then wait until the audio thread has gathered everything.
    const double marker = -80.0;
    while (!d.inst().gui_producer.push(GuiEv{GuiEv::SET, 0, 0, RANGE, marker})) std::this_thread::yield();
    while (d.shared().value(RANGE) != marker) {
      serve_main_thread();
      std::this_thread::yield();
    }
    // Enough blocks for every queued core to be installed.
    int seen = blocks.load();
    while (blocks.load() < seen + static_cast<int>(CORE_RING_CAPACITY) + 1) std::this_thread::yield();
    stop = true;
    audio.join();
    EXPECT_EQ(swaps, EVENTS / SWAP_EVERY);
    EXPECT_EQ(d.rt().core->params.at("range_db"), marker);
    serve_main_thread();
  }
  EXPECT_EQ(processors_alive.load(), 0);
}

}  // namespace
