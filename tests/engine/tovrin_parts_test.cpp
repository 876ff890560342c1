// The records a rig carries (capture, learned network) and the voicing table with its starting rigs.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "json/parse.h"
#include "dsp/tovrin/cab/cab.h"
#include "tovrin/nam/capture.h"
#include "tovrin/neural/learned.h"
#include "dsp/tovrin/voicing.h"

namespace {

using namespace plenvor::tovrin;

// Base64 of floats as little-endian bytes, without padding (the form rigs store).
std::string encode(const std::vector<float>& values) {
  // The alphabet is spelled out here, so the decoder is checked against an encoder that shares no
  // code with it.
  static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint8_t> bytes;
  // Shifting the bits out lowest byte first gives little-endian order on any machine, which
  // copying memory would not.
  for (float v : values)
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(std::bit_cast<uint32_t>(v) >> (8 * i)));
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes form a 24-bit group with the first byte on top. Bytes missing from the last
    // group stay 0, so the unused bits of its last character are zero, as the strict decoder
    // demands.
    uint32_t group = uint32_t{bytes[i]} << 16;
    if (i + 1 < bytes.size()) group |= uint32_t{bytes[i + 1]} << 8;
    if (i + 2 < bytes.size()) group |= bytes[i + 2];
    // Three bytes left give 5, capped to 4 characters; two give 8 / 3 + 1 = 3; one gives 4 / 3 + 1
    // = 2. No padding is added for the shorter groups.
    const size_t chars = std::min<size_t>(4, (bytes.size() - i) * 4 / 3 + 1);
    for (size_t j = 0; j < chars; ++j) out += ALPHABET[(group >> (18 - 6 * j)) & 63];
  }
  return out;
}

// The gear type is matched as a whole and without regard to case: "Studio" counts as having a
// cabinet, while "studio rig" does not, nor does an empty text.
TEST(TovrinCapture, CabinetGearTypes) {
  for (const char* kind : {"amp_cab", "Amp_Pedal_Cab", "Studio", "full_rig"}) {
    nam::Capture c;
    c.gear_type = kind;
    EXPECT_TRUE(c.has_cab()) << kind;
  }
  for (const char* kind : {"amp", "pedal", "preamp", "", "studio rig"}) {
    nam::Capture c;
    c.gear_type = kind;
    EXPECT_FALSE(c.has_cab()) << kind;
  }
}

TEST(TovrinCapture, WeightsDecodeStrictlyWithOrWithoutPadding) {
  nam::Capture c;
  c.weights = encode({1.5f, -2.0f});  // 8 bytes: 11 characters, the last with 2 unused bits
  ASSERT_EQ(c.weights.size(), 11u);
  const auto plain = c.decoded_weights();
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, (std::vector<float>{1.5f, -2.0f}));
  // One "=" brings the 11 characters to a full 12, and the decoded floats must stay the same.
  c.weights += "=";
  EXPECT_EQ(c.decoded_weights(), plain);
  // These are a character outside the alphabet, padding in the middle, a set bit among the two
  // unused ones ("B" is 1), and a lone character, whose 6 bits cannot hold a byte. The list is
  // built before the loop starts, so overwriting c.weights in the body does not change the later
  // entries.
  for (const std::string& bad : {std::string("AAAA*AAA"), c.weights.substr(0, 4) + "=" + c.weights.substr(4),
                                  std::string("AAB"), std::string("A")}) {
    c.weights = bad;
    EXPECT_FALSE(c.decoded_weights()) << bad;
  }
  c.weights = "AAAAAA";  // 4 bytes and a leftover: the leftover is ignored
  EXPECT_EQ(c.decoded_weights()->size(), 1u);
}

