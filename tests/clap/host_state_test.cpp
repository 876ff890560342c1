// plenvor-host's state commands on the built bundles: round trips, loads with their values, and the
// saved states a plug-in must refuse, streamed whole and one byte per call.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/scratch_file.h"

namespace {

using plenvor::test::bundle_path;
using plenvor::test::run;

const std::string HOST = std::string(PLENVOR_HOST_EXE) + " ";
const std::string GATE = bundle_path("gate");

std::string temp(const std::string& name) { return plenvor::test::scratch_file("host_state", name); }

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const std::string& path) {
  std::ostringstream s;
  s << std::ifstream(path, std::ios::binary).rdbuf();
  return s.str();
}

// The state `state save` writes for a bundle with the given options.
std::string saved(const std::string& bundle, const std::string& options) {
  const std::string path = temp("saved.json");
  auto o = run(HOST + "state save " + bundle + " --out " + path + " " + options);
  EXPECT_EQ(o.status, 0) << o.out;
  return read_file(path);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from << " in " << text;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(HostState, RoundTripOfTheGateIsByteIdentical) {
  for (const char* chunk : {"", " --chunk 1"}) {
    auto o = run(HOST + "state roundtrip " + GATE + " --param threshold_db=-20" + chunk);
    EXPECT_EQ(o.status, 0) << chunk;
    EXPECT_EQ(o.out.rfind("byte-identical: ", 0), 0u) << o.out;
  }
}

TEST(HostState, ASavedStateLoadsWithItsValues) {
  const std::string text = saved(GATE, "--param threshold_db=-20 --param sc_external=1 --chunk 1");
  EXPECT_NE(text.find(R"("threshold_db":-20.0)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("sc_external":1.0)"), std::string::npos) << text;
  const std::string path = temp("state.json");
  write_file(path, text);
  for (const char* chunk : {"", " --chunk 1"}) {
    auto o = run(HOST + "state load " + GATE + " --in " + path + chunk);
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("accepted: com.plenvor.gate loaded " + std::to_string(text.size()) + " bytes"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("Threshold = -20 (-20.0 dB)"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("External Sidechain = 1 (On)"), std::string::npos) << o.out;
  }
}

// The EQ's states from before its 24 bands (three bells, a high-pass, two shelves and a low-pass)
// load converted to bands, each on exactly when it did something; states of the present layout load
// as saved.
TEST(HostState, TheEqConvertsStatesOfItsEarlierLayout) {
  const std::string eq = bundle_path("eq");
  const std::string earlier = temp("eq_earlier.json");
  write_file(earlier, R"({"format":"plenvor-plugin","version":1,"plugin":"com.plenvor.eq","params":)"
                      R"({"b1_gain":0.0,"b2_gain":-3.0,"hs_gain":2.0,"hs_freq":10000.0,"hp_on":1.0,)"
                      R"("hp_freq":100.0,"lp_freq":15000.0,"output_db":-1.5}})");
  const std::string present = temp("eq_present.json");
  write_file(present, saved(eq, "--param b1_on=1 --param b1_gain=0 --param b4_on=0"));
  const struct {
    const std::string& file;
    std::vector<std::string> lines;
  } cases[] = {
      {earlier,
       {"B1 On = 0 (Off)", "B2 On = 1 (On)", "B2 Type = 0 (", "B2 Gain = -3 (", "B2 Freq = 1000 (",
        "B4 On = 1 (On)", "B4 Type = 3 (", "B4 Freq = 100 (", "B4 Q = 0.7071", "B5 On = 0 (Off)",
        "B6 On = 1 (On)", "B6 Type = 2 (", "B6 Freq = 10000 (", "B6 Gain = 2 (", "B7 On = 0 (Off)",
        "B7 Type = 4 (", "B7 Freq = 15000 (", "Output = -1.5 ("}},
      {present, {"B1 On = 1 (On)", "B1 Gain = 0 (", "B4 On = 0 (Off)", "B4 Type = 0 ("}},
  };
  for (const auto& c : cases) {
    auto o = run(HOST + "state load " + eq + " --in " + c.file);
    ASSERT_EQ(o.status, 0) << o.out;
    for (const std::string& line : c.lines) EXPECT_NE(o.out.find("  " + line), std::string::npos) << line;
  }
}

// Loads the bytes through `state load`, whole and one byte per call; answers whether both were
// refused with the host's message.
void expect_refused(const std::string& name, const std::string& bytes) {
  const std::string path = temp("invalid.json");
  write_file(path, bytes);
  for (const char* chunk : {"", " --chunk 1"}) {
    auto o = run(HOST + "state load " + GATE + " --in " + path + chunk + " 2>&1");
    EXPECT_EQ(o.status, 1) << name << chunk;
    EXPECT_NE(o.out.find("plenvor-host: com.plenvor.gate refused the state from " + path), std::string::npos)
        << name << chunk << ": " << o.out;
  }
}

TEST(HostState, InvalidStatesAreRefused) {
  const std::string base = saved(GATE, "--param threshold_db=-20");
  const std::string path = temp("base.json");
  write_file(path, base);
  ASSERT_EQ(run(HOST + "state load " + GATE + " --in " + path).status, 0)
      << "the states below derive from it";

  std::mt19937 rng(3);
  std::string noise(4096, '\0');
  for (auto& c : noise) c = static_cast<char>(rng());
  const std::string first_param = R"("attack_ms":1.0)";
  const std::pair<std::string, std::string> cases[] = {
      {"empty", ""},
      {"random bytes", noise},
      {"without its last byte", base.substr(0, base.size() - 1)},
      {"cut in half", base.substr(0, base.size() / 2)},
      {"of another plug-in", saved(bundle_path("compressor"), "")},
      {"of another plug-in id", replaced(base, R"("com.plenvor.gate")", R"("com.plenvor.eq")")},
      {"of version 2", replaced(base, R"("version":1)", R"("version":2)")},
      {"with \"plugin\" twice", replaced(base, R"("plugin":"com.plenvor.gate")",
                                         R"("plugin":"com.plenvor.gate","plugin":"com.plenvor.gate")")},
      {"with a parameter twice", replaced(base, first_param, first_param + "," + first_param)},
      {"with the version as text", replaced(base, R"("version":1)", R"("version":"1")")},
      {"with a parameter as text", replaced(base, first_param, R"("attack_ms":"1.0")")},
      {"with a parameter null", replaced(base, first_param, R"("attack_ms":null)")},
      {"with params as a list", replaced(base, R"("params":{)", R"("params":[],"p":{)")},
      {"with the state text a number", replaced(base, R"("state":null)", R"("state":5)")},
  };
  for (const auto& [name, bytes] : cases) expect_refused(name, bytes);
}

// A valid state followed by white space: a little is accepted, 300 MiB are refused for size. `small`
// and `large` are the host's pieces for each (empty: as many bytes as the plug-in asks for).
void expect_refused_for_size(const std::string& small, const std::string& large) {
  const std::string path = temp("base.json");
  write_file(path, saved(GATE, ""));
  auto padded = [&](const std::string& bytes, const std::string& chunk) {
    return "(cat " + path + "; head -c " + bytes + " /dev/zero | tr '\\0' ' ') | " + HOST + "state load " +
           GATE + " --in - " + chunk + " 2>&1";
  };
  EXPECT_EQ(run(padded("1048576", small)).status, 0);
  auto o = run(padded("314572800", large));
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("refused the state from standard input"), std::string::npos) << o.out;
}

TEST(HostState, AStateOf300MiBIsRefused) { expect_refused_for_size("", ""); }
// A megabyte one byte at a time is read whole; the 300 MiB come in pieces of 61 bytes, which no
// read of the plug-in's lines up with (one byte at a time they took half a minute).
TEST(HostState, AStateOf300MiBIsRefusedInSmallPieces) { expect_refused_for_size("--chunk 1", "--chunk 61"); }

TEST(HostState, HostRefusesBadRequests) {
  const std::pair<std::string, int> cases[] = {
      {"state", 2},
      {"state save " + GATE, 2},
      {"state frobnicate " + GATE, 2},
      {"state load " + GATE + " --in /nonexistent.json", 1},
      {"state save " + GATE + " --out " + temp("x.json") + " --param threshold=-20", 1},
      {"state save " + GATE + " --out /nonexistent/dir/x.json", 1},
      {"state roundtrip " + GATE + " --chunk 0", 1},
      {"state roundtrip /nonexistent.clap", 1},
  };
  for (const auto& [args, status] : cases)
    EXPECT_EQ(run(HOST + args + " 2>/dev/null").status, status) << args;
}

}  // namespace
