// The gate's key trace as its panel reads it from a running instance: with the external sidechain
// switched on and no sidechain connected the gate listens to its own input, and the trace shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "clap/driver.h"
#include "dsp/builtin/gate.h"
#include "dsp/tap.h"

namespace {

using plenvor::dsp::builtin::Gate;
using plenvor::test::Driver;
using plenvor::test::HostEvents;

TEST(GateKeyTrace, ShowsWhatTheDetectorHears) {
  for (bool connected : {false, true}) {
    Driver d("gate");
    d.sidechain_bus = connected;
    ASSERT_TRUE(d.activate(48000.0));
    const plenvor::dsp::TapReader panel(d.shared().tap.load());  // read as the open panel reads it
    const auto& table = d.inst().table;
    HostEvents on;
    on.param(0, table.defs[*table.index_by_name("sc_external")].id, 1.0);
    for (size_t i = 0; i < Driver::MAX_FRAMES; ++i) {
      d.in_left[i] = d.in_right[i] = 0.5f * static_cast<float>(std::sin(0.05 * double(i)));
      d.sc_left[i] = d.sc_right[i] = 0.125f;
    }
    d.run(Driver::MAX_FRAMES, &on);
    d.run(Driver::MAX_FRAMES);
    float key[8];
    d.shared().tap.load()->ring(Gate::TRACE_KEY).latest(key);
    const float want = connected ? 0.125f : 0.5f;
    for (float v : key) EXPECT_NEAR(v, want, 0.01f) << (connected ? "connected" : "nothing connected");
  }
}

}  // namespace
