// The rack units offered as effects of their own: built by id, cutting blocks into the rack's
// 64-frame slices with the song position and sidechain of each, and safe in any host.
#include "dsp/ulvo/fx/standalone.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dsp/factory.h"
#include "dsp/registry.h"
#include "dsp/standalone/factory.h"
#include "support/alloc_guard.h"
#include "support/realtime_corners.h"
#include "support/signal.h"

namespace {

using namespace plenvor::dsp;
using namespace plenvor::test;
using ulvo::fx::Standalone;

constexpr float SR = 48000.0f;

TEST(Standalone, CreatesTheSevenEffectsByExactId) {
  for (const char* id : {"ott", "pump", "gater", "shimmer", "shifter", "autowah", "distortion"}) {
    ProcessorBox p = create(id);
    ASSERT_TRUE(p) << id;
    EXPECT_EQ(p->tap(), p->tap()) << id;
    EXPECT_TRUE(standalone::create(id)) << id;
  }
  for (const char* id : {"Ott", "PUMP", "ott ", "", "lindell", "reverb"}) EXPECT_FALSE(standalone::create(id)) << id;
  EXPECT_FALSE(create("Ott"));
}

// What the unit saw of each slice.
struct Seen {
  size_t frames;
  uint64_t position;
  size_t key_frames;
  bool midi;
};

class Recorder final : public ulvo::fx::Unit {
 public:
  explicit Recorder(std::vector<Seen>& seen) : seen_(seen) {}
  void prepare(float, uint32_t) override {}
  void reset() override {}
  void run(std::span<const float>, std::span<float> left, std::span<float>, const ulvo::fx::UnitCtx& ctx) override {
    const auto& key = ctx.process.sidechain;
    seen_.push_back({left.size(), ctx.process.position, key ? std::min(key->left.size(), key->right.size()) : 999,
                     !ctx.process.midi.empty()});
  }

 private:
  std::vector<Seen>& seen_;
};

// A block of 150 frames runs the unit on 64, 64 and 22 frames at the song positions of each slice,
// without the block's MIDI, each with its own part of a sidechain cut to what the host gave.
TEST(Standalone, CutsBlocksIntoSlicesWithTheirPositionAndSidechain) {
  std::vector<Seen> seen;
  Standalone fx(std::make_unique<Recorder>(seen), ulvo::fx::GATER_PARAMS);
  fx.prepare(SR, 150);
  std::vector<float> l(150), r(150), key(100);
  const MidiEvent note{0, {0x90, 60, 100}, 3};
  ProcessCtx ctx;
  ctx.position = 1000;
  ctx.midi = std::span(&note, 1);
  ctx.sidechain = Sidechain{key, key};
  fx.process(l, r, ctx);
  ASSERT_EQ(seen.size(), 3u);
  const Seen want[] = {{64, 1000, 64, false}, {64, 1064, 36, false}, {22, 1128, 0, false}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].frames, want[i].frames) << i;
    EXPECT_EQ(seen[i].position, want[i].position) << i;
    EXPECT_EQ(seen[i].key_frames, want[i].key_frames) << i;
    EXPECT_EQ(seen[i].midi, want[i].midi) << i;
  }
}

// An empty parameter map gives every row its default; the distortion starts on curve 1 (tube),
// so its output differs from curve 0's.
TEST(Standalone, EmptyMapGivesDefaultsAndDistortionStartsOnTube) {
  auto render = [](const ParamMap& params) {
    ProcessorBox p = create("distortion");
    p->prepare(SR, 256);
    p->set_params(params);
    Stereo s = stereo(sine(220, SR, 4800, 0.5));
    run(*p, s, SR);
    return s.left;
  };
  const auto fresh = render({});
  EXPECT_EQ(fresh, render({{"type", 1}}));
  EXPECT_NE(fresh, render({{"type", 0}}));
}

// The shifter publishes no meters; the others publish theirs (the gater its gain).
TEST(Standalone, ShifterPublishesNoMeters) {
  ProcessorBox p = create("shifter");
  p->prepare(SR, 256);
  Stereo s = stereo(sine(440, SR, 4096, 0.5));
  run(*p, s, SR);
  for (size_t m = 0; m < 8; ++m) EXPECT_EQ(p->tap()->meter(m), 0.0f) << m;
}

// Hostile hosts: every rate and corner, blocks of 1 and 4096 with bad samples (the shared corner
// run), and blocks around the slice length with short and empty sidechains: finite output and no
// allocation on the audio thread.
TEST(Standalone, HostileHostsGetFiniteOutputWithoutAllocation) {
  for (const std::string& id : module_ids(standalone::create)) {
    expect_realtime_at_corners(id, 0.05, [](ParamMap& params, ProcessCtx& ctx, bool) {
      params["trigger"] = 1;  // the pump keyed; other effects ignore a name they lack
      ctx.playing = true;
    });
    for (bool maximum : {false, true})
      for (size_t block : {63, 64, 65}) {
        ProcessorBox p = create(id);
        p->prepare(96000.0f, uint32_t(block));
        p->set_params(corner_params(id, maximum));
        Stereo s = stereo(sine(3000, 96000, 96000 / 4, 1.0));
        std::vector<float> key(block / 3, 0.9f);
        ProcessCtx ctx;
        ctx.sample_rate = 96000.0f;
        EXPECT_NO_ALLOC(for (size_t at = 0; at < s.size(); at += block) {
          const size_t n = std::min(block, s.size() - at);
          ctx.position = at;
          const size_t have = (at / block) % 2 ? key.size() : 0;  // short, then empty
          ctx.sidechain = Sidechain{std::span(key).first(have), std::span(key).first(have)};
          p->process(std::span(s.left).subspan(at, n), std::span(s.right).subspan(at, n), ctx);
        }) << id << ", blocks of " << block;
        EXPECT_TRUE(all_finite(s.left) && all_finite(s.right)) << id << ", blocks of " << block;
      }
  }
}

}  // namespace