TEST(TovrinCapture, StoredFormRoundTripsAndLeavesEmptyTextsOut) {
  nam::Capture c;
  c.name = "Plexi";
  c.architecture = "WaveNet";
  // The config is kept as free JSON, so nested arrays, objects and null must survive the round
  // trip for the equality below to hold.
  c.config = *plenvor::json::parse(R"({"layers":[{"channels":16}],"head":null})");
  c.weights = encode({0.25f});
  c.sample_rate = 44100.0;
  c.modeled_by = "someone";
  const auto value = nam::capture_json(c);
  const std::string text = value.dump();
  // An empty gear leaves its key out, but an empty file is still written as an empty string. The
  // record read back must equal the original in spite of the missing keys.
  EXPECT_EQ(text.find("\"gear\""), std::string::npos);
  EXPECT_NE(text.find("\"file\":\"\""), std::string::npos);
  const auto back = nam::capture_from_json(value);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, c);
  auto no_name = value;
  no_name.erase("name");
  ASSERT_FALSE(nam::capture_from_json(no_name));
  EXPECT_EQ(nam::capture_from_json(no_name).error().message, "missing field `name`");
}

TEST(TovrinCapture, StoredRatesOutsideTheRangePlayAt48k) {
  // The first two lie one step outside the range. NaN fails every ordered comparison, so the range
  // check has to be one that NaN cannot pass.
  for (double rate : {7999.0, 384001.0, std::nan(""), -48000.0, 1e300}) {
    nam::Capture c;
    c.sample_rate = rate;
    EXPECT_EQ(c.play_rate(), 48000.0) << rate;
  }
  nam::Capture c;
  c.sample_rate = 96000.0;
  EXPECT_EQ(c.play_rate(), 96000.0);
}

// Builds a valid GRU record with one input. Kernel and dilations keep their defaults, and the
// width must be set before the weights are encoded because network_count depends on it.
neural::Learned gru(uint64_t width) {
  neural::Learned l;
  l.arch.kind = neural::net::Kind::gru;
  l.arch.width = width;
  l.in_gain = {1.0f};
  l.cab_taps = 16;
  l.weights = encode(std::vector<float>(l.arch.network_count() + l.cab_taps, 0.5f));
  return l;
}

// The valid record that the refusal cases below start from. Its weights hold the network first and
// then the 16 cabinet taps in one text.
neural::Learned tcn() {
  neural::Learned l;
  l.arch = {neural::net::Kind::tcn, 1, 4, 3, {1, 2, 4}};
  l.in_gain = {2.0f};
  l.cab_taps = 16;
  l.weights = encode(std::vector<float>(l.arch.network_count() + l.cab_taps, 0.1f));
  return l;
}

TEST(TovrinLearned, WeightCountsFollowTheShape) {
  EXPECT_EQ(gru(8).arch.network_count(), 257u);
  const neural::net::Arch big{neural::net::Kind::tcn, 1, 16, 3, {1, 2, 4, 8, 16, 32, 64, 128, 256, 512}};
  EXPECT_EQ(big.network_count(), 8033u);
  // The receptive field is 1 + (kernel - 1) · the sum of the dilations, here 1 + 2 · 1023 = 2047
  // samples. A GRU carries its state on without end, so it reports none.
  EXPECT_EQ(big.receptive(), 1u + 2u * 1023u);
  EXPECT_FALSE(gru(8).arch.receptive());
}

// The record with `n` inputs and weights of the matching count.
void with_inputs(neural::Learned& l, uint64_t n) {
  // The order matters: the weight count depends on the inputs, so the weights are encoded last,
  // and in_gain needs one entry for each input.
  l.arch.inputs = n;
  l.in_gain.assign(n, 1.0f);
  l.weights = encode(std::vector<float>(l.arch.network_count() + l.cab_taps, 0.1f));
}

