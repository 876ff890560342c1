/*
 * Builds tempo maps from short lists of tempo and metre points and checks how they convert between
 * beats and seconds, which tempo, metre and tick they answer, and how bad input is cleaned.
 * plain() keeps the metre at 4/4 so that tempo alone decides the result, while segments() and
 * metres() flatten a built map into rows that one comparison covers. Ramps are held against a
 * closed form and against integrated reference values. The queries work on const maps, and the
 * last test holds them to no allocation.
 */
#include "tempo/tempo_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "support/alloc_guard.h"

namespace {

using plenvor::tempo::Metre;
using plenvor::tempo::MetreSeg;
using plenvor::tempo::SigPoint;
using plenvor::tempo::TempoMap;
using plenvor::tempo::TempoPoint;

// The length of a map's last segment, which has no end, and a bad input as well; it equals itself,
// so rows holding it can be compared.
constexpr double INF = std::numeric_limits<double>::infinity();
const double NaN = std::nan("");

TempoMap plain(double bpm, std::vector<TempoPoint> points = {}) { return TempoMap({4, 4}, points, {}, bpm); }

// (start beat, start bpm, end bpm, length) of every tempo segment.
std::vector<std::vector<double>> segments(const TempoMap& map) {
  std::vector<std::vector<double>> out;
  for (const auto& s : map.segs()) out.push_back({s.start_beat, s.start_bpm, s.end_bpm, s.length});
  return out;
}

std::vector<std::vector<double>> metres(const TempoMap& map) {
  std::vector<std::vector<double>> out;
  for (const auto& m : map.metres())
    out.push_back({static_cast<double>(m.bar), m.beat, double(m.numerator), double(m.denominator)});
  return out;
}

TEST(TempoMap, ConstantTempoWithoutPoints) {
  const TempoMap map = plain(120);
  EXPECT_EQ(map.beat_to_sec(8), 4.0);
  EXPECT_EQ(map.sec_to_beat(1), 2.0);
  EXPECT_EQ(map.beat_to_sec(-2), -1.0);  // the first tempo carries on before the start
  EXPECT_EQ(map.sec_to_beat(-1), -2.0);
  for (double t : {-3.0, 0.0, 0.7, 1e6}) EXPECT_EQ(map.bpm_at_sec(t), 120.0) << t;
  EXPECT_EQ(metres(map), (std::vector<std::vector<double>>{{0, 0, 4, 4}}));
}

TEST(TempoMap, TemposAreCleaned) {
  struct Case {
    double given, want;
  };
  // Finite tempos are held to 20 to 999, so 10 gives 20 and 5000 gives 999. Infinities do not go
  // to the nearer limit but become 120, as NaN does.
  const Case cases[] = {{10, 20}, {5000, 999}, {NaN, 120}, {INF, 120}, {-INF, 120}, {-5, 20}, {60, 60}};
  for (const auto& c : cases) {
    EXPECT_EQ(plain(c.given).bpm_at_sec(1), c.want) << "default " << c.given;
    // The map's default is 100 here, so a wanted 120 shows that a NaN point takes the fixed 120
    // and not the default.
    EXPECT_EQ(plain(100, {{0, c.given, false}}).bpm_at_sec(1), c.want) << "point " << c.given;
    // The end of a ramp is cleaned too.
    EXPECT_EQ(segments(plain(100, {{0, 60, true}, {4, c.given, false}}))[0][2], c.want)
        << "ramp to " << c.given;
  }
}

TEST(TempoMap, UnusablePointsAreDroppedAndAStartIsAdded) {
  using Segs = std::vector<std::vector<double>>;
  struct Case {
    const char* what;
    std::vector<TempoPoint> points;
    Segs want;
  };
  // A segment ends where the next begins: after sorting, starts at 0, 2 and 8 give lengths of 2, 6
  // and infinity, and the ramp from 80 ends at the 100 kept on beat 2, not at the dropped 150.
  const Case cases[] = {
      {"a point closer than 1e-9 to the one before is dropped",
       {{0, 100, false}, {4, 150, false}, {4 + 1e-12, 90, false}},
       {{0, 100, 100, 4}, {4, 150, 150, INF}}},
      {"negative and non-finite beats are dropped",
       {{-1, 60, false}, {NaN, 70, false}, {INF, 80, false}, {0, 100, false}},
       {{0, 100, 100, INF}}},
      {"a first point after beat 0 gets the default in front",
       {{0.5, 90, false}},
       {{0, 120, 120, 0.5}, {0.5, 90, 90, INF}}},
      {"negative zero is beat 0", {{-0.0, 90, false}}, {{0, 90, 90, INF}}},
      {"sorted by beat; of equal beats the first given stays",
       {{8, 60, false}, {2, 100, false}, {2, 150, false}, {0, 80, true}},
       {{0, 80, 100, 2}, {2, 100, 100, 6}, {8, 60, 60, INF}}},
      {"a ramp on the last point has nothing to ramp to", {{0, 90, true}}, {{0, 90, 90, INF}}},
  };
  for (const auto& c : cases) {
    const TempoMap map = plain(120, c.points);
    EXPECT_EQ(segments(map), c.want) << c.what;
    EXPECT_EQ(map.segs()[0].start_sec, 0.0) << c.what;
    // -0.0 equals 0.0, so the row comparison above would let a negative zero through; the sign bit
    // tells them apart.
    EXPECT_FALSE(std::signbit(map.segs()[0].start_beat)) << c.what;
  }
}

TEST(TempoMap, RampFromTheExampleOfSixtyToOneTwenty) {
  const TempoMap map = plain(120, {{0, 60, true}, {4, 120, false}});
  // The tempo climbs evenly over beats, 15 BPM for each of the 4, so the time is the integral of
  // 60 / tempo: 60 / 15 * ln(120 / 60) = 4 * 0.6931 = 2.7726 s.
  const double ramp_secs = 60.0 / 15.0 * std::log(2.0);
  EXPECT_NEAR(map.segs()[1].start_sec, 2.7726, 1e-4);
  EXPECT_NEAR(map.segs()[1].start_sec, ramp_secs, 1e-12);
  EXPECT_NEAR(map.bpm_at_sec(ramp_secs), 120.0, 1e-9);
  EXPECT_GT(map.bpm_at_sec(1.0), 60.0);
  EXPECT_LT(map.bpm_at_sec(1.0), 120.0);
  EXPECT_NEAR(map.sec_to_beat(map.beat_to_sec(3)), 3.0, 1e-12);
}

// A ramp whose tempos differ by no more than 1e-9 is a constant segment.
TEST(TempoMap, NearlyEqualTemposMakeNoRamp) {
  const TempoMap map = plain(120, {{0, 100, true}, {4, 100 + 1e-10, false}});
  // Held at 100, a beat lasts 0.6 s, so beat 2 falls on 1.2 s; the ramp formula would divide by a
  // slope of only 2.5e-11 BPM per beat.
  EXPECT_EQ(map.beat_to_sec(2), 1.2);
  EXPECT_EQ(map.sec_to_beat(1.2), 2.0);
  EXPECT_EQ(map.bpm_at_sec(1), 100.0);
}

// Reference values integrated numerically by tools/oracles/tempo_ramps.py.
TEST(TempoMap, RampsMatchNumericIntegration) {
  std::ifstream file(PLENVOR_TEST_DATA "/tempo_ramps.json");
  ASSERT_TRUE(file) << "tempo_ramps.json";
  const auto golden = nlohmann::json::parse(file);
  ASSERT_GE(golden["cases"].size(), 5u);
  for (const auto& c : golden["cases"]) {
    std::vector<TempoPoint> points;
    for (const auto& p : c["points"]) points.push_back({p[0], p[1], p[2]});
    const TempoMap map = plain(c["default_bpm"], points);
    const std::string name = c["name"];
    for (const auto& row : c["beat_to_sec"]) {
      double beat = row[0], sec = row[1];
      // The allowed error grows with the value above 1 s and stays fixed below it: 1e-10 at 0.5 s,
      // 2e-8 at 200 s.
      EXPECT_NEAR(map.beat_to_sec(beat), sec, 1e-10 * std::max(1.0, std::fabs(sec)))
          << name << " beat " << beat;
    }
    for (const auto& row : c["sec_to_beat"]) {
      double sec = row[0], beat = row[1], bpm = row[2];
      EXPECT_NEAR(map.sec_to_beat(sec), beat, 1e-9 * std::max(1.0, std::fabs(beat)))
          << name << " sec " << sec;
      EXPECT_NEAR(map.bpm_at_sec(sec), bpm, 1e-7) << name << " sec " << sec;
      EXPECT_NEAR(map.beat_to_sec(map.sec_to_beat(sec)), sec, 1e-9) << name << " round trip at " << sec;
    }
  }
}

TEST(TempoMap, MetreSegments) {
  using Rows = std::vector<std::vector<double>>;
  struct Case {
    const char* what;
    Metre metre;
    std::vector<SigPoint> sigs;
    Rows want;  // bar, beat, numerator, denominator
  };
  // Points are numerator, denominator, bar, and beats are quarter notes, so a bar lasts 4 *
  // numerator / denominator: 3/128 cleaned to 3/64 lasts 0.1875, which puts bar 2 on 4.1875 after
  // the 4 beats of 1/1.
  const Case cases[] = {
      {"a repeated metre adds nothing", {4, 4}, {{7, 8, 2}, {7, 8, 5}}, {{0, 0, 4, 4}, {2, 8, 7, 8}}},
      {"bar 0 always has the default", {4, 4}, {{3, 4, 0}}, {{0, 0, 4, 4}}},
      {"a bar of 7/8 lasts 3.5 beats",
       {7, 8},
       {{4, 4, 3}, {6, 8, 5}},
       {{0, 0, 7, 8}, {3, 10.5, 4, 4}, {5, 18.5, 6, 8}}},
      {"sorted by bar; of equal bars the first given stays",
       {4, 4},
       {{5, 4, 4}, {3, 4, 2}, {2, 4, 2}},
       {{0, 0, 4, 4}, {2, 8, 3, 4}, {4, 14, 5, 4}}},
      {"0 becomes 1, above 64 becomes 64",
       {0, 0},
       {{3, 128, 1}, {99, 64, 2}},
       {{0, 0, 1, 1}, {1, 4, 3, 64}, {2, 4.1875, 64, 64}}},
      {"a point equal to the cleaned metre in force adds nothing",
       {4, 4},
       {{4, 0, 1}, {4, 1, 2}},
       {{0, 0, 4, 4}, {1, 4, 4, 1}}},
  };
  for (const auto& c : cases) EXPECT_EQ(metres(TempoMap(c.metre, {}, c.sigs, 120)), c.want) << c.what;
}

TEST(TempoMap, MeterBounds) {
  const TempoMap map({4, 4}, {}, std::vector<SigPoint>{{7, 8, 2}, {3, 4, 4}},
                     120);  // changes at beats 8 and 15
  struct Case {
    double beat, start;
    std::optional<double> next;
  };
  // A beat 1e-10 short of a change counts as on it, while 7.99 still belongs to the metre before;
  // after the last change there is no next.
  const Case cases[] = {
      {-5, 0, 8}, {0, 0, 8},     {7.99, 0, 8},           {7.9999999999, 8, 15},
      {8, 8, 15}, {14.5, 8, 15}, {15, 15, std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = map.meter_bounds(c.beat);
    EXPECT_EQ(got.start, c.start) << c.beat;
    EXPECT_EQ(got.next, c.next) << c.beat;
  }
  const TempoMap one_change({4, 4}, {}, std::vector<SigPoint>{{3, 4, 2}}, 120);
  auto got = one_change.meter_bounds(7.9999999999);
  EXPECT_EQ(got.start, 8.0);
  EXPECT_EQ(got.next, std::nullopt);
}

TEST(TempoMap, NextTick) {
  // 4/4 at 120 BPM, then 3/8 from bar 1 (beat 4, second 2).
  const TempoMap four = plain(120);
  const TempoMap change({4, 4}, {}, std::vector<SigPoint>{{3, 8, 1}}, 120);
  struct Case {
    const TempoMap* map;
    double sec;
    uint32_t n;
    int kind;
    double at;
  };
  // Kind 0 is a bar, 1 a beat and 2 a subdivision. At 120 a quarter lasts 0.5 s, so two
  // subdivisions put ticks 0.25 s apart; a query that lies on a tick gets that tick, not the one
  // after.
  const Case cases[] = {
      {&four, 0, 2, 0, 0},
      {&four, 0.1, 2, 2, 0.25},
      {&four, 0.3, 2, 1, 0.5},
      {&four, 1.9, 2, 0, 2.0},
      {&four, 0.5, 2, 1, 0.5},
      {&four, 0.5 - 1e-9, 1, 1, 0.5},  // on a tick up to rounding
      {&four, 0.6, 0, 1, 1.0},         // 0 subdivisions count as 1
      {&four, -3, 1, 0, 0},            // before the start: the first tick
      {&four, 2.1, 4, 2, 2.125},
      {&change, 1.6, 1, 0, 2.0},   // the tick at the change is a bar tick
      {&change, 2.1, 1, 1, 2.25},  // eighth-note beats of 3/8
      {&change, 2.6, 1, 0, 2.75},  // 3 eighths later: the next bar
      {&change, 2.3, 3, 2, 2.25 + 0.25 / 3},
  };
  for (const auto& c : cases) {
    auto tick = c.map->next_tick(c.sec, c.n);
    EXPECT_EQ(tick.kind, c.kind) << c.sec << " n=" << c.n;
    EXPECT_NEAR(tick.sec, c.at, 1e-12) << c.sec << " n=" << c.n;
  }
}

TEST(TempoMap, QueriesDoNotAllocate) {
  // Built ahead of the guarded loop, since construction may allocate. The sweep from -2 to 60
  // starts before beat 0, crosses both ramps and passes the last tempo point on beat 30 and the
  // last metre change on beat 33.
  const TempoMap map(
      {4, 4}, std::vector<TempoPoint>{{0, 90, true}, {8, 140, false}, {20, 70, true}, {30, 200, false}},
      std::vector<SigPoint>{{7, 8, 3}, {5, 4, 9}}, 120);
  double sink = 0;
  EXPECT_NO_ALLOC(for (double x = -2; x < 60; x += 0.37) {
    sink += map.beat_to_sec(x) + map.sec_to_beat(x) + map.bpm_at_sec(x) + map.meter_bounds(x).start;
    sink += map.next_tick(x, 3).sec;
  });
  // Using the sum keeps the queries from being optimised away, and a NaN among the results would
  // show in it.
  EXPECT_TRUE(std::isfinite(sink));
}

}  // namespace
