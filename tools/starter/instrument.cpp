/*
 * Renders a synth sound at evenly spaced roots and two velocities, writes each take as a FLAC file
 * and describes them all in a JSON manifest. Each pass over a root plays the note, trims and
 * stores it, works out its sustain loop and adds both to the zone's layers. The finished zones go
 * into one articulation, and the manifest is written after the last sample.
 */
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dsp/tonnell/library/flac.h"
#include "json/value.h"
#include "json/write.h"
#include "starter/content.h"
#include "starter/render.h"
#include "starter/text_file.h"

namespace plenvor::starter {
namespace {

// Zones a tritone apart, each covering the keys nearest its root.
constexpr int FIRST_ROOT = 36, LAST_ROOT = 84, STEP = 6;
constexpr uint8_t LOWEST_KEY = 21, HIGHEST_KEY = 108;
// Seconds. The longest loop ends near 0.9 + 0.45 = 1.35, so it stays inside the held part of the
// note.
constexpr double HOLD = 1.6, RELEASE_TAIL = 0.5;
// The sustain loop starts once the envelope has settled and spans whole periods, about 0.3 s.
constexpr double LOOP_START = 0.9, LOOP_SECONDS = 0.3;
constexpr float FLOOR = 3.0e-5f;

struct LayerPlan {
  uint8_t low, high, velocity;
  double cutoff;
};
// The velocity ranges must meet without a gap, here at 84 and 85, and each layer is played at a
// velocity inside its own range.
const LayerPlan LAYERS[] = {{1, 84, 70, 1500.0}, {85, 127, 115, 4200.0}};

// A loop of whole periods of `hz` that ends as near a whole frame as the periods allow.
std::pair<size_t, size_t> loop_of(double hz) {
  const double period = RATE / hz;
  const auto start = static_cast<size_t>(LOOP_START * RATE);
  size_t best = 1;
  double best_miss = 1.0;
  // Tries loops of about 0.15 to 0.45 s. For the lowest root, 65.41 Hz, that is 9 to 29 periods.
  for (size_t n = std::max<size_t>(1, static_cast<size_t>(0.5 * LOOP_SECONDS * RATE / period));
       n * period <= 1.5 * LOOP_SECONDS * RATE; ++n) {
    const double span = n * period, miss = std::fabs(span - std::round(span));
    // A miss is at most 0.5, so the first candidate replaces the starting 1.0. The small margin
    // keeps the shorter loop when two miss equally.
    if (miss < best_miss - 1e-9) best = n, best_miss = miss;
  }
  return {start, start + static_cast<size_t>(std::llround(best * period))};
}

}  // namespace

Status write_instrument(const std::filesystem::path& dir) {
  json::Value zones = json::Value::array();
  for (int root = FIRST_ROOT; root <= LAST_ROOT; root += STEP) {
    // Neighbouring zones meet without overlap: root 36 takes keys 21 to 38, root 42 takes 39 to
    // 44, and root 84 takes 81 to 108. The end zones stretch to the limits of the range.
    const int low = root == FIRST_ROOT ? LOWEST_KEY : root - STEP / 2;
    const int high = root == LAST_ROOT ? HIGHEST_KEY : root + STEP / 2 - 1;
    json::Value layers = json::Value::array();
    for (size_t l = 0; l < std::size(LAYERS); ++l) {
      const LayerPlan& plan = LAYERS[l];
      const dsp::ParamMap sound{{"wave", 0.0},        {"attack_ms", 4.0},      {"decay_ms", 500.0},
                                {"sustain", 0.65},    {"release_ms", 300.0},   {"cutoff", plan.cutoff},
                                {"resonance", 0.9},   {"gain_db", -12.0}};
      const Stereo take = play("synth", sound, {{0.0, HOLD, static_cast<uint8_t>(root), plan.velocity}},
                               HOLD + RELEASE_TAIL);
      char name[64];
      std::snprintf(name, sizeof name, "keys-%03d-v%zu.flac", root, l + 1);
      // The first sample that cannot be written ends the run, before the manifest is touched.
      if (Status s = dsp::tonnell::library::write_flac24(dir / name, {trimmed(take.mono(), FLOOR)},
                                                          static_cast<uint32_t>(RATE));
          !s)
        return s;
      // Equal temperament from A4, key 69, at 440 Hz; the loop is computed from this pitch, not
      // measured in the take.
      const auto [from, to] = loop_of(440.0 * std::pow(2.0, (root - 69) / 12.0));
      json::Value rr = json::Value::array();
      // The key main has to match the name listed under outputs in the manifest.
      rr.push_back({{"files", {{"main", name}}}, {"loop_frames", {from, to}}});
      layers.push_back({{"vel", {plan.low, plan.high}}, {"rr", std::move(rr)}});
    }
    zones.push_back({{"root", root}, {"keys", {low, high}}, {"layers", std::move(layers)}});
  }
  json::Value art = json::Value::array();
  art.push_back({{"id", "sustain"}, {"name", "Sustain"}, {"kind", "sustain"}, {"zones", std::move(zones)}});
  const json::Value manifest{
      {"format", 1},
      {"id", INSTRUMENT_FOLDER},
      {"name", "Plenvor Starter Keys"},
      {"profile", "keys"},
      {"family", "synth"},
      {"tags", {"starter", "rendered", "keys"}},
      {"about", "A filtered saw rendered from the Plenvor Basic Synth every six semitones from C2 to C6, "
                "soft and hard, with sustain loops."},
      {"license", "GPL-3.0-or-later"},
      {"credit", "Plenvor"},
      {"source", "plenvor-starter"},
      {"outputs", {"main"}},
      {"range", {LOWEST_KEY, HIGHEST_KEY}},
      {"articulations", std::move(art)},
  };
  return write_text_file(dir / "instrument.json", json::write_pretty(manifest) + "\n");
}

}  // namespace plenvor::starter