TEST(TovrinLearned, UnpackChecksShapeCountsAndWeights) {
  const auto model = neural::Model::unpack(gru(8));
  ASSERT_TRUE(model);
  // unpack splits the one run of floats by the counts, giving 257 to the network and the remaining
  // 16 to the cabinet.
  EXPECT_EQ(model->net().size(), 257u);
  EXPECT_EQ(model->cab().size(), 16u);
  EXPECT_TRUE(neural::Model::unpack(tcn()));
  neural::Learned two = tcn();
  with_inputs(two, 2);
  EXPECT_TRUE(neural::Model::unpack(two));

  using Change = void (*)(neural::Learned&);
  // Each change is applied to a fresh valid record. The limits are tried just past their ends,
  // such as 65 for the width, 0 and 9 for the inputs, and 15 and 8193 for the cabinet taps. Two
  // inputs are fine for a correcting network but not for a solo one.
  const std::vector<std::pair<const char*, Change>> refused = {
      {"width 65", [](neural::Learned& l) { l.arch.width = 65; }},
      {"inputs 0", [](neural::Learned& l) { l.arch.inputs = 0; }},
      {"inputs 9", [](neural::Learned& l) { l.arch.inputs = 9; l.in_gain.resize(9); }},
      {"solo with 2 inputs", [](neural::Learned& l) { with_inputs(l, 2); l.solo = true; }},
      {"3 inputs, correcting", [](neural::Learned& l) { with_inputs(l, 3); }},
      {"kernel 9", [](neural::Learned& l) { l.arch.kernel = 9; }},
      {"17 dilations", [](neural::Learned& l) { l.arch.dilations.assign(17, 1); }},
      {"no dilations", [](neural::Learned& l) { l.arch.dilations.clear(); }},
      {"dilation 0", [](neural::Learned& l) { l.arch.dilations[0] = 0; }},
      {"dilation 4097", [](neural::Learned& l) { l.arch.dilations[0] = 4097; }},
      {"cab_taps 15", [](neural::Learned& l) { l.cab_taps = 15; }},
      {"cab_taps 8193", [](neural::Learned& l) { l.cab_taps = 8193; }},
      {"one gain too many", [](neural::Learned& l) { l.in_gain.push_back(1.0f); }},
      {"one float too few", [](neural::Learned& l) { l.weights = encode(std::vector<float>(l.arch.network_count() + 15, 0.1f)); }},
      {"one float too many", [](neural::Learned& l) { l.weights = encode(std::vector<float>(l.arch.network_count() + 17, 0.1f)); }},
      {"NaN cabinet tap",
       [](neural::Learned& l) {
         std::vector<float> w(l.arch.network_count() + 16, 0.1f);
         // The cabinet taps come last, so the final float is one of them. The infinite weight in
         // the next case sits at index 0, in the network part, so both parts are checked for
         // finite values.
         w.back() = std::numeric_limits<float>::quiet_NaN();
         l.weights = encode(w);
       }},
      {"infinite weight",
       [](neural::Learned& l) {
         std::vector<float> w(l.arch.network_count() + 16, 0.1f);
         w[0] = std::numeric_limits<float>::infinity();
         l.weights = encode(w);
       }},
      {"= inside", [](neural::Learned& l) { l.weights.insert(8, "="); }},
  };
  for (const auto& [what, change] : refused) {
    neural::Learned l = tcn();
    change(l);
    EXPECT_FALSE(neural::Model::unpack(l)) << what;
  }
  neural::Learned padded = tcn();
  padded.weights += "==";
  EXPECT_TRUE(neural::Model::unpack(padded));
}

TEST(TovrinLearned, JsonFormsReadAlike) {
  neural::Learned l = tcn();
  // The solo flag is left out of the object when it is false, and reading must fill it in again
  // for the equality to hold.
  const auto object = neural::learned_json(l);
  EXPECT_FALSE(object.contains("solo"));
  EXPECT_EQ(neural::learned_from_json(object).value(), l);
  // The array form goes by position: kind, inputs, width, kernel and dilations, then the gains,
  // the cabinet taps and the weights. Reordering the fields of either record would break stored
  // rigs of this form.
  const auto array = *plenvor::json::parse(R"([["tcn",1,4,3,[1,2,4]],[2.0],16,")" + l.weights + R"("])");
  EXPECT_EQ(neural::learned_from_json(array).value(), l);
  // A GRU's shape ends after the width, so its kernel reads as 0, and the optional fifth element
  // is the solo flag. The empty weights pass here because reading does not check counts; unpack
  // does.
  const auto gru_array = *plenvor::json::parse(R"([["gru",1,8],[1.0],16,"",true])");
  const auto g = neural::learned_from_json(gru_array);
  ASSERT_TRUE(g);
  EXPECT_TRUE(g->solo);
  EXPECT_EQ(g->arch.kernel, 0u);
  const auto lstm = *plenvor::json::parse(R"({"arch":{"kind":"lstm","inputs":1,"width":2},"in_gain":[],"cab_taps":16,"weights":""})");
  ASSERT_FALSE(neural::learned_from_json(lstm));
  EXPECT_NE(neural::learned_from_json(lstm).error().message.find("`tcn` or `gru`"), std::string::npos);
}

