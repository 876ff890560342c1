// The wavetable synth's tables in a running instance: automating a table choice builds nothing on
// the audio thread; the main thread builds the table, hands it over, and the oscillator plays it a
// few blocks later; an instance keeps at most 12 tables; user tables arrive with the state.
#include <gtest/gtest.h>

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

}  // namespace
