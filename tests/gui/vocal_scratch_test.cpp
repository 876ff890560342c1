// The vocal panels' history buffers: once grown, a frame's take, refill and put allocate nothing.
#include <gtest/gtest.h>

#include <vector>

#include "dsp/tap.h"
#include "fx/vocal_rhythm/kit.h"
#include "fx/vocal_rhythm/panels.h"
#include "harness/gui_session.h"
#include "support/alloc_guard.h"

namespace plenvor::test {
namespace {

namespace vr = panels::fx::vocal_rhythm;

TEST(VocalScratch, SteadyFramesAllocateNothingForHistories) {
  panels::harness::Session s;
  dsp::FxTap tap(3, 1024);
  // The values cycle from 60 to 63.9, inside the 50 to 70 given to voice_segments, so segments are
  // found.
  for (int i = 0; i < 2000; ++i)
    for (auto& ring : tap.rings()) ring.write(60.0f + static_cast<float>(i % 40) * 0.1f);
  const ImGuiID id = 7;
  std::vector<std::pair<size_t, size_t>> segments;
  const auto frame = [&] {
    // The buffers are moved out here and moved back under the same id at the end, so their grown
    // capacity carries over to the next frame.
    vr::Scratch sc = vr::scratch_take(s.cx(), id);
    vr::hist_into(tap.ring(0), 900, sc.a);
    vr::hist_into(tap.ring(1), 900, sc.b);
    vr::hist_into(tap.ring(2), 256, sc.c);
    // Shrinking a vector keeps its capacity, so the next refill needs no new memory.
    sc.c.resize(128);
    vr::smooth_cuts(sc.c, std::span<const float>(sc.a).first(128), 1.0f / 60);
    vr::voice_segments(sc.a, 50, 70, segments);
    vr::scratch_put(s.cx(), id, std::move(sc));
  };
  frame();  // grows the buffers
  NoAllocScope guard;
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(guard.counts().allocs, 0u) << guard.counts();
  // Shows that the counted frames did real work.
  EXPECT_FALSE(segments.empty());
}

}  // namespace
}  // namespace plenvor::test
