// The instance's lifecycle: creation, init, activation with its refusals, the tap and the
// parameter values a new core starts from, deactivation and the main-thread drain.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "clap/driver.h"
#include "clap/test_processors.h"

namespace {

using namespace plenvor::clap;
using namespace plenvor::test;

// Installs the test processors before each test body builds its Driver, so the cores made by
// activation are ones whose calls, latency and live count the tests can read.
class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override { use_test_processors(); }
};

TEST_F(Lifecycle, CreationAndInitFillTheInstance) {
  Driver d("gate");
  Instance& inst = d.inst();
  EXPECT_EQ(d.plugin->plugin_data, &inst);
  EXPECT_STREQ(d.plugin->desc->id, "com.plenvor.gate");
  EXPECT_EQ(inst.shared->value_count(), 6u);
  // The default is readable straight after init, before activation has built a core.
  EXPECT_EQ(inst.shared->value(0), -45.0);
  EXPECT_EQ(inst.shared->tempo.load(), 120.0);
  EXPECT_EQ(inst.sample_rate, 48000.0);
  EXPECT_NE(inst.host_latency, nullptr);
  EXPECT_NE(inst.host_params, nullptr);
  EXPECT_NE(inst.host_state, nullptr);
  EXPECT_FALSE(inst.prebuilds);
  EXPECT_FALSE(inst.state);
  // The runtime exists only between a successful activation and the next deactivation.
  EXPECT_FALSE(inst.runtime);
}

TEST_F(Lifecycle, ActivationRefusesRatesThatAreNotPositiveAndFinite) {
  // Each rate gets a fresh Driver, so the 48000 checked below is the value init left and not a
  // leftover from an earlier activation.
  for (double rate : {0.0, -44100.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    Driver d("gate");
    EXPECT_FALSE(d.activate(rate)) << rate;
    EXPECT_FALSE(d.shared().active.load()) << rate;
    EXPECT_FALSE(d.inst().runtime) << rate;
    EXPECT_EQ(d.inst().sample_rate, 48000.0) << rate;
  }
}

TEST_F(Lifecycle, ActivationPreparesForAtMost1024FramesAndPublishesTheTap) {
  Driver d("gate");
  // Both values are set while no core exists, so finding them in the core below shows that
  // activation copies them from the shared values. Index 1 arrives in the params map, while index
  // 5 becomes the core's sidechain flag and stays out of the map.
  d.shared().set_value(1, -12.0);
  d.shared().set_value(5, 1.0);  // sc_external
  d.shared().raise(FLAG_LATENCY | FLAG_NOTICE | FLAG_APPLY_MAP | FLAG_RETIRED);
  ASSERT_TRUE(d.activate(44100, 4096));
  auto& probe = dynamic_cast<Probe&>(*d.rt().core->processor);
  // Stops the test before calls 0 and 1 are indexed if fewer were recorded.
  ASSERT_GE(probe.calls().size(), 2u);
  EXPECT_EQ(probe.calls()[0].kind, Call::PREPARE);
  EXPECT_EQ(probe.calls()[0].value, 44100.0);
  EXPECT_EQ(probe.calls()[0].a, 1024u);
  EXPECT_EQ(probe.calls()[1].kind, Call::MAP);
  EXPECT_EQ(d.rt().core->params.at("range_db"), -12.0);
  EXPECT_EQ(d.rt().core->params.count("sc_external"), 0u);
  EXPECT_TRUE(d.rt().core->sidechain);
  EXPECT_EQ(d.shared().tap.load(), probe.tap());
  EXPECT_EQ(d.shared().flags.load(), FLAG_RETIRED);  // activation clears 1, 2 and 4
  EXPECT_TRUE(d.shared().active.load());
  EXPECT_EQ(d.rt().sample_rate, 44100.0f);
  // A rebuilt core switches the editor's meters to its own tap.
  d.send_core(false);
  d.run(16);
  EXPECT_EQ(d.shared().tap.load(), d.rt().core->processor->tap());
  // The replaced core is retired, not freed, until the main thread drains it, so the probe
  // reference is still valid here.
  EXPECT_NE(d.shared().tap.load(), probe.tap());
}

TEST_F(Lifecycle, TheHostHearsOfLatencyOnlyWhenAnActivationChangesIt) {
  Driver d("gate");
  ASSERT_TRUE(d.activate());
  EXPECT_EQ(d.host.latency_changes, 0u);
  d.deactivate();
  // Set between activations because activate builds the processor. It stays at 64 for the third
  // activation, which therefore reports nothing new: 0 to 64 counts once, 64 to 64 does not.
  next_build.latency = 64;
  ASSERT_TRUE(d.activate());
  EXPECT_EQ(d.host.latency_changes, 1u);
  EXPECT_EQ(d.shared().latency.load(), 64u);
  d.deactivate();
  ASSERT_TRUE(d.activate());
  EXPECT_EQ(d.host.latency_changes, 1u);
}

TEST_F(Lifecycle, RetiredCoresAreFreedOnTheMainThread) {
  Driver d("gate");
  ASSERT_TRUE(d.activate());
  d.send_core(false);
  d.run(16);
  // One processor is the new core in use, the other the one it replaced.
  EXPECT_EQ(processors_alive.load(), 2);  // the old core waits on the ring
  EXPECT_TRUE(d.shared().is_set(FLAG_RETIRED));
  EXPECT_GE(d.host.callbacks.load(), 1u);
  d.plugin->on_main_thread(d.plugin);
  EXPECT_EQ(processors_alive.load(), 1);
  EXPECT_FALSE(d.shared().is_set(FLAG_RETIRED));
  d.deactivate();
  EXPECT_FALSE(d.shared().active.load());
  EXPECT_FALSE(d.inst().runtime);
  EXPECT_FALSE(d.inst().ends);
  // Deactivation itself frees the last core, as the Driver is still in scope.
  EXPECT_EQ(processors_alive.load(), 0);
  EXPECT_EQ(d.run(16), CLAP_PROCESS_ERROR);
}

}  // namespace
