/*
 * Checks the numbers and texts behind the time and modulation effect panels by calling their
 * functions directly, with no GUI session or GL target. The inputs sit on and just beside the
 * points where a result changes: layout widths, rounding limits, range ends, NaN. For the echo,
 * raw parameters and a tempo go into one frame of derived numbers, and that frame then feeds the
 * readouts. The cache checks cover what tells one stored picture from another, and how mesh
 * buffers survive a growing vector.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "dsp/registry.h"
#include "fx/space/cache.h"
#include "fx/space/echo_picture.h"
#include "fx/space/delay_panel.h"
#include "fx/space/mod_panels.h"
#include "fx/space/reverb_panel.h"
#include "fx/space/reverb_picture.h"
#include "fx/space/time_kit.h"
#include "panels/vec_eq.h"

namespace plenvor::panels::fx::space {
namespace {

TEST(TimeKit, LayoutSwitchesToWideAt780) {
  // The rows stack up from the bottom edge: the small row ends 14 above 500, the knob row ends 4
  // above the small one, and the picture takes what is left, ending 14 above the knobs at 311.
  const TimeLayout l = layout_of(ImRect(0, 0, 800, 500));
  EXPECT_TRUE(l.wide);
  EXPECT_EQ(l.row, ImRect(12, 325, 788, 415));
  EXPECT_EQ(l.small, ImRect(12, 419, 788, 486));
  EXPECT_EQ(l.picture, ImRect(12, 12, 788, 311));
  // A tenth of a point under the limit must still give the narrow sizes, while exactly 780 below
  // gives the wide ones.
  const TimeLayout narrow = layout_of(ImRect(0, 0, 779.9f, 500));
  EXPECT_FALSE(narrow.wide);
  EXPECT_EQ(narrow.knob, 34);
  EXPECT_EQ(narrow.small_knob, 23);
  EXPECT_EQ(narrow.picture.Min, ImVec2(8, 8));
  const TimeLayout wide = layout_of(ImRect(0, 0, 780, 500));
  EXPECT_EQ(wide.knob, 54);
  EXPECT_EQ(wide.small_knob, 34);
}

TEST(TimeKit, FormattersChooseDecimalsFromTheUnroundedValue) {
  // The decimals are picked before rounding, so 9.999 ms still counts as under 10 and prints two
  // decimals as "10.00", while 9.96 s prints "10.0 s" and an exact 10 prints "10 s". NaN has to
  // come out as text too.
  const std::pair<std::string, std::string> cases[] = {
      {ms(4.5), "4.50 ms"},   {ms(12.5), "12.5 ms"}, {ms(250), "250 ms"}, {ms(9.999), "10.00 ms"},
      {ms(99.96), "100.0 ms"}, {secs(2.5), "2.5 s"},  {secs(12), "12 s"},  {secs(9.96), "10.0 s"},
      {secs(10), "10 s"},      {pct(0.256), "26 %"},  {pct(1), "100 %"},   {deg(90), "90\xC2\xB0"},
      {pct(0.5), "50 %"},      {ms(std::numeric_limits<double>::quiet_NaN()), "NaN ms"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(TimeKit, TapersInvertEachOther) {
  const dsp::ParamSpec spec{"f", "Hz", "", 20, 20000, 1000};
  for (const Taper t : {Taper::Linear, Taper::Log, Taper::Square})
    for (const double v : {20.0, 55.0, 1000.0, 19999.0}) EXPECT_NEAR(denorm(spec, t, norm(spec, t, v)), v, 1e-9 * v);
  EXPECT_EQ(norm(spec, Taper::Log, 5), 0);  // clamped into the range first
  // A position past 1 is held at the top of the range; squaring 2 unclamped would give 20 + 19980
  // * 4 = 79940.
  EXPECT_EQ(denorm(spec, Taper::Square, 2), 20000);
  // The square taper puts a quarter of the range at half the travel, since 0.5 squared is 0.25.
  EXPECT_NEAR(norm(spec, Taper::Square, 20 + 19980 * 0.25), 0.5, 1e-12);
}

TEST(TimeKit, NiceSpanAndNoteArithmetic) {
  // Spans round up to the next step and a value already on a step stays there, so 100 holds while
  // 100.01 moves on to 120.
  EXPECT_EQ(nice_span(0.4f), 0.5f);
  EXPECT_EQ(nice_span(100), 100);
  EXPECT_EQ(nice_span(100.01f), 120);
  EXPECT_EQ(nice_span(std::numeric_limits<float>::quiet_NaN()), 120);

  // Five straight notes from 0.25 to 4 beats, their five triplets (times 2/3) and four dotted
  // forms (times 1.5) make 14 values in rising order. The limit is inclusive, so 4 stays and the
  // dotted 6 drops out.
  const std::vector<double> four = note_values(SYNC_NOTES, 4);
  const std::vector<double> want = {1.0 / 6, 0.25, 1.0 / 3, 0.375, 0.5, 2.0 / 3, 0.75, 1, 4.0 / 3, 1.5, 2, 8.0 / 3, 3, 4};
  ASSERT_EQ(four.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(four[i], want[i], 1e-12);
  EXPECT_TRUE(note_values(SYNC_NOTES, 0).empty());
  EXPECT_EQ(note_values(SYNC_NOTES, 16).back(), 6);
  EXPECT_TRUE(note_values(SYNC_NOTES, std::numeric_limits<double>::quiet_NaN()).empty());

  using Split = std::optional<std::pair<size_t, int>>;
  // The pair is the note's index and its form: 0 straight, 1 dotted, 2 triplet. 0.375 is 0.25 *
  // 1.5, and 0.25 sits at index 1.
  EXPECT_EQ(split_note(SYNC_NOTES, 0.375), Split({1, 1}));
  EXPECT_EQ(split_note(SYNC_NOTES, 0.75), Split({2, 1}));
  EXPECT_EQ(split_note(SYNC_NOTES, 0.1667), Split({1, 2}));
  // 0.3 is about 0.033 from the nearest value, 1/3, which is too far to match; the rounded 0.67
  // below is only about 0.003 from 2/3 and does.
  EXPECT_EQ(split_note(SYNC_NOTES, 0.3), std::nullopt);
  // A triplet sent as 2/3 and one rounded to 0.67 by a host both read as the triplet quarter.
  EXPECT_EQ(split_note(SWEEP_NOTES, 2.0 / 3), Split({1, 2}));
  EXPECT_EQ(split_note(SWEEP_NOTES, 0.67), Split({1, 2}));
}

TEST(PictureCache, KeysNameTheEditorAndSignaturesTheirInputs) {
  // CPython hashes bytes with SipHash-1-3; with PYTHONHASHSEED=0 its key is zero:
  // PYTHONHASHSEED=0 python3 -c "print(hash(b'plugin\\xff\\x00') & (2**64 - 1))"
  const auto bytes = [](std::string_view s) {
    return std::vector<uint8_t>(s.begin(), s.end());
  };
  // The length is given because the text ends in a zero byte, which a view built from the bare
  // literal would drop. The three inputs cover one full 8-byte block, a block with a 5-byte tail,
  // and a tail alone.
  EXPECT_EQ(siphash13(bytes(std::string_view("plugin\xff\x00", 8))), 9831237123145979367ULL);
  EXPECT_EQ(siphash13(bytes("abcdefgh12345")), 15412854867247066816ULL);
  EXPECT_EQ(siphash13(bytes("a")), 4644417185603328019ULL);
  EXPECT_NE(key(1, "plugin", 0), key(2, "plugin", 0));
  EXPECT_NE(key(1, "plugin", 0), key(1, "plugin", 1));
  EXPECT_NE(key(1, "ab", 0), key(1, "a", 'b'));  // the end mark keeps id and slot apart
  const ImRect r(0, 0, 100, 50);
  const double a[] = {1, 2}, b[] = {2, 1};
  // Equal inputs must repeat the signature or the picture would be rebuilt needlessly; the order
  // of the values, a quarter point of width and each trailing argument must change it, or a stale
  // picture would stay.
  EXPECT_EQ(sig(a, r, 0, 1), sig(a, r, 0, 1));
  EXPECT_NE(sig(a, r, 0, 1), sig(b, r, 0, 1));
  EXPECT_NE(sig(a, r, 0, 1), sig(a, ImRect(0, 0, 100.25f, 50), 0, 1));
  EXPECT_NE(sig(a, r, 0, 1), sig(a, r, 1, 1));
  EXPECT_NE(sig(a, r, 0, 1), sig(a, r, 0, 2));
}

// A mesh's pieces grow in a std::vector by handing their buffers over: an empty piece gives memcpy no
// null pointer (ImVector's copy does, which UBSan stops `make asan` at) and a filled one keeps its data.
TEST(PictureCache, MeshPiecesMoveTheirBuffersWhenTheirVectorGrows) {
  // With no copy constructor, a growing vector has to move its pieces, even if their move were not
  // noexcept.
  static_assert(!std::is_copy_constructible_v<Mesh::Piece>);
  Mesh m;
  m.pieces.emplace_back();  // empty
  m.pieces.emplace_back().vtx.push_back(ImDrawVert{ImVec2(1, 2), ImVec2(0, 0), 0xFFFFFFFF});
  // Taken before the 40 appends below make the vector reallocate; the same address afterwards
  // shows that the buffer was handed over and not copied.
  const ImDrawVert* data = m.pieces[1].vtx.Data;
  for (int i = 0; i < 40; ++i) m.pieces.emplace_back();
  EXPECT_TRUE(m.pieces[0].vtx.empty());
  ASSERT_EQ(m.pieces[1].vtx.Size, 1);
  EXPECT_EQ(m.pieces[1].vtx.Data, data);
  EXPECT_EQ(m.pieces[1].vtx[0].pos.y, 2.0f);
}

TEST(EchoPicture, DerivedNumbersAndTexts) {
  std::array<double, ECHO_VALUES> v{};
  v[TIME_MS] = 350, v[SYNC] = 0.5, v[FEEDBACK] = 0.35, v[HIGH_CUT] = 20000, v[LOW_CUT] = 20;
  // The sync value overrides the 350 ms: half a beat at 120 BPM is 0.25 s. Feedback of 0.35 loses
  // about 9.1 dB a repeat, so 60 dB takes 6.6 repeats, counted as 7, and 6.6 * 0.25 s is the 1.6 s
  // in the readout below.
  const EchoFrame e = echo_frame(v, 120);
  EXPECT_DOUBLE_EQ(e.delay, 0.25);
  EXPECT_EQ(e.count, 7);
  EXPECT_DOUBLE_EQ(e.loop, 0.25);
  EXPECT_EQ(e.bars, 1);
  EXPECT_EQ(echo_time_text(v[SYNC], e), "1/8 \xC2\xB7 250 ms");

  v[FEEDBACK] = 0;
  const EchoFrame dry = echo_frame(v, 10);  // 10 BPM counts as 20
  EXPECT_EQ(dry.bpm, 20);
  EXPECT_EQ(dry.count, 1);
  // Without feedback the decay lasts one delay, here 1.5 s for half a beat at 20 BPM.
  EXPECT_DOUBLE_EQ(dry.decay, dry.delay);
  EXPECT_EQ(echo_frame(v, std::numeric_limits<double>::quiet_NaN()).bpm, 20);

  // Near-neutral values read as words, and the repeat count stops at 99, though 0.95 would need
  // about 135 repeats to fall 60 dB. The echo readout already shows ducking at 0.3 dB, while the
  // reverb's still shows the pre-delay there.
  const std::pair<std::string, std::string> texts[] = {
      {feedback_text(0.35), "35 % \xC2\xB7 7 rep."}, {feedback_text(0), "0 % \xC2\xB7 1 rep."},
      {feedback_text(0.95), "95 % \xC2\xB7 99 rep."}, {feel_text(33), "+33 %"},
      {feel_text(0.4), "straight"},                  {echo_width_text(1.004), "as is"},
      {echo_width_text(0), "mono"},                  {echo_width_text(1.5), "150 %"},
      // A shallow duck keeps its decimal instead of reading as "-0".
      {echo_readout(0.3, e), "ducking -0.3 dB"},     {echo_readout(3, e), "ducking -3 dB"},
      {echo_readout(0.2, e), "120 BPM \xC2\xB7 -60 dB after 1.6 s"},
      {verb_readout(0.31f, 0.02f), "ducking -0.3 dB"}, {verb_readout(0.3f, 0.02f), "pre-delay 20 ms"},
  };
  for (const auto& [got, want] : texts) EXPECT_EQ(got, want);
}

TEST(EchoPicture, RepeatColoursDarkenWithLostBandwidth) {
  const theme::Rgba accent = theme::rgb(0x4F, 0xB3, 0xC8);
  // Light: 30 % toward white; dark: 80 % toward (90, 72, 56).
  EXPECT_EQ(repeat_colour(accent, 0), theme::rgb(132, 202, 217));
  // In red, 79 + 0.8 * (90 - 79) = 87.8, which rounds to 88.
  EXPECT_EQ(repeat_colour(accent, 1), theme::rgb(88, 93, 85));
  EXPECT_FLOAT_EQ(echo_len(90, 0), 90);
  // Length is linear in dB over a 60 dB range: 90 * (1 - 20 / 60) = 60. Below that range a stub of
  // 1.5 keeps the bar visible.
  EXPECT_FLOAT_EQ(echo_len(90, -20), 60);
  EXPECT_FLOAT_EQ(echo_len(90, -70), 1.5f);
}

TEST(ReverbPicture, SpansStepsAndTexts) {
  EXPECT_EQ(time_step(2.5f), 0.5f);
  EXPECT_EQ(time_step(1), 0.1f);
  EXPECT_EQ(time_step(15), 5);
  const std::pair<std::string, std::string> texts[] = {
      {verb_width_text(0.004), "mono"}, {early_text(0.01), "tail only"}, {early_text(0.99), "early only"},
      {early_text(0.5), "50 %"},        {mod_rate_text(0.6), "0.60 Hz"},
  };
  for (const auto& [got, want] : texts) EXPECT_EQ(got, want);
  EXPECT_EQ(algo_name(0), "Classic");
  // An index beyond the picker's six segments still has to give a name.
  EXPECT_EQ(algo_name(9), "Space");
  // The envelope rises from -60 dB at the pre-delay to -3 dB after the build-up, then falls 60 dB.
  const VerbGeometry g{ImRect(0, 0, 250, 60), ImRect(0, 0, 260, 70), 2.5f};
  // The plot is 250 wide for 2.5 s and 60 high for 60 dB, so 0.1 s is 10 points across and 1 dB is
  // one point down. The peak at index 10 lies at 0.1 + 0.05 s, hence x = 15.
  const std::vector<ImVec2> e = envelope(g, 1.8f, 0.1f, 0.05f);
  ASSERT_EQ(e.size(), 91u);
  EXPECT_EQ(e[0], ImVec2(10, 60));
  EXPECT_NEAR(e[10].y, 3, 1e-4);
  EXPECT_NEAR(e[10].x, 15, 1e-4);
  EXPECT_NEAR(e[90].y, 60, 1e-4);  // -63 dB held to the bottom
}

TEST(ModPanels, ReadoutsModesAndCurves) {
  EXPECT_EQ(phaser_readout(0, 0.4, 6), "0.40 Hz \xC2\xB7 3 notches");
  EXPECT_EQ(phaser_readout(0, 0.4, 3), "0.40 Hz \xC2\xB7 1 notch");
  EXPECT_EQ(phaser_readout(0, 0.4, 4), "0.40 Hz \xC2\xB7 2 notches");
  // Stages are rounded before they are halved: 3.5 becomes 4 and gives 2 notches, while 3 gives 1.
  EXPECT_EQ(phaser_readout(0, 0.4, 3.5), "0.40 Hz \xC2\xB7 2 notches");
  EXPECT_EQ(phaser_readout(4, 0.4, 2), "1 bar per sweep \xC2\xB7 1 notch");
  EXPECT_EQ(mod_readout(0.5, 4, " per cycle"), "1/8 per cycle");
  EXPECT_EQ(tremolo_mode(90), "STEREO TREMOLO");
  // Half a degree off 0 or 180 still counts as that mode.
  EXPECT_EQ(tremolo_mode(180.5), "AUTO-PAN");
  EXPECT_EQ(tremolo_mode(0.5), "TREMOLO");

  EXPECT_FLOAT_EQ(tremolo_curve(0.5f, 0, 1, 2, 0, 1), 0);  // the square's low half starts at 0.5
  EXPECT_FLOAT_EQ(tremolo_curve(0.49f, 0, 1, 2, 0, 1), 1);
  EXPECT_NEAR(phaser_curve(0.25f, 0, 1000, 1, 0), 1000, 1e-3);   // sine through the centre
  // Full depth swings 2.5 octaves from the centre, so half a cycle in, the curve peaks near 5657.
  EXPECT_NEAR(phaser_curve(0.5f, 0, 1000, 1, 0), 1000 * std::exp2(2.5), 1e-2);
  EXPECT_NEAR(phaser_curve(0, 1, 1000, 1, 180), 1000 * std::exp2(2.5), 1e-2);  // the right half a cycle on
  EXPECT_NEAR(flanger_curve(0.5f, 0, 2, 1, 0, true), 2, 1e-6);
  EXPECT_NEAR(flanger_curve(0, 0, 2, 1, 0, true), -2, 1e-6);
  // With through-zero off, the point that reached 2 above gives 0.02, small but still above zero.
  EXPECT_NEAR(flanger_curve(0.5f, 0, 2, 1, 0, false), 0.02, 1e-6);
}

}  // namespace
}  // namespace plenvor::panels::fx::space
