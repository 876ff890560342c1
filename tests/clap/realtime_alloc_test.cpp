// The audio thread's calls allocate and free nothing: blocks with events of every kind, core
// installs with tails, prebuilt objects, full return rings, reset and the active flush.
#include <gtest/gtest.h>

#include "clap/driver.h"
#include "clap/param_callbacks.h"
#include "clap/test_processors.h"
#include "support/alloc_guard.h"

namespace {

using namespace plenvor::clap;
using namespace plenvor::test;

HostEvents busy_events(Driver& d) {
  HostEvents host;
  const auto& defs = d.inst().table.defs;
  for (uint32_t k = 0; k < 40 && !defs.empty(); ++k) host.param(k * 37, defs[k % defs.size()].id, -1.0 * k);
  host.note(CLAP_EVENT_NOTE_ON, 5, 60, 0, 0.8).note(CLAP_EVENT_NOTE_OFF, 900, 60, 0, 0.0);
  host.midi(20, 0xB0, 64, 127).midi(1100, 0x80, 61, 0).midi(3, 0x90, 62, 90);  // one out of order
  return host;
}

void queue_editor(Driver& d) {
  d.editor({GuiEv::GESTURE_BEGIN, 0, 0, 1, 0});
  d.editor({GuiEv::SET, 0, 0, 1, -3.0});
  d.editor({GuiEv::GESTURE_END, 0, 0, 1, 0});
  d.editor({GuiEv::NOTE_ON, 64, 100, 0, 0});
}

class RealtimeAlloc : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { use_test_processors(); }
};

TEST_P(RealtimeAlloc, ProcessResetAndFlushAllocateAndFreeNothing) {
  next_build.accepts_real = false;  // every batch also hands the whole map
  Driver d(GetParam());
  d.sidechain_bus = true;
  ASSERT_TRUE(d.activate());
  d.run(256);  // first-use set-up of the driver itself
  HostEvents host = busy_events(d);
  queue_editor(d);
  d.send_core(true);
  d.send_core(true);
  d.inst().ends->prebuilt.push(std::make_unique<plenvor::dsp::PrebuiltOf<int>>(7));
  d.shared().raise(FLAG_APPLY_MAP);

  EXPECT_NO_ALLOC(d.run(1500, &host));
  EXPECT_NO_ALLOC(d.run(1500, &host));
  queue_editor(d);
  EXPECT_NO_ALLOC(params_flush(d.plugin, host.queue(), d.output.queue()));
  EXPECT_NO_ALLOC(d.run(256));
  EXPECT_NO_ALLOC(d.plugin->reset(d.plugin));
  // Retired cores beyond the ring's room wait in the store, then move back to the ring.
  for (int k = 0; k < 12; ++k) {
    d.send_core(false);
    EXPECT_NO_ALLOC(d.run(64));
  }
  EXPECT_GT(d.rt().retired.held(), 0u);
  d.drain_retired();
  EXPECT_NO_ALLOC(d.run(64));
}

INSTANTIATE_TEST_SUITE_P(Kinds, RealtimeAlloc, ::testing::Values("gate", "synth", "lindell"));

}  // namespace
