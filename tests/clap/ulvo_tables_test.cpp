// The wavetable synth's tables in a running instance: automating a table choice builds nothing on
// the audio thread; the main thread builds the table, hands it over, and the oscillator plays it a
// few blocks later; an instance keeps at most 12 tables; user tables arrive with the state. The
// same with an audio thread playing a chord all along (run under ThreadSanitizer by `make tsan`).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "clap/driver.h"
#include "dsp/ulvo/synth.h"
#include "dsp/ulvo/tables.h"
#include "support/alloc_guard.h"

namespace {

using namespace plenvor::clap;
using namespace plenvor::test;
using plenvor::dsp::ulvo::synth::Ulvo;

const Ulvo& synth_of(Driver& d) { return dynamic_cast<const Ulvo&>(*d.rt().core->processor); }

clap_id id_of(Driver& d, std::string_view name) {
  for (const ParamDef& def : d.inst().table.defs)
    if (def.name == name) return def.id;
  ADD_FAILURE() << name;
  return 0;
}

TEST(UlvoTableAutomation, TablesChangeThroughTheMainThreadOnly) {
  Driver d("ulvo");
  d.inst().state =
      R"({"preset":null,"user":[{"name":"u","about":"","frames":1,"harm":2,"data":"//8AAACAAEA="},null,null]})";
  ASSERT_TRUE(d.activate());
  d.run(256);
  const clap_id table = id_of(d, "osc1_table");
  const auto* first = synth_of(d).osc_table(0);
  for (int i = 1; i <= 20; ++i) {
    HostEvents host;
    host.param(10, table, i == 20 ? 160.0 : static_cast<double>(i));
    EXPECT_NO_ALLOC(d.run(256, &host));
    if (i == 1) {
      EXPECT_EQ(synth_of(d).osc_table(0), first);  // not handed over yet: the old table plays on
    }
    d.plugin->on_main_thread(d.plugin);  // builds and hands over
    EXPECT_NO_ALLOC(d.run(256));
    EXPECT_NO_ALLOC(d.run(256));
    d.plugin->on_main_thread(d.plugin);  // frees what came back
    if (i < 20) {
      EXPECT_EQ(synth_of(d).osc_table(0), plenvor::dsp::ulvo::tables::get(static_cast<unsigned>(i)).get()) << i;
    } else {
      EXPECT_NE(synth_of(d).osc_table(0), plenvor::dsp::ulvo::tables::get(0).get());  // the user table
    }
    EXPECT_FALSE(synth_of(d).wants_tables());
    EXPECT_LE(d.inst().kept_tables->size(), 12u);
  }
  EXPECT_EQ(d.inst().kept_tables->size(), 12u);
}

uint32_t position_of(Driver& d, std::string_view name) {
  const auto& defs = d.inst().table.defs;
  for (uint32_t i = 0; i < defs.size(); ++i)
    if (defs[i].name == name) return i;
  ADD_FAILURE() << name;
  return 0;
}

TEST(UlvoTableAutomation, TablesChangeWhileAnotherThreadPlays) {
  Driver d("ulvo");
  ASSERT_TRUE(d.activate());
  const uint32_t table = position_of(d, "osc1_table");
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    while (!stop.load()) d.run(256);
  });
  auto serve = [&] {
    d.plugin->on_main_thread(d.plugin);
    std::this_thread::yield();
  };
  for (uint8_t note : {48, 55, 64})
    while (!d.inst().gui_producer.push(GuiEv{GuiEv::NOTE_ON, note, 100, 0, 0.0})) serve();
  const int last = 30;
  for (int i = 1; i <= last; ++i) {
    while (!d.inst().gui_producer.push(GuiEv{GuiEv::SET, 0, 0, table, static_cast<double>(i)})) serve();
    serve();
  }
  // Until the audio thread has taken the last choice (bounded).
  for (int spin = 0; spin < 1000000 && d.shared().value(table) != last; ++spin) serve();
  stop = true;
  audio.join();
  EXPECT_EQ(d.shared().value(table), last);
  // Now one thread: serve and play until the last table sounds (bounded).
  const auto wanted = plenvor::dsp::ulvo::tables::get(last);  // the instance's copy while it keeps one
  for (int i = 0; i < 16 && synth_of(d).osc_table(0) != wanted.get(); ++i) {
    d.plugin->on_main_thread(d.plugin);
    d.run(256);
  }
  EXPECT_EQ(synth_of(d).osc_table(0), wanted.get());
  EXPECT_LE(d.inst().kept_tables->size(), 12u);
}

}  // namespace
