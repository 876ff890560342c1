// What the boundary does when memory runs out inside a host callback, and the sample rates it
// refuses: the host gets a failure and a line in its log, never an exception, and the instance
// stays as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "clap/driver.h"
#include "clap/memory_stream.h"
#include "clap/state.h"
#include "support/alloc_guard.h"

namespace {

using plenvor::clap::state_load;
using plenvor::clap::state_save;
using plenvor::test::Driver;
using plenvor::test::FailAllocScope;
using plenvor::test::MemoryStream;

// Enough for any of the callbacks below: each loop ends when the callback first gets through.
constexpr size_t MOST_ALLOCATIONS = 100000;


std::string save(Driver& d) {
  MemoryStream s;
  EXPECT_TRUE(state_save(d.plugin, &s.out));
  return s.data;
}

bool logged(Driver& d, const std::string& text) {
  for (const auto& line : d.host.log_lines())
    if (line.message.find(text) != std::string::npos) return true;
  return false;
}

uint32_t pos_of(Driver& d, std::string_view name) { return *d.inst().table.index_by_name(name); }

// Memory runs out at the first, the second, ... allocation of a load, while the instance is active
// (so the load builds and sends a core). Every such load is refused and leaves values, state
// text, revision and the core in use as they were; the first load that gets through lands whole.
TEST(OutOfMemory, StateLoadIsRefusedAtEveryAllocation) {
  Driver source("gate");
  source.shared().set_value(pos_of(source, "threshold_db"), -20.0);
  source.inst().state = std::string(1000, 's');
  const std::string text = save(source);

  Driver d("gate");
  ASSERT_TRUE(d.activate());
  d.run(64);
  d.inst().state = "before";
  const std::string before = save(d);
  const uint64_t revision = d.inst().state_revision;
  size_t allowed = 0;
  for (; allowed < MOST_ALLOCATIONS; ++allowed) {
    MemoryStream s(text);
    bool loaded;
    {
      FailAllocScope failing(allowed);
      loaded = state_load(d.plugin, &s.in);
      if (!failing.refused()) {
        EXPECT_TRUE(loaded);
        break;
      }
    }
    ASSERT_FALSE(loaded) << "an allocation failed after " << allowed;
    ASSERT_EQ(save(d), before) << allowed;
    ASSERT_EQ(d.inst().state_revision, revision);
    ASSERT_FALSE(d.inst().rebuild_pending);
    d.run(64);
    ASSERT_EQ(d.rt().core->params.at("threshold_db"), -45.0);
  }
  EXPECT_GT(allowed, 2u);  // reading, decoding and building each allocate
  EXPECT_TRUE(logged(d, "loading a saved state: out of memory"));
  EXPECT_EQ(save(d), text);
  d.run(64);
  EXPECT_EQ(d.rt().core->params.at("threshold_db"), -20.0);
}

// The other callbacks that allocate answer failure the same way at each allocation.
TEST(OutOfMemory, CallbacksAnswerFailure) {
  struct Case {
    const char* name;
    std::function<bool(Driver&)> call;       // answers whether the callback succeeded
    std::function<bool(Driver&)> unchanged;  // after a failure
  };
  const Case cases[] = {
      {"activate", [](Driver& d) { return d.activate(); },
       [](Driver& d) {
         return !d.inst().runtime && !d.shared().active.load() && d.inst().sample_rate == 48000.0;
       }},
      {"init", [](Driver& d) { return d.plugin->init(d.plugin); }, [](Driver&) { return true; }},
      {"state_save",
       [](Driver& d) {
         MemoryStream s;
         return state_save(d.plugin, &s.out) && !s.data.empty();
       },
       [](Driver&) { return true; }},
  };
  for (const auto& c : cases) {
    Driver d("gate");
    size_t allowed = 0;
    for (; allowed < MOST_ALLOCATIONS; ++allowed) {
      bool ok;
      bool refused;
      {
        FailAllocScope failing(allowed);
        ok = c.call(d);
        refused = failing.refused();
      }
      if (!refused) {
        EXPECT_TRUE(ok) << c.name;
        break;
      }
      ASSERT_FALSE(ok) << c.name << " after " << allowed << " allocations";
      ASSERT_TRUE(c.unchanged(d)) << c.name << " after " << allowed << " allocations";
    }
    EXPECT_GT(allowed, 0u) << c.name;
    EXPECT_TRUE(logged(d, "out of memory")) << c.name;
  }
}

TEST(Activation, RefusesRatesTheEngineCannotRun) {
  const double inf = std::numeric_limits<double>::infinity();
  const double refused[] = {0.0,       -0.0, -48000.0, std::nan(""),
                            inf,       -inf, 1e-300,   0.5,
                            0.9999999, 1e39, 1e300,    std::numeric_limits<double>::denorm_min()};
  for (double rate : refused) {
    Driver d("gate");
    EXPECT_FALSE(d.activate(rate)) << rate;
    EXPECT_FALSE(d.shared().active.load()) << rate;
    EXPECT_FALSE(d.inst().runtime) << rate;
    EXPECT_EQ(d.inst().sample_rate, 48000.0) << rate;
    EXPECT_TRUE(logged(d, "activation refused: the sample rate")) << rate;
    ASSERT_FALSE(d.host.log_lines().empty());
    EXPECT_EQ(d.host.log_lines().back().severity, CLAP_LOG_WARNING);
  }
  // The smallest accepted: what becomes at least 1 Hz as a 32-bit float; and the largest.
  const double accepted[] = {1.0, 0.99999999, 8000.0, 44100.0, 3.4e38};
  for (double rate : accepted) {
    Driver d("gate");
    EXPECT_TRUE(d.activate(rate)) << rate;
    EXPECT_TRUE(d.host.log_lines().empty()) << rate;
  }
}

}  // namespace