// Ids are matched exactly, case included, within the instrument's own table. "grit" exists for
// bass but not for guitar, so there it falls to the third row, crunch; the third bass row is
// driven.
TEST(TovrinVoicing, LookupFallsBackToTheThirdRow) {
  EXPECT_EQ(find_voicing(Instrument::bass, "clean2").id, "driven");
  EXPECT_EQ(find_voicing(Instrument::guitar, "Clean").id, "crunch");
  EXPECT_EQ(find_voicing(Instrument::guitar, "grit").id, "crunch");
  EXPECT_EQ(find_voicing(Instrument::bass, "linear").stages, 0);
  EXPECT_EQ(find_voicing(Instrument::guitar, "linear").name, "EQ only");
}

TEST(TovrinVoicing, StartingRigsTakeTheirSettingsByTheFoundRow) {
  struct Case {
    Instrument instrument;
    const char* id;
    const char* name;
    const char* voicing;
    double gain, tight, push, sag, low_clean, level;
  };
  // An unknown id takes name, voicing and numbers together from the row it falls back to, so
  // "grit" on guitar is the crunch rig in full and "crunch" on bass the driven one. The values
  // follow the order of the fields in Case.
  const Case cases[] = {
      {Instrument::guitar, "crunch", "Crunch guitar", "crunch", 30, 95, 5, 0.3, 0, -4},
      {Instrument::guitar, "clean", "Clean guitar", "clean", 10, 70, 1, 0.15, 0, 6},
      {Instrument::guitar, "edge", "Edge guitar", "edge", 18, 80, 3, 0.3, 0, 0},
      {Instrument::guitar, "high_gain", "High gain guitar", "high_gain", 46, 130, 7, 0.2, 0, -4},
      {Instrument::guitar, "linear", "EQ only guitar", "linear", 40, 60, 2, 0.1, 0, -4},
      {Instrument::guitar, "grit", "Crunch guitar", "crunch", 30, 95, 5, 0.3, 0, -4},
      {Instrument::bass, "crunch", "Driven bass", "driven", 28, 40, 3, 0.25, 0.5, -4},
      {Instrument::bass, "clean", "Clean bass", "clean", 8, 30, 0, 0.3, 0, 6},
      {Instrument::bass, "grit", "Grit bass", "grit", 18, 35, 2, 0.3, 0.5, 0},
      {Instrument::bass, "linear", "EQ only bass", "linear", 28, 40, 3, 0.25, 0.5, -4},
  };
  for (const Case& c : cases) {
    const Rig r = starter(c.instrument, c.id);
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.voicing, c.voicing);
    EXPECT_EQ(std::vector<double>({r.gain_db, r.tight_hz, r.push_db, r.sag, r.low_clean, r.level_db}),
              std::vector<double>({c.gain, c.tight, c.push, c.sag, c.low_clean, c.level}))
        << c.name;
    EXPECT_EQ(r.cab_db, cab::prior(c.instrument));
  }
}

// Five guitar rigs come first and then three for bass. The linear voicings can be looked up but
// are not among the starting rigs.
TEST(TovrinVoicing, FactoryHoldsTheEightStartingRigsInOrder) {
  const auto rigs = factory();
  std::vector<std::string> names;
  for (const Rig& r : rigs) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Clean guitar", "Edge guitar", "Crunch guitar", "High gain guitar",
                                             "Fuzz guitar", "Clean bass", "Grit bass", "Driven bass"}));
}

}  // namespace
