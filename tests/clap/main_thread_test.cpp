// The main thread's service: edit rebuilds under their 40 ms throttle, cores that find the
// new-core ring full, and the requests of the flags word served by on_main_thread.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "clap/driver.h"
#include "clap/test_processors.h"
#include "dsp/factory.h"
#include "support/alloc_guard.h"

namespace {

using namespace plenvor::clap;
using namespace plenvor::test;
using Clock = std::chrono::steady_clock;

// The base of 1000 s keeps negative offsets such as -1 µs well after the clock's epoch, so a test
// can place "now" before the last build.
Clock::time_point at_us(int64_t us) {
  return Clock::time_point(std::chrono::seconds(1000) + std::chrono::microseconds(us));
}
Clock::time_point at_ms(int64_t ms) { return at_us(ms * 1000); }

class MainThread : public ::testing::Test {
 protected:
  // Runs before each test, ahead of any Driver, because the tests cast the running processor to
  // Probe or PassNotes.
  void SetUp() override { use_test_processors(); }
};

// An edit as the editor makes it: a new state text, dirty, then a pump at `when`.
void edit(Driver& d, const char* text, Clock::time_point when) {
  d.inst().state = text;
  d.inst().dirty = true;
  ++d.inst().state_revision;
  // Not forced, so the throttle decides whether this edit builds a core now or stays dirty for a
  // later pump.
  d.inst().pump_edits(false, when);
}

// Needs an activated driver whose processor is a Probe; the cast is to a reference, so any other
// type throws instead of giving a null pointer.
std::string running_state(Driver& d) { return dynamic_cast<Probe&>(*d.rt().core->processor).state; }

void fill_new_core_ring(Driver& d) {
  // No block runs in between, so nothing leaves the ring while it fills. A failed ASSERT returns
  // from this helper only, not from the calling test.
  for (size_t i = 0; i < CORE_RING_CAPACITY; ++i) ASSERT_TRUE(d.send_core(false));
}

void service(Driver& d) { d.plugin->on_main_thread(d.plugin); }

TEST_F(MainThread, EditRebuildsAreThrottled) {
  struct Case {
    std::optional<int64_t> last_us;  // the last edit build
    int64_t now_us;
    bool force, sent;
  };
  // The limit is inclusive: 39'999 µs after the last build is refused and 40'000 is sent. A "now"
  // before the last build counts as too early, and force passes in every case.
  const Case cases[] = {
      {std::nullopt, 0, false, true},
      {0, 10'000, false, false},
      {0, 39'999, false, false},
      {0, 40'000, false, true},
      {0, -1, false, false},
      {0, 5'000, true, true},
      {0, -1, true, true},
  };
  for (const auto& c : cases) {
    Driver d("gate");
    ASSERT_TRUE(d.activate());
    if (c.last_us) d.inst().last_edit_build = at_us(*c.last_us);
    d.inst().dirty = true;
    // Activation builds a processor of its own, so the count starts after it.
    const int made = processors_made;
    d.inst().pump_edits(c.force, at_us(c.now_us));
    std::string label = "last " + (c.last_us ? std::to_string(*c.last_us) : "none") + " now " +
                        std::to_string(c.now_us) + (c.force ? " forced" : "");
    EXPECT_EQ(processors_made - made, c.sent ? 1 : 0) << label;
    EXPECT_EQ(d.inst().dirty, !c.sent) << label;
    EXPECT_EQ(d.host.processes.load(), c.sent ? 1u : 0u) << label;
    // A sent edit moves the time to its own "now", even backwards to -1 when forced; a throttled
    // one leaves the old time, or the wait would start over with each try.
    std::optional<Clock::time_point> last;
    if (c.sent)
      last = at_us(c.now_us);
    else if (c.last_us)
      last = at_us(*c.last_us);
    EXPECT_EQ(d.inst().last_edit_build, last) << label;
  }
}

TEST_F(MainThread, EditsInQuickSuccessionSendTheFirstAndTheLatest) {
  Driver d("gate");
  ASSERT_TRUE(d.activate());
  const int made = processors_made;
  edit(d, "a", at_ms(0));
  edit(d, "b", at_ms(10));
  edit(d, "c", at_ms(20));
  d.run(16);
  EXPECT_EQ(running_state(d), "a");
  // A core sent for an edit fades in over the old one, unlike the cores for a whole new state
  // further down.
  EXPECT_TRUE(d.rt().core->fade);
  d.inst().pump_edits(false, at_ms(30));  // editor frames retry the throttled edit
  EXPECT_TRUE(d.inst().dirty);
  // The 40 ms count from the build at 0, not from the latest edit at 20, so steady editing cannot
  // hold a rebuild off.
  d.inst().pump_edits(false, at_ms(40));
  EXPECT_FALSE(d.inst().dirty);
  d.run(16);
  EXPECT_EQ(running_state(d), "c");
  EXPECT_EQ(processors_made - made, 2);  // "b" never reached a processor
  EXPECT_EQ(d.host.processes.load(), 2u);
}

TEST_F(MainThread, AnEditWhileInactiveOnlyClearsDirty) {
  Driver d("gate");
  const int made = processors_made;
  edit(d, "a", at_ms(0));
  EXPECT_FALSE(d.inst().dirty);
  EXPECT_EQ(processors_made, made);
  // With no build time recorded, the first edit after an activation is not throttled by this one.
  EXPECT_FALSE(d.inst().last_edit_build);
  EXPECT_EQ(d.host.processes.load(), 0u);
}

TEST_F(MainThread, AFullRingKeepsTheEditDirtyAndBuildsNothing) {
  Driver d("gate");
  ASSERT_TRUE(d.activate());
  fill_new_core_ring(d);
  // Taken after the filling, since the cores put on the ring bring processors of their own.
  const int made = processors_made;
  edit(d, "a", at_ms(0));
  EXPECT_TRUE(d.inst().dirty);
  EXPECT_EQ(processors_made, made);
  // The failed try records no time. If it did, the retry 1 ms later would be throttled instead of
  // building.
  EXPECT_FALSE(d.inst().last_edit_build);
  d.run(16);  // the audio thread takes one core
  d.inst().pump_edits(false, at_ms(1));
  EXPECT_FALSE(d.inst().dirty);
  EXPECT_EQ(processors_made, made + 1);
}

TEST_F(MainThread, AStateLoadThatFindsTheRingFullIsSentByALaterCallback) {
  Driver d("gate");
  ASSERT_TRUE(d.activate());
  fill_new_core_ring(d);
  const int made = processors_made;
  d.inst().refresh_core();
  EXPECT_TRUE(d.inst().rebuild_pending);
  // Nothing has left the ring yet, so this callback must keep the request pending and build no
  // processor in vain.
  service(d);
  EXPECT_TRUE(d.inst().rebuild_pending);
  EXPECT_EQ(processors_made, made);
  d.run(16);
  service(d);
  EXPECT_FALSE(d.inst().rebuild_pending);
  EXPECT_EQ(processors_made, made + 1);
  // Cores sent for a whole new state replace the running one without a tail.
  for (size_t i = 0; i < CORE_RING_CAPACITY; ++i) d.run(16);
  // One old core was taken before the rebuild, leaving capacity minus one in front of the new
  // core. The loop's runs take one each, so the last one brings in the rebuilt core.
  EXPECT_FALSE(d.rt().core->fade);
}

TEST_F(MainThread, WhileInactiveNoRebuildIsPending) {
  Driver d("gate");
  const int made = processors_made;
  // Set by hand to show that the callback drops a leftover request without building; refresh_core
  // then must not raise it either.
  d.inst().rebuild_pending = true;
  service(d);
  EXPECT_FALSE(d.inst().rebuild_pending);
  d.inst().refresh_core();
  EXPECT_FALSE(d.inst().rebuild_pending);
  EXPECT_EQ(processors_made, made);
}

TEST_F(MainThread, RetiredCoresAreFreedBeforeTheKitLibraryRebuild) {
  Driver d("gate");
  ASSERT_TRUE(d.activate());
  ASSERT_TRUE(d.send_core(false));
  d.run(16);  // the first core waits on the retired-core ring; bit 8 is up
  ASSERT_EQ(processors_alive.load(), 2);
  d.shared().raise(FLAG_KIT_LIBRARY);
  service(d);
  // One processor was alive when the new one was made, so the retired core had already gone. The
  // opposite order would give 2 here and hold three cores at once.
  EXPECT_EQ(alive_before_last_made.load(), 1);
  EXPECT_EQ(processors_alive.load(), 2);  // the running core and the rebuilt one on its way
  EXPECT_EQ(d.shared().flags.load() & (FLAG_RETIRED | FLAG_KIT_LIBRARY), 0u);
  d.run(16);
  EXPECT_FALSE(d.rt().core->fade);
}

TEST_F(MainThread, AKitLibraryRebuildThatFindsNoRoomAsksAgain) {
  Driver d("gate");
  ASSERT_TRUE(d.activate());
  fill_new_core_ring(d);
  const int made = processors_made;
  const uint32_t callbacks = d.host.callbacks;
  d.shared().raise(FLAG_KIT_LIBRARY);
  service(d);
  EXPECT_TRUE(d.shared().is_set(FLAG_KIT_LIBRARY));
  // The flag alone would wait for a callback that may not come, so the failed try must leave both
  // the flag and one more callback request.
  EXPECT_EQ(d.host.callbacks.load(), callbacks + 1);
  EXPECT_EQ(processors_made, made);
  // Inactive, the bit is only cleared: the next activation builds from the present state.
  d.deactivate();
  service(d);
  EXPECT_FALSE(d.shared().is_set(FLAG_KIT_LIBRARY));
  EXPECT_EQ(processors_made, made);
}

TEST_F(MainThread, ALatencyChangeAsksForOneRestartPerActivation) {
  Driver d("gate");
  ASSERT_TRUE(d.activate());
  for (uint32_t activation = 1; activation <= 2; ++activation) {
    // 64 and then 128, so the second activation reports a latency that differs from the first
    // one's too.
    dynamic_cast<Probe&>(*d.rt().core->processor).latency_now = 64 * activation;
    d.run(16);
    ASSERT_TRUE(d.shared().is_set(FLAG_LATENCY));
    for (int i = 0; i < 3; ++i) {
      d.run(16);
      service(d);
    }
    // Three callbacks with the flag still up add a single restart: restart_requested holds back
    // the repeats until the next activation, giving 1 and then 2.
    EXPECT_EQ(d.host.restarts.load(), activation);
    EXPECT_TRUE(d.shared().is_set(FLAG_LATENCY));  // left for the activation to clear
    d.deactivate();
    ASSERT_TRUE(d.activate());
    EXPECT_FALSE(d.inst().restart_requested);
  }
}

TEST_F(MainThread, ANoticeHandsTheWholeMapToAProcessorThatDoesNotPrebuild) {
  Driver d("gate");
  ASSERT_TRUE(d.activate());
  d.shared().raise(FLAG_NOTICE);
  service(d);
  // The notice bit is exchanged for the apply-map bit, which stays up after the callback because
  // the processor has yet to be given the map.
  EXPECT_EQ(d.shared().flags.load() & (FLAG_NOTICE | FLAG_APPLY_MAP), FLAG_APPLY_MAP);
  EXPECT_EQ(d.host.processes.load(), 1u);
}

TEST_F(MainThread, ANoticePrebuildsForAPrebuildingProcessor) {
  plenvor::dsp::set_test_prebuilder(prebuild_test_object);
  Driver d("lindell");
  ASSERT_TRUE(d.inst().prebuilds);
  d.inst().state = "chords";
  ASSERT_TRUE(d.activate());
  const int made = prebuilds_made;
  d.shared().raise(FLAG_NOTICE);
  service(d);
  EXPECT_EQ(prebuilds_made, made + 1);
  EXPECT_EQ(last_prebuild_state, "chords");
  EXPECT_EQ(d.shared().flags.load() & (FLAG_NOTICE | FLAG_APPLY_MAP), 0u);
  EXPECT_EQ(d.host.processes.load(), 1u);
  d.run(16);
  EXPECT_EQ(dynamic_cast<PassNotes&>(*d.rt().core->processor).installed, 1u);
  // The emptied box goes back to the main thread through the retired flag, even though it holds no
  // old object this time.
  EXPECT_TRUE(d.shared().is_set(FLAG_RETIRED));
  // With the prebuilt ring full the object is dropped and the notice raised again.
  for (size_t i = 0; i < CORE_RING_CAPACITY; ++i) {
    d.shared().raise(FLAG_NOTICE);
    service(d);
    ASSERT_FALSE(d.shared().is_set(FLAG_NOTICE));
  }
  d.shared().raise(FLAG_NOTICE);
  service(d);
  EXPECT_TRUE(d.shared().is_set(FLAG_NOTICE));
  // One for the first notice, one for each slot of the ring and one for the notice that found it
  // full: that last object was built before it was dropped.
  EXPECT_EQ(prebuilds_made, made + 2 + static_cast<int>(CORE_RING_CAPACITY));
}

TEST_F(MainThread, AKeptObjectReplacedOnTheAudioThreadIsFreedOnTheMainThread) {
  plenvor::dsp::set_test_prebuilder(prebuild_test_object);
  Driver d("lindell");
  ASSERT_TRUE(d.activate());
  d.inst().state = "first";
  d.shared().raise(FLAG_NOTICE);
  service(d);
  d.run(16);
  // The reference stays good over the later blocks, since a notice brings a new object to the same
  // processor and does not replace the core.
  auto& notes = dynamic_cast<PassNotes&>(*d.rt().core->processor);
  ASSERT_TRUE(notes.kept);
  EXPECT_EQ(notes.kept.get()->state, "first");
  service(d);  // the box that brought it went back empty
  const int freed = prebuilts_freed;
  d.inst().state = "second";
  d.shared().raise(FLAG_NOTICE);
  service(d);
  // The audio thread may only swap the two objects; freeing the old one here would break the rule
  // that a block does no heap work.
  EXPECT_NO_ALLOC(d.run(16));
  EXPECT_EQ(notes.kept.get()->state, "second");
  EXPECT_EQ(prebuilts_freed, freed);  // the first one left in the second one's box
  EXPECT_TRUE(d.shared().is_set(FLAG_RETIRED));
  service(d);
  EXPECT_EQ(prebuilts_freed, freed + 1);
}

}  // namespace
