// Capture files: the reader's record and messages, the one-line summary, and the bounded file read.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "json/parse.h"
#include "support/file_bytes.h"
#include "support/scratch_file.h"
#include "tovrin/nam/capture.h"
#include "tovrin/nam/file_text.h"
#include "tovrin/nam/weights_scan.h"

namespace {

using plenvor::tovrin::nam::Capture;

// A playable Linear capture of three taps; `extra` adds top-level members.
std::string linear(const std::string& extra = "") {
  // `extra` lands just before the closing brace, so it has to start with a comma to keep the text
  // valid JSON. The three weights match the receptive field of 3.
  return R"({"architecture": "Linear", "config": {"receptive_field": 3}, "weights": [1, 2.5, -3])" + extra + "}";
}

// Gives "read" for an accepted text and the refusal's message otherwise, so that success can stand
// in a table row like any failure.
std::string message_of(const std::string& text) {
  auto c = Capture::parse(text, "amp.nam");
  return c ? "read" : c.error().message;
}

// [1, 2] is valid JSON but no object, so it is refused for lacking its architecture. The
// architecture must be a string (5 counts as absent) and the weights an array, while the config
// need only be present.
TEST(NamCaptureParse, RefusalsInTheirOrder) {
  const struct {
    std::string text, message;
  } rows[] = {
      {"", "not a NAM capture (the file is not valid JSON: "},
      {"{\"architecture\": ", "not a NAM capture (the file is not valid JSON: "},
      {"[1, 2]", "not a NAM capture: no \"architecture\""},
      {R"({"architecture": 5, "config": null, "weights": []})", "not a NAM capture: no \"architecture\""},
      {R"({"architecture": "Linear", "weights": []})", "not a NAM capture: no \"config\""},
      {R"({"architecture": "Linear", "config": null, "weights": {}})", "not a NAM capture: no \"weights\""},
      {R"({"architecture": "Linear", "config": null, "weights": [1, "2"]})", "not a NAM capture: weights are not numbers"},
      // A null config passes the reader and reaches the builder.
      {R"({"architecture": "Linear", "config": null, "weights": []})",
       "this capture's layout is missing \"receptive_field\" (a newer or unknown NAM format)"},
      {R"({"architecture": "ConvNet", "config": {}, "weights": []})",
       "this is a NAM ConvNet capture; Tovrin plays WaveNet, LSTM and Linear captures (nearly every capture is a "
       "WaveNet)"},
      {linear(), "read"},
  };
  for (const auto& r : rows) {
    const std::string got = message_of(r.text);
    // Only the start is compared, because the parser's own detail follows the colon in the first
    // rows. A message shorter than the expected one still fails, since substr then returns all of
    // it.
    EXPECT_EQ(got.substr(0, r.message.size()), r.message) << r.text;
  }
}

TEST(NamCaptureParse, FieldsAndTheirFallbacks) {
  // A refused text marks the test as failed but yields an empty Capture, so the checks after it
  // still run without reading a missing value.
  auto read = [](const std::string& extra, const std::string& path = "amp.nam") {
    auto c = Capture::parse(linear(extra), path);
    EXPECT_TRUE(c) << c.error().message;
    return c ? *c : Capture{};
  };
  EXPECT_EQ(read("").decoded_weights(), (std::vector<float>{1.0f, 2.5f, -3.0f}));
  // Both ends of the range, 8000 and 384000, are accepted. A rate in quotes and an absent one both
  // come out as 48000.
  const struct {
    const char* extra;
    double rate;
  } rates[] = {{R"(, "sample_rate": 44100)", 44100}, {R"(, "sample_rate": "48000")", 48000},
               {"", 48000},                           {R"(, "sample_rate": 8000)", 8000},
               {R"(, "sample_rate": 384000.0)", 384000}};
  for (const auto& r : rates) EXPECT_EQ(read(r.extra).sample_rate, r.rate) << r.extra;
  // A declared rate the network cannot be played at is refused, not guessed.
  const struct {
    // `written` goes into the JSON and `shown` is how the message prints it: -1e300 comes back as
    // -1e+300. 7999.9 must not be rounded up to the permitted 8000 before the comparison.
    const char *written, *shown;
  } refused[] = {{"4000", "4000"}, {"500000", "500000"}, {"0", "0"}, {"-1e300", "-1e+300"}, {"7999.9", "7999.9"}};
  for (const auto& r : refused)
    EXPECT_EQ(message_of(linear(std::string(R"(, "sample_rate": )") + r.written)),
              "this capture's sample_rate (" + std::string(r.shown) +
                  ") is outside the rates Tovrin plays (8000 to 384000 Hz)");
  // A name of spaces alone counts as none, so the file's name without folder and extension takes
  // its place. The empty model adds nothing to the gear, not even a separating space.
  Capture blank = read(R"(, "metadata": {"name": "   ", "gear_make": " Maker ", "gear_model": ""})", "rigs/Blues Amp.nam");
  EXPECT_EQ(blank.name, "Blues Amp");
  EXPECT_EQ(blank.file, "Blues Amp.nam");
  EXPECT_EQ(blank.gear, "Maker");
  Capture no_path = read("", "");
  EXPECT_EQ(no_path.name, "NAM capture");
  EXPECT_EQ(no_path.file, "");
  // The name, gear and gear type lose their outer spaces, but the version is kept exactly as
  // written.
  Capture full = read(R"(, "version": " 0.5 ", "metadata": {"name": " Lead ", "gear_make": "Maker",
      "gear_model": "Model X", "gear_type": " amp ", "tone_type": "hi_gain", "modeled_by": "Someone",
      "loudness": -18.2})");
  EXPECT_EQ(full.name, "Lead");
  EXPECT_EQ(full.gear, "Maker Model X");
  EXPECT_EQ(full.version, " 0.5 ");
  EXPECT_EQ(full.gear_type, "amp");
  EXPECT_EQ(full.tone_type, "hi_gain");
  EXPECT_EQ(full.modeled_by, "Someone");
  EXPECT_EQ(full.loudness, -18.2);
  EXPECT_EQ(full.architecture, "Linear");
  // Members of the wrong type are treated as absent instead of refusing the capture. The fallback
  // name loses just its last extension, so Tone.json.nam gives Tone.json.
  Capture odd = read(R"(, "version": 5, "metadata": {"loudness": "-18", "name": 7})", "x/Tone.json.nam");
  EXPECT_EQ(odd.version, "");
  EXPECT_FALSE(odd.loudness);
  EXPECT_EQ(odd.name, "Tone.json");
}

