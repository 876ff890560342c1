// The compact sample store against a numpy model of its quantisation and Catmull-Rom read, and
// against ffmpeg's own decode of a 24-bit file.
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/tonnell/kit/loading.h"
#include "dsp/tonnell/pcm.h"
#include "support/alloc_guard.h"
#include "support/golden.h"

namespace plenvor::dsp::tonnell {
namespace {

using Channels = std::vector<std::vector<float>>;

// Decodes one stored sample independently of Pcm::read. Channels lie one after another in both
// arrays, so with 257 frames and 2 blocks, frame 256 of channel 1 is data[513] times scales[3].
// Nothing is bounds-checked: c must be below chans and i below frames.
float stored(const Pcm& p, size_t c, size_t i) {
  return static_cast<float>(p.data[c * p.frames + i]) * p.scales[c * p.blocks + i / Pcm::BLOCK];
}

TEST(TonnellPcm, FoldsEqualChannelsAndKeepsDifferentOnes) {
  const std::vector<float> a{0.1f, -0.2f, 0.3f, 0.25f};
  // Floats near 0.3 are 2^-25 apart, about 3e-8, so this sum moves three steps, roughly 8.9e-8,
  // and stays under the 1e-7 limit for folding.
  std::vector<float> near = a;
  near[2] += 0.9e-7f;
  std::vector<float> apart = a;
  apart[3] += 2.5e-7f;
  // Comparisons with NaN are false, so a plain "difference above the limit" test would miss this
  // frame and fold the pair; the case requires two channels.
  std::vector<float> nan = a;
  nan[1] = std::nanf("");
  struct Case {
    const char* what;
    Channels channels;
    size_t chans;
    bool multi;
  } cases[] = {
      {"no channel", {}, 0, false},
      {"mono", {a}, 1, false},
      {"within 1e-7", {a, near}, 1, true},
      {"one frame 2e-7 apart", {a, apart}, 2, true},
      {"a NaN counts as different", {a, nan}, 2, true},
      {"six channels keep two", {a, apart, a, a, a, a}, 2, true},
  };
  for (const Case& c : cases) {
    const Pcm p = Pcm::encode(c.channels, 48000.0f);
    EXPECT_EQ(p.chans, c.chans) << c.what;
    EXPECT_EQ(p.multi, c.multi) << c.what;
    EXPECT_EQ(p.data.size(), p.chans * p.frames) << c.what;
    EXPECT_EQ(p.scales.size(), p.chans * p.blocks) << c.what;
  }
  // The cases are picked by position here and for the folded pair below, so a reordered table has
  // to change these indices too.
  const Pcm six = Pcm::encode(cases[5].channels, 48000.0f);
  // scales[six.blocks] is the first scale of channel 1. Rounding to whole steps can move a sample
  // by half a step, hence the tolerance.
  EXPECT_NEAR(stored(six, 1, 3), apart[3], six.scales[six.blocks] * 0.5f);
  const Pcm folded = Pcm::encode(cases[2].channels, 48000.0f);
  // A folded store holds one channel, yet channel 1 can still be read and gives channel 0's
  // values.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(folded.read(1, double(i)), folded.read(0, double(i)));
  // Even without channels the block count is 1, but there is no scale to index, so the read has to
  // give silence without looking one up.
  const Pcm none = Pcm::encode({}, 44100.0f);
  EXPECT_EQ(none.blocks, 1u);
  EXPECT_TRUE(none.scales.empty());
  EXPECT_EQ(none.read(0, 0.0), 0.0f);
}

TEST(TonnellPcm, BlocksScalesAndOddSamples) {
  // The block count is frames / 256 rounded up, with a minimum of one: 257 frames need 2, and 0
  // frames still get 1, which keeps scales[0] valid below.
  for (const auto& [frames, blocks] : {std::pair<size_t, size_t>{0, 1}, {256, 1}, {257, 2}}) {
    const Pcm p = Pcm::encode({std::vector<float>(frames, 0.0f)}, 48000.0f);
    EXPECT_EQ(p.blocks, blocks) << frames;
    EXPECT_EQ(p.scales[0], 0.0f) << "silence stores scale 0";
  }
  // 300 frames make two blocks, 0 to 255 and 256 to 299, so the NaN and the infinity fall under
  // different scales and are checked apart.
  std::vector<float> x(300, 0.1f);
  x[5] = 0.5f;
  x[6] = -0.5f;
  x[7] = std::nanf("");
  x[260] = -std::numeric_limits<float>::infinity();
  const Pcm p = Pcm::encode({x}, 48000.0f);
  // The block's peak maps to 32767, so the scale is 0.5 / 32767. The NaN in the same block must
  // not disturb that peak.
  EXPECT_FLOAT_EQ(p.scales[0], 0.5f / 32767.0f);
  EXPECT_EQ(p.data[5], 32767);
  EXPECT_EQ(p.data[6], -32767);
  EXPECT_EQ(p.data[7], 0) << "NaN stores 0";
  EXPECT_TRUE(std::isfinite(p.scales[1])) << "an infinite sample leaves a finite scale";
  EXPECT_EQ(p.data[260], -32767);
  // On a whole frame, Catmull-Rom interpolation passes through the stored point: 32767 * (0.5 /
  // 32767) gives 0.5 back.
  EXPECT_FLOAT_EQ(p.read(0, 5.0), 0.5f);
}

TEST(TonnellPcm, ShorterSecondChannelReadsAsSilencePastItsEnd) {
  // Under AddressSanitizer a read past the short channel's end is caught here.
  const std::vector<float> left(600, 0.25f);
  const std::vector<float> right(10, -0.5f);
  const Pcm p = Pcm::encode({left, right}, 48000.0f);
  ASSERT_EQ(p.chans, 2u);
  EXPECT_FLOAT_EQ(stored(p, 1, 9), -0.5f);
  // Frame 10 shares block 0 and its nonzero scale with the real samples, so the zero must come
  // from the data; frame 599 lies in block 2, which is silent throughout.
  EXPECT_EQ(stored(p, 1, 10), 0.0f);
  EXPECT_EQ(stored(p, 1, 599), 0.0f);
  const Pcm longer = Pcm::encode({right, left}, 48000.0f);
  EXPECT_EQ(longer.frames, 10u) << "a longer second channel is cut to the first";
}

// Rows "x,frame,left,right" (input) and "r,chan,pos,value" (reads) of the numpy model.
struct Model {
  Channels input{{}, {}};
  struct Read {
    size_t chan;
    double pos;
    float value;
  };
  std::vector<Read> reads;
};

Model load_model() {
  Model m;
  std::ifstream in(std::string(PLENVOR_TEST_DATA) + "/kit_pcm_model.csv");
  // A file that can't be opened yields an empty model, which the size assertions in the test then
  // stop on.
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    // Drops the tag and its comma: "r,1,2.5,0.1" leaves channel 1, position 2.5 and value 0.1. For
    // "x" rows the frame cell is ignored, so they must stand in frame order.
    std::istringstream cells(line.substr(2));
    std::string a, b, c;
    std::getline(cells, a, ',');
    std::getline(cells, b, ',');
    std::getline(cells, c, ',');
    if (line[0] == 'x') {
      m.input[0].push_back(std::stof(b));
      m.input[1].push_back(std::stof(c));
    } else {
      m.reads.push_back({std::stoul(a), std::stod(b), std::stof(c)});
    }
  }
  return m;
}

TEST(TonnellPcm, ReadMatchesTheNumpyModelWithoutAllocating) {
  const Model m = load_model();
  ASSERT_EQ(m.input[0].size(), 600u);
  ASSERT_GT(m.reads.size(), 100u);
  const Pcm p = Pcm::encode(m.input, 48000.0f);
  ASSERT_EQ(p.chans, 2u);
  // Sized before the guard starts, so that the buffer's own allocation isn't counted against the
  // reads.
  std::vector<float> got(m.reads.size());
  {
    test::NoAllocScope guard;
    for (size_t i = 0; i < m.reads.size(); ++i) got[i] = p.read(m.reads[i].chan, m.reads[i].pos);
    EXPECT_EQ(guard.counts(), test::AllocCounts{});
  }
  for (size_t i = 0; i < m.reads.size(); ++i)
    EXPECT_NEAR(got[i], m.reads[i].value, 2e-7f + 1e-6f * std::fabs(m.reads[i].value))
        << "chan " << m.reads[i].chan << " pos " << m.reads[i].pos;
  // Converting NaN or 1e300 to an integer is undefined in C++, so such positions must give silence
  // before any frame index is formed.
  EXPECT_EQ(p.read(0, std::nan("")), 0.0f);
  EXPECT_EQ(p.read(0, 1e300), 0.0f);
}

TEST(TonnellPcm, StoredFileMatchesFfmpegDecodeWithinHalfAStep) {
  const auto expected = test::golden_rows("kit_tone24_ffmpeg.csv");
  ASSERT_EQ(expected.size(), 960u);
  auto pcm = kit::load_sample(std::string(PLENVOR_TEST_DATA) + "/kit_tone24.wav", 48000.0);
  ASSERT_TRUE(pcm) << pcm.error().message;
  // The first star unwraps the result, the second the pointer it holds. p refers into pcm, which
  // must stay alive through the loops.
  const Pcm& p = **pcm;
  ASSERT_EQ(p.frames, expected.size());
  ASSERT_EQ(p.chans, 2u);
  EXPECT_EQ(p.rate, 48000.0f);
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < p.frames; ++i) {
      // For a block peaking at 0.5 the step is 0.5 / 32767, about 1.5e-5, so half a step allows
      // about 7.6e-6.
      const float half_step = p.scales[c * p.blocks + i / Pcm::BLOCK] * 0.5f;
      // Half a step, and the rounding of the stored value itself (a few units of 2^-24).
      ASSERT_NEAR(stored(p, c, i), expected[i][c], half_step + 1e-7f * std::fabs(expected[i][c])) << "chan " << c << " frame " << i;
    }
}

}  // namespace
}  // namespace plenvor::dsp::tonnell
