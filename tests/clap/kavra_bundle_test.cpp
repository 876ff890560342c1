// The analog synthesizer's bundle as a host sees it: 195 parameters in table order whose ids are
// the FNV-1a hashes of their names, choice values shown by name, and a state that round-trips.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "dsp/kavra/vocabulary.h"
#include "support/process.h"

namespace {

using plenvor::test::bundle_path;
using plenvor::test::run;

const std::string HOST = std::string(PLENVOR_HOST_EXE) + " ";

// 32-bit FNV-1a with bit 31 cleared, written out here as the hosts' documentation gives it.
uint32_t expected_id(std::string_view name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return h & 0x7FFFFFFFu;
}

size_t at(std::string_view name) { return plenvor::dsp::kavra::index(name).value_or(0); }

nlohmann::json info(const std::string& options = "") {
  const auto o = run(HOST + "info " + bundle_path("kavra") + " " + options);
  EXPECT_EQ(o.status, 0) << o.out;
  return nlohmann::json::parse(o.out, nullptr, false);
}

TEST(KavraBundle, ListsEveryParameterWithItsIdAndValueText) {
  const auto i = info();
  ASSERT_TRUE(i.contains("params"));
  const auto& params = i.at("params");
  ASSERT_EQ(params.size(), 195u);
  for (size_t p = 0; p < params.size(); ++p) {
    const auto& spec = plenvor::dsp::kavra::KAVRA_PARAMS[p];
    EXPECT_EQ(params[p].at("id").get<uint32_t>(), expected_id(spec.name)) << spec.name;
    EXPECT_EQ(params[p].at("default").get<double>(), spec.def) << spec.name;
  }
  const struct {
    const char* name;
    const char* text;
  } texts[] = {{"voicing", "mono"}, {"slope", "24"},      {"keytrack", "third"}, {"osc1_octave", "8"},
               {"mod1_src", "lfo1"}, {"delay_sync", "1/8"}, {"arp_rate", "1/16"}, {"osc2_sync", "Off"}};
  for (const auto& t : texts) EXPECT_EQ(params[at(t.name)].at("text"), t.text) << t.name;
  ASSERT_EQ(i.at("note_ports").at("inputs").size(), 1u);

  const auto set = info("--param slope=1 --param osc3_wave=5 --param lfo2_sync=12 --param sub_octave=1");
  EXPECT_EQ(set.at("params")[at("slope")].at("text"), "12");
  EXPECT_EQ(set.at("params")[at("osc3_wave")].at("text"), "narrow_pulse");
  EXPECT_EQ(set.at("params")[at("lfo2_sync")].at("text"), "1/16t");
  EXPECT_EQ(set.at("params")[at("sub_octave")].at("text"), "-2");
}

TEST(KavraBundle, StateRoundTripIsByteIdentical) {
  for (const char* chunk : {"", " --chunk 1"}) {
    const auto o = run(HOST + "state roundtrip " + bundle_path("kavra") +
                       " --param cutoff=500 --param slope=1 --param osc2_fine=-3.5 --param seq_s16_glide=1" +
                       chunk);
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(o.out.rfind("byte-identical: ", 0), 0u) << o.out;
  }
}

TEST(KavraBundle, PassesTheValidator) {
  const auto o = run(HOST + "validate " + bundle_path("kavra"));
  EXPECT_EQ(o.status, 0) << o.out;
}

}  // namespace