// Weights whose network cannot be bounded are refused before anything plays them: 33 taps of
// 3e38 overflow, 33 of 1e6 answer full scale at about +140 dBFS, one that overflows the float
// range reads as infinity. Weights of a real capture's size pass.
TEST(NamCaptureParse, NetworksWithoutABoundedOutputAreRefused) {
  // The receptive field is written from the same count as the weights, so no row can fail on a
  // count mismatch before the output is judged. Three taps of 25 can reach at most 75 times the
  // input and still pass.
  auto taps = [](const std::string& weight, int count = 33) {
    std::string list;
    for (int i = 0; i < count; ++i) list += (i ? ", " : "") + weight;
    return R"({"architecture": "Linear", "config": {"receptive_field": )" + std::to_string(count) +
           R"(}, "weights": [)" + list + "]}";
  };
  const std::string not_finite =
      "this capture's network gives no usable sound: a test signal comes out as values that are not finite";
  const std::string too_loud = "this capture's network gives no usable sound: a full-scale test signal comes out at +";
  const struct {
    std::string text, message;
  } rows[] = {
      {taps("3e38"), not_finite},
      {taps("-3e38"), not_finite},
      {taps("1e6"), too_loud},
      {taps("1e39", 3), "the capture's weights hold values that are not finite numbers (a damaged file)"},
      {taps("0.5"), "read"},
      {taps("25", 3), "read"},
  };
  for (const auto& r : rows) EXPECT_EQ(message_of(r.text).substr(0, r.message.size()), r.message) << r.text;
}

// The weights are read straight from the text; they must come out as the JSON reader's numbers
// do, wherever "weights" sits among members that hold brackets, quotes and escapes.
TEST(NamCaptureParse, WeightsReadFromTheTextAsTheJsonReaderReadsThem) {
  // The values sit where readers tend to differ: signed zeros, an integer beyond the signed 64-bit
  // range, and underflow. 3.4028235677973366e38 becomes a double halfway between the largest float
  // and the next step, so narrowing it gives infinity, whereas a direct float read would stay
  // finite. 16777217 is 2^24 + 1 and narrows to 16777216.
  const std::string numbers =
      "[0, -0, 1, -1, 2.5e-3, 1E+2, -7.25e-1, 12345678901234567890, -9223372036854775808, 1e-400, -1e-400, "
      "3.4028235677973366e38, 0.1, 16777217]";
  // The second text spells the key with an escape, which decodes to "weights", and also holds
  // "weights" as a plain value that must not be taken for the key.
  const std::string rows[] = {
      R"({"weights": )" + numbers + R"(, "architecture": "Linear", "config": {"receptive_field": 14}})",
      R"({"metadata": {"name": "a \"]}[{ b", "x": [[], {}, "\\"]}, "architecture": "Linear",
          "config": {"receptive_field": 14, "note": "weights"}, "weigh\u0074s" :
          )" + numbers + R"( , "sample_rate": 48000})",
  };
  const plenvor::json::Value expected = *plenvor::json::parse(numbers);
  std::vector<float> want;
  // Going through double first is part of what is expected, since reading straight to float can
  // round differently.
  for (const auto& v : expected) want.push_back(static_cast<float>(v.get<double>()));
  for (const std::string& text : rows) {
    const auto got = plenvor::tovrin::nam::scan_weights(text);
    ASSERT_TRUE(got) << text;
    ASSERT_EQ(got->size(), want.size());
    // Bits are compared because == would let 0 pass for -0. The size check before this must be
    // fatal, as the loop indexes both lists.
    for (size_t i = 0; i < want.size(); ++i)
      EXPECT_EQ(std::bit_cast<uint32_t>((*got)[i]), std::bit_cast<uint32_t>(want[i])) << text << " item " << i;
  }
  // The empty config would fail in the builder for want of a receptive field, so this message also
  // shows that the weights are judged first.
  for (const char* items : {"[1, true]", "[1, [2]]", "[null]", "[{}, 1]", "[1, \"2\"]"})
    EXPECT_EQ(message_of(std::string(R"({"architecture": "Linear", "config": {}, "weights": )") + items + "}"),
              "not a NAM capture: weights are not numbers")
        << items;
}

