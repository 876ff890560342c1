// The wavetable synthesizer's bundle as a host sees it: 495 parameters with the table's ranges,
// kinds and value texts, the validator's checks, and states with user wavetables that come back
// byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "dsp/ulvo/vocabulary.h"
#include "support/process.h"
#include "support/scratch_file.h"

namespace {

using namespace plenvor::dsp::ulvo;
using plenvor::test::bundle_path;
using plenvor::test::run;

const std::string HOST = std::string(PLENVOR_HOST_EXE) + " ";

// With exceptions turned off, output that is not JSON gives a discarded value instead of throwing
// here; the check above has by then reported a failed run.
nlohmann::json info(const std::string& options = "") {
  const auto o = run(HOST + "info " + bundle_path("ulvo") + " " + options);
  EXPECT_EQ(o.status, 0) << o.out;
  return nlohmann::json::parse(o.out, nullptr, false);
}

bool flagged(const nlohmann::json& p, const char* flag) {
  for (const auto& f : p.at("flags"))
    if (f == flag) return true;
  return false;
}

TEST(UlvoBundle, ShowsTheTable) {
  // Three parameters are moved off their defaults for the text checks below; the `default` fields
  // must still be the table's.
  const auto i = info("--param fx_pump_rate=3 --param mod1_dst=33 --param osc2_table=161");
  const auto& params = i.at("params");
  // This must stop the test on a mismatch, since the loop indexes `params` by the table's rows.
  ASSERT_EQ(params.size(), PARAM_COUNT);
  for (size_t r = 0; r < PARAM_COUNT; ++r) {
    const auto& p = params[r];
    const plenvor::dsp::ParamSpec& spec = ULVO_PARAMS[r];
    SCOPED_TRACE(spec.name);
    EXPECT_EQ(p.at("param"), std::string(spec.name));
    EXPECT_EQ(p.at("min").get<double>(), spec.min);
    EXPECT_EQ(p.at("default").get<double>(), spec.def);
    // A parameter with names ends at its last name's index if that is below the table's maximum: 5
    // names under a maximum of 10 give 4.
    const double names = enum_names(r) ? static_cast<double>(enum_names(r)->size() - 1) : spec.max;
    EXPECT_EQ(p.at("max").get<double>(), std::min(spec.max, names));
    // A CHOICE parameter carries both flags, stepped and enum.
    EXPECT_EQ(flagged(p, "stepped"), kind(r) != CONTINUOUS);
    EXPECT_EQ(flagged(p, "enum"), kind(r) == CHOICE);
  }
  // The first, third and fourth texts come from the values set above (161 reads as User 2); the
  // others are read at their defaults.
  const struct {
    const char* name;
    const char* text;
  } texts[] = {{"fx_pump_rate", "1/1"},       {"fx_gate_rate", "1/16"}, {"mod1_dst", "filter1_cutoff"},
               {"osc2_table", "User 2"},      {"mode", "poly"},         {"lfo1_shape", "sine"},
               {"fx_pump_trigger", "tempo"},  {"osc1_on", "On"}};
  for (const auto& t : texts) EXPECT_EQ(params[*index(t.name)].at("text"), t.text) << t.name;
}

TEST(UlvoBundle, PassesTheValidator) {
  const auto o = run(HOST + "validate " + bundle_path("ulvo"));
  EXPECT_EQ(o.status, 0) << o.out;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(UlvoBundle, StatesWithUserTablesComeBackByteForByte) {
  // A state the synth saved with its oscillators on the user slots, given instrument texts.
  const std::string path = plenvor::test::scratch_file("ulvo", "state.json");
  const auto saved = run(HOST + "state save " + bundle_path("ulvo") + " --out " + path +
                         " --param osc1_table=160 --param osc2_table=161 --param osc3_table=162");
  ASSERT_EQ(saved.status, 0) << saved.out;
  // Only the `state` member is replaced below; the rest stays as the plug-in saved it, parameters
  // included.
  nlohmann::json state = nlohmann::json::parse(read_all(path));

  const std::string a = R"({"name":"a","about":"","frames":1,"harm":2,"data":"//8AAACAAEA="})";
  const std::string b = R"({"name":"b","about":"x","frames":2,"harm":1,"data":"//8AAP//AAA="})";
  const std::string c = R"({"name":"c","about":"","frames":1,"harm":1,"data":"AIAAAA=="})";
  // The second list has an entry with a number for a name and no data, followed by two nulls. It
  // must come back unchanged too, so a table that cannot be used may not be dropped or rewritten.
  for (const std::string& user : {"[" + a + "," + b + "," + c + "]",           // three tables
                                  std::string(R"([{"name":1},null,null])")}) {  // a broken one
    // The instrument's state is JSON text held as a string inside the outer JSON, so `dump`
    // escapes its quotes.
    state["state"] = R"({"preset":"Glass","user":)" + user + "}";
    {
      // The inner scope closes the file before the host, a separate process, reads it; text still
      // in the buffer would be missing.
      std::ofstream out(path, std::ios::binary);
      out << state.dump();
    }
    const auto o = run(HOST + "state roundtrip " + bundle_path("ulvo") + " --in " + path);
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("byte-identical"), std::string::npos) << o.out;
  }
  std::remove(path.c_str());
}

}  // namespace
