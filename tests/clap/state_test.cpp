// Saving and loading an instance's state through the CLAP state callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "clap/driver.h"
#include "clap/memory_stream.h"
#include "clap/state.h"
#include "plenvor_ext/command.h"

namespace {

using plenvor::clap::state_load;
using plenvor::clap::state_save;
using plenvor::test::Driver;
using plenvor::test::MemoryStream;

std::string save(Driver& d, size_t step = SIZE_MAX) {
  MemoryStream s({}, step);
  EXPECT_TRUE(state_save(d.plugin, &s.out));
  return s.data;
}

bool load(Driver& d, const std::string& text, size_t step = SIZE_MAX) {
  MemoryStream s(text, step);
  return state_load(d.plugin, &s.in);
}

uint32_t pos_of(Driver& d, std::string_view name) { return *d.inst().table.index_by_name(name); }

// A host that opens a project loads each plug-in's state and then reads the values itself. A
// rescan asked for in the middle of that load makes it compare them with the defaults it held and
// mark the project changed when it was only opened; a change the plug-in makes on its own (a
// command, as its editor runs them) still asks for one.
TEST(State, TheHostsOwnLoadAsksForNoRescanThePlugInsOwnChangeDoes) {
  Driver source("kavra");
  const auto* commands =
      static_cast<const plenvor_plugin_command*>(source.plugin->get_extension(source.plugin, PLENVOR_EXT_COMMAND));
  ASSERT_NE(commands, nullptr);
  MemoryStream reply;
  ASSERT_TRUE(commands->run(source.plugin, "kavra_patch", R"({"preset": "Rubber Funk"})", &reply.out)) << reply.data;
  EXPECT_EQ(source.host.rescans.load(), 1u);
  EXPECT_EQ(source.host.last_rescan_flags.load(), CLAP_PARAM_RESCAN_VALUES);
  const std::string text = save(source);

  Driver project("kavra");
  const std::string defaults = save(project);
  ASSERT_NE(text, defaults);
  ASSERT_TRUE(load(project, text));
  ASSERT_TRUE(project.activate());
  ASSERT_TRUE(load(project, defaults));  // loaded while active: a new core, still no rescan
  ASSERT_TRUE(load(project, text));
  EXPECT_EQ(project.host.rescans.load(), 0u);
  EXPECT_EQ(save(project), text);  // the values are there for the host to read
}

TEST(State, FreshGateSavesItsDefaults) {
  Driver d("gate");
  const std::string text = save(d);
  EXPECT_TRUE(text.starts_with(
      R"({"format":"plenvor-plugin","version":1,"plugin":"com.plenvor.gate","engine":"1.0.0","params":{)"))
      << text;
  EXPECT_TRUE(text.ends_with(R"(},"state":null})")) << text;
  EXPECT_NE(text.find(R"("sc_external":0.0)"), std::string::npos);
  EXPECT_NE(text.find(R"("threshold_db":-45.0)"), std::string::npos);
  // One byte per write gives the same text.
  EXPECT_EQ(save(d, 1), text);
}

TEST(State, RoundTripsIntoAnotherInstance) {
  Driver a("gate");
  a.shared().set_value(pos_of(a, "threshold_db"), -20.0);
  a.shared().set_value(pos_of(a, "sc_external"), 1.0);
  a.inst().state = "opaque \"text\"";
  const std::string text = save(a);
  Driver b("gate");
  const uint64_t revision = b.inst().state_revision;
  ASSERT_TRUE(load(b, text, 1));  // one byte per read
  EXPECT_EQ(b.shared().value(pos_of(b, "threshold_db")), -20.0);
  EXPECT_EQ(b.shared().value(pos_of(b, "sc_external")), 1.0);
  EXPECT_EQ(b.inst().state, a.inst().state);
  EXPECT_EQ(b.inst().state_revision, revision + 1);
  EXPECT_EQ(save(b), text);
}

TEST(State, LoadedValuesAreCleanedAndMissingOnesDefault) {
  Driver d("gate");
  d.shared().set_value(pos_of(d, "hold_ms"), 300.0);
  d.shared().set_value(pos_of(d, "threshold_db"), -10.0);
  ASSERT_TRUE(load(d, R"({"format":"plenvor-plugin","version":0,"plugin":"com.plenvor.gate",)"
                      R"("params":{"range_db":12.0,"attack_ms":-5,"sc_external":0.6,"nonsense":3}})"));
  EXPECT_EQ(d.shared().value(pos_of(d, "range_db")), 0.0);     // clamped to the maximum
  EXPECT_EQ(d.shared().value(pos_of(d, "attack_ms")), 0.1);    // clamped to the minimum
  EXPECT_EQ(d.shared().value(pos_of(d, "sc_external")), 1.0);  // a switch is rounded
  EXPECT_EQ(d.shared().value(pos_of(d, "hold_ms")), 60.0);     // absent: default, not kept
  EXPECT_EQ(d.shared().value(pos_of(d, "threshold_db")), -45.0);
  EXPECT_EQ(d.inst().state, std::nullopt);
}

TEST(State, RefusedStatesChangeNothing) {
  Driver d("gate");
  d.shared().set_value(pos_of(d, "threshold_db"), -12.0);
  d.inst().state = "kept";
  const std::string before = save(d);
  const uint64_t revision = d.inst().state_revision;
  const std::string head = R"({"format":"plenvor-plugin","version":1,"plugin":"com.plenvor.gate",)";
  const std::string refused[] = {
      "",
      "\x89PNG\r\n\x1a\n random bytes \xff\xfe",
      before.substr(0, before.size() / 2),
      R"({"format":"plenvor-plugin","version":1,"plugin":"com.plenvor.eq","params":{}})",
      R"({"format":"plenvor-plugin","version":2,"plugin":"com.plenvor.gate","params":{}})",
      head + R"("plugin":"com.plenvor.gate","params":{}})",
      head + R"("params":{"threshold_db":"-3"}})",
      head + R"("params":{"threshold_db":null}})",
      // Names the gate does not have are dropped unread, but their values must be numbers too.
      head + R"("params":{"no_such_name":null}})",
      head + R"("params":{"no_such_name":[1,2]}})",
      head + R"("params":{"no_such_name":"3"}})",
      head + R"("params":{"no_such_name":1,"no_such_name":2}})",
      head + R"("params":{}} trailing)",
  };
  for (const auto& text : refused) {
    EXPECT_FALSE(load(d, text)) << text;
    EXPECT_EQ(save(d), before) << text;
    EXPECT_EQ(d.inst().state_revision, revision);
  }
}

TEST(State, StreamFailures) {
  Driver d("gate");
  const std::string text = save(d);
  MemoryStream failing(text, 100);
  failing.fail_after = 2;
  EXPECT_FALSE(state_load(d.plugin, &failing.in));
  MemoryStream refusing({}, 10);
  refusing.fail_after = 3;  // then writes report 0 bytes
  EXPECT_FALSE(state_save(d.plugin, &refusing.out));
  EXPECT_FALSE(state_save(d.plugin, nullptr));
  EXPECT_FALSE(state_load(d.plugin, nullptr));
  clap_istream no_read{nullptr, nullptr};
  EXPECT_FALSE(state_load(d.plugin, &no_read));
}

// A stream of more than 256 MiB is refused without reading it to the end.
TEST(State, OversizedStateIsRefused) {
  struct Endless {
    uint64_t served = 0;
    static int64_t read(const clap_istream* s, void* buffer, uint64_t size) {
      auto* e = static_cast<Endless*>(s->ctx);
      std::memset(buffer, ' ', size);
      e->served += size;
      return static_cast<int64_t>(size);
    }
  } endless;
  clap_istream in{&endless, &Endless::read};
  Driver d("gate");
  EXPECT_FALSE(state_load(d.plugin, &in));
  EXPECT_LE(endless.served, 268435456u + 16384u);
}

// A stream that claims more bytes than it was asked for is not trusted.
TEST(State, OverreportingStreamIsRefused) {
  struct Liar {
    static int64_t read(const clap_istream*, void*, uint64_t size) { return static_cast<int64_t>(size) + 1; }
  };
  clap_istream in{nullptr, &Liar::read};
  Driver d("gate");
  EXPECT_FALSE(state_load(d.plugin, &in));
}

TEST(State, LoadWhileActiveSendsACore) {
  Driver d("gate");
  ASSERT_TRUE(d.activate());
  d.run(64);
  std::string text = save(d);
  const auto at = text.find(R"("threshold_db":-45.0)");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 20, R"("threshold_db":-10.0)");
  ASSERT_TRUE(load(d, text));
  EXPECT_FALSE(d.inst().rebuild_pending);
  d.run(64);  // the audio thread installs the new core
  EXPECT_EQ(d.rt().core->params.at("threshold_db"), -10.0);
}

// Host values a hair off a bound of 0, applied on the audio thread (where denormals read as zero),
// land inside the range as exact zeros, so saving, loading and saving again gives the same bytes.
TEST(State, SubnormalValuesNearZeroBoundsRoundTrip) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  struct Case {
    const char* name;  // a parameter with 0 as its minimum or its maximum
    double value;
  };
  const Case cases[] = {{"hold_ms", -tiny},     {"hold_ms", tiny},    {"hold_ms", -1e-310},
                        {"threshold_db", tiny}, {"range_db", 1e-310}, {"range_db", -0.0}};
  for (const auto& c : cases) {
    Driver a("gate");
    ASSERT_TRUE(a.activate());
    plenvor::test::HostEvents events;
    events.param(0, plenvor::clap::param_id(c.name), c.value);
    a.run(64, &events);
    const double stored = a.shared().value(pos_of(a, c.name));
    EXPECT_EQ(stored, 0.0) << c.name << " " << c.value;
    EXPECT_FALSE(std::signbit(stored)) << c.name << " " << c.value;
    const std::string text = save(a);
    Driver b("gate");
    ASSERT_TRUE(load(b, text)) << text;
    EXPECT_EQ(save(b), text) << c.name << " " << c.value;
  }
}

}  // namespace
