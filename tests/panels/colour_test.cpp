/*
 * Pins the exact bytes the theme's colour helpers return, so one step of rounding either way fails
 * a case. The helpers treat alpha differently: parsing and mixing give opaque colours, fading
 * gives premultiplied ones, and packing for ImGui divides the alpha back out. The tests share no
 * fixture and can run in any order.
 */
#include <gtest/gtest.h>
#include <math.h>

#include "theme/colour.h"

namespace plenvor::panels::theme {
namespace {

// Extra leading hashes are skipped and digits past the sixth are dropped. The case ending in
// \xC3\xA9 has seven bytes after its hash, so a length check alone would let it through.
TEST(Colour, HexReadsSixDigitsAfterTheHashes) {
  const Rgba fallback = rgb(0x5B, 0x8D, 0xEF);
  const struct {
    const char* text;
    Rgba want;
  } cases[] = {
      {"#E3A545", rgb(227, 165, 69)},
      {"##e3a545", rgb(227, 165, 69)},
      {"e3a545", rgb(227, 165, 69)},
      {"#e3a545ff", rgb(227, 165, 69)},
      {"#e3a5", fallback},
      {"#e3a54g", fallback},
      {"#e3a54\xC3\xA9", fallback},
      {"", fallback},
      {"######", fallback},
      {"#000000", rgb(0, 0, 0)},
      {"#FFFFFF", rgb(255, 255, 255)},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(c.text), c.want) << c.text;
}

TEST(Colour, MixRoundsHalvesUpAndClampsOvershoot) {
  // 127.5 rounds up to 128; truncation would give 127.
  EXPECT_EQ(mix(rgb(0, 0, 0), rgb(255, 255, 255), 0.5f), rgb(128, 128, 128));
  EXPECT_EQ(mix(rgb(10, 200, 30), rgb(20, 100, 30), 0.0f), rgb(10, 200, 30));
  EXPECT_EQ(mix(rgb(10, 200, 30), rgb(20, 100, 30), 1.0f), rgb(20, 100, 30));
  EXPECT_EQ(mix(rgb(0, 128, 255), rgb(255, 128, 0), 1.5f), rgb(255, 128, 0));
  EXPECT_EQ(mix(rgb(0, 128, 255), rgb(255, 128, 0), -0.5f), rgb(0, 128, 255));
  // Interpolating alpha would give 15, but the mix comes out opaque.
  EXPECT_EQ(mix(Rgba{0, 0, 0, 10}, Rgba{0, 0, 0, 20}, 0.5f).a, 255);
}

TEST(Colour, AlphaTruncatesAndPremultiplies) {
  const struct {
    Rgba in;
    float f;
    Rgba want;
  } cases[] = {
      {rgb(255, 255, 255), 0.5f, Rgba{127, 127, 127, 127}},
      {rgb(200, 100, 0), 0.0f, Rgba{0, 0, 0, 0}},
      {rgb(200, 100, 0), -1.0f, Rgba{0, 0, 0, 0}},
      {rgb(200, 100, 0), NAN, Rgba{0, 0, 0, 0}},
      {rgb(200, 100, 0), 1.0f, rgb(200, 100, 0)},
      {rgb(200, 100, 0), 2.0f, rgb(200, 100, 0)},
      {Rgba{200, 100, 0, 3}, 1.0f, rgb(200, 100, 0)},  // the input's own alpha is ignored
      // 0.25 * 255 = 63.75 -> 63; 200 * 63 / 255 = 49.41 -> 49; 100 * 63 / 255 = 24.7 -> 25
      {rgb(200, 100, 0), 0.25f, Rgba{49, 25, 0, 63}},
  };
  for (const auto& c : cases) EXPECT_EQ(alpha(c.in, c.f), c.want) << c.f;
}

TEST(Colour, ReadableLightensOnlyDarkColours) {
  EXPECT_EQ(readable(rgb(255, 255, 255)), rgb(255, 255, 255));
  EXPECT_EQ(readable(rgb(0xE3, 0xA5, 0x45)), rgb(0xE3, 0xA5, 0x45));
  // Black has L = 0, so t = 0.52 and each channel becomes 0.52 * 255 = 132.6, rounded to 133
  // (0x85).
  EXPECT_EQ(readable(rgb(0, 0, 0)), rgb(0x85, 0x85, 0x85));
  EXPECT_EQ(readable(Rgba{240, 240, 240, 90}), (Rgba{240, 240, 240, 90}));
  // #202327: L = 0.1335, t = (0.52 - 0.1335) / 0.8665 = 0.446
  EXPECT_EQ(readable(rgb(0x20, 0x23, 0x27)), rgb(131, 133, 135));
  // Blue: L = 0.0722, t = 0.4826; 255 stays 255.
  EXPECT_EQ(readable(rgb(0, 0, 255)), rgb(123, 123, 255));
}

TEST(Colour, ImGuiColoursAreStraightAlpha) {
  EXPECT_EQ(to_im(rgb(0x12, 0x34, 0x56)), 0xFF563412u);
  // Dividing the alpha out gives 127 * 255 / 127 = 255 per channel, while the alpha byte stays
  // 0x7F.
  EXPECT_EQ(to_im(Rgba{127, 127, 127, 127}), 0x7FFFFFFFu);
  EXPECT_EQ(to_im(Rgba{0, 0, 0, 0}), 0u);
}

}  // namespace
}  // namespace plenvor::panels::theme
