// Processors whose latency follows a setting, driven as a host drives them: a change made while
// active keeps the activation's latency in the host's view, asks for one restart, and the next
// activation reports the new latency.
#include <gtest/gtest.h>

#include <string>

#include "clap/driver.h"

namespace {

using plenvor::test::Driver;
using plenvor::test::HostEvents;

TEST(LatencyRestart, ANewLatencyWaitsForTheRestart) {
  struct Case {
    const char* row;
    const char* param;
    double value;
  };
  const Case cases[] = {{"flanger", "through_zero", 1}, {"voice", "mode", 1}, {"tune", "mode", 1}};
  for (const auto& c : cases) {
    Driver d(c.row);
    const auto* latency =
        static_cast<const clap_plugin_latency*>(d.plugin->get_extension(d.plugin, CLAP_EXT_LATENCY));
    ASSERT_NE(latency, nullptr);
    ASSERT_TRUE(d.activate(48000.0));
    const uint32_t before = latency->get(d.plugin);
    const auto& table = d.inst().table;
    HostEvents events;
    events.param(100, table.defs[*table.index_by_name(c.param)].id, c.value);  // inside the block
    d.run(256, &events);
    const uint32_t wanted = d.rt().core->processor->latency();
    ASSERT_NE(wanted, before) << c.row;
    for (int i = 0; i < 3; ++i) {
      d.run(256);
      d.plugin->on_main_thread(d.plugin);
    }
    EXPECT_EQ(latency->get(d.plugin), before) << c.row << ": changed while active";
    EXPECT_EQ(d.host.restarts.load(), 1u) << c.row;
    const uint32_t told = d.host.latency_changes.load();
    d.deactivate();
    ASSERT_TRUE(d.activate(48000.0));
    EXPECT_EQ(latency->get(d.plugin), wanted) << c.row;
    EXPECT_EQ(d.host.latency_changes.load(), told + 1) << c.row;
  }
}

}  // namespace
