// A main thread and an audio thread exchanging editor events and core swaps at full speed.
// Under ThreadSanitizer (make test PRESET=tsan) it runs 100,000 events; elsewhere a tenth.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "clap/driver.h"
#include "clap/test_processors.h"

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

    auto serve_main_thread = [&] { d.plugin->on_main_thread(d.plugin); };
    const auto* render =
        static_cast<const clap_plugin_render*>(d.plugin->get_extension(d.plugin, CLAP_EXT_RENDER));
    ASSERT_NE(render, nullptr);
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
        // Every other core is an editor edit's, which crossfades; the others switch the render mode.
        if (i % (2 * SWAP_EVERY) == 0) {
          d.inst().dirty = true;
          d.inst().pump_edits(true);
          EXPECT_FALSE(d.inst().dirty);
        } else {
          EXPECT_TRUE(render->set(d.plugin, d.inst().offline ? CLAP_RENDER_REALTIME : CLAP_RENDER_OFFLINE));
        }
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