TEST(NamCaptureAbout, EveryArchitectureAndSize) {
  // The first array's channel count varies and the second stays at 8, so the rows show that the
  // size's name and the channel count come from the first array.
  auto wavenet = [](int channels) {
    return R"({"layers": [{"channels": )" + std::to_string(channels) +
           R"(, "dilations": [1,2,4,8,16,32,64,128,256,512]}, {"channels": 8, "dilations": [1,2,4,8,16,32,64,128,256,512]}]})";
  };
  // Numbers written as 16.0 or 24.0 are not integers here and read as 0. An array entry that is no
  // object counts 0 layers, and a missing list leaves the layer part empty, hence the two spaces.
  const struct {
    std::string arch, config, about;
  } rows[] = {
      {"WaveNet", wavenet(4), "WaveNet (nano), 4 channels, 10 + 10 layers"},
      {"WaveNet", wavenet(8), "WaveNet (feather), 8 channels, 10 + 10 layers"},
      {"WaveNet", wavenet(12), "WaveNet (lite), 12 channels, 10 + 10 layers"},
      {"WaveNet", wavenet(16), "WaveNet (standard), 16 channels, 10 + 10 layers"},
      {"WaveNet", wavenet(10), "WaveNet, 10 channels, 10 + 10 layers"},
      {"WaveNet", R"({"layers": [{"channels": 16.0, "dilations": [1]}, 3]})", "WaveNet, 0 channels, 1 + 0 layers"},
      {"WaveNet", "{}", "WaveNet, 0 channels,  layers"},
      {"LSTM", R"({"num_layers": 1, "hidden_size": 24})", "LSTM, 1 x 24 hidden"},
      {"LSTM", R"({"num_layers": 1, "hidden_size": 24.0})", "LSTM, 1 x 0 hidden"},
      {"Linear", R"({"receptive_field": 32})", "Linear, 32 taps"},
      {"ConvNet", "{}", "ConvNet"},
      {"", "null", ""},
  };
  for (const auto& r : rows) {
    // The fields are set directly, without Capture::parse, so that configs no network could be
    // built from still reach about().
    Capture c;
    c.architecture = r.arch;
    c.config = plenvor::json::Value::parse(r.config);
    EXPECT_EQ(c.about(), r.about) << r.config;
  }
}

TEST(NamCaptureFile, ReadsBoundedUtf8Text) {
  using plenvor::tovrin::nam::read_capture_text;
  const std::string ok = plenvor::test::scratch_file("nam", "ok.nam");
  plenvor::test::write_bytes(ok, linear());
  auto text = read_capture_text(ok);
  ASSERT_TRUE(text) << text.error().message;
  EXPECT_EQ(*text, linear());

  // The byte 0xff never occurs in UTF-8. The check is for a prefix (rfind from position 0 must
  // find it at 0), as the reason after the path is left open.
  const std::string bad = plenvor::test::scratch_file("nam", "bad.nam");
  plenvor::test::write_bytes(bad, "{\"\xff\"}");
  EXPECT_EQ(read_capture_text(bad).error().message.rfind("can't read " + bad + ": ", 0), 0u);
  const std::string gone = plenvor::test::scratch_file("nam", "gone.nam");
  EXPECT_EQ(read_capture_text(gone).error().message, "can't read " + gone + ": No such file or directory");

  // One byte over 64 MiB, as a sparse file: refused from its size.
  const std::string big = plenvor::test::scratch_file("nam", "big.nam");
  // The file must exist before resize_file can stretch it.
  plenvor::test::write_bytes(big, "");
  std::filesystem::resize_file(big, (uint64_t{64} << 20) + 1);
  EXPECT_EQ(read_capture_text(big).error().message, "that file is far too big for a NAM capture");

  // "~/" is the home folder.
  const std::string home = plenvor::test::scratch_folder() + "home";
  plenvor::test::write_bytes(home + "/amp.nam", linear());
  const char* old = std::getenv("HOME");
  // The value is copied because setenv may invalidate the pointer from getenv; afterwards `old`
  // serves only to tell whether HOME was set.
  const std::string saved = old ? old : "";
  ::setenv("HOME", home.c_str(), 1);
  auto from_home = read_capture_text("~/amp.nam");
  if (old) ::setenv("HOME", saved.c_str(), 1);
  else ::unsetenv("HOME");
  // The assertion waits until HOME is restored, since a fatal failure returns at once and would
  // leave the changed folder to later tests.
  ASSERT_TRUE(from_home) << from_home.error().message;
  EXPECT_EQ(*from_home, linear());
}

}  // namespace
