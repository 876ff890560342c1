/*
 * Builds starting rigs from three sources: a voicing row, amp settings chosen by that row's id,
 * and the instrument's cabinet prior. A finished rig stores only the instrument and the voicing
 * id, and playing it goes through the same lookup back to a row. The rows are constants that live
 * as long as the program, so the references handed out stay valid.
 */
#include "dsp/tovrin/voicing.h"

#include <string>

#include "dsp/tovrin/cab/cab.h"

namespace plenvor::tovrin {
namespace {

// Row order matters: row 2, crunch, is the fallback for an unknown id. The splits of the stages in
// use add up to 1, as 0.4 + 0.35 + 0.25 for high_gain, and entries past the stage count are 0.
constexpr Voicing GUITAR[] = {
    {"clean", "Clean", "one soft stage; headroom, a little warmth when hit", 1, {1, 0, 0}, {0.1f, 0, 0},
     {0, 0, 0}, 30, 12000, 0.5f},
    {"edge", "Edge", "one stage on the edge of breakup; cleans up when played softly", 1, {1, 0, 0},
     {0.22f, 0, 0}, {0.2f, 0, 0}, 40, 10000, 1.0f},
    {"crunch", "Crunch", "two stages; chords stay readable, single notes sing", 2, {0.6f, 0.4f, 0},
     {0.15f, -0.1f, 0}, {0.1f, 0.25f, 0}, 120, 7500, 1.0f},
    {"high_gain", "High gain", "three cascaded stages with tight coupling; saturated and compressed", 3,
     {0.4f, 0.35f, 0.25f}, {0.1f, -0.1f, 0.05f}, {0.1f, 0.3f, 0.5f}, 180, 6500, 0.8f},
    {"fuzz", "Fuzz", "two hard, lopsided stages; squared-off and buzzy", 2, {0.55f, 0.45f, 0},
     {0.35f, 0.3f, 0}, {0.6f, 0.9f, 0}, 40, 9000, 0.6f},
};
constexpr Voicing BASS[] = {
    {"clean", "Clean", "one soft stage; full lows, gentle levelling", 1, {1, 0, 0}, {0.08f, 0, 0},
     {0, 0, 0}, 20, 9000, 0.6f},
    {"grit", "Grit", "one stage breaking up; growl on the attack", 1, {1, 0, 0}, {0.2f, 0, 0},
     {0.25f, 0, 0}, 25, 7000, 1.0f},
    {"driven", "Driven", "two stages; sustained, harmonically dense", 2, {0.6f, 0.4f, 0},
     {0.15f, -0.12f, 0}, {0.15f, 0.4f, 0}, 60, 6000, 1.0f},
};
constexpr Voicing LINEAR = {"linear", "EQ only", "no gain stages", 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
                            20, 20000, 0};

// The starting rigs' amp settings, by the found voicing's id.
struct Settings {
  double gain_db, tight_hz, push_db, sag;
};

Settings settings(Instrument instrument, std::string_view id) {
  if (instrument == Instrument::guitar) {
    if (id == "clean") return {10, 70, 1, 0.15};
    if (id == "edge") return {18, 80, 3, 0.3};
    if (id == "crunch") return {30, 95, 5, 0.3};
    if (id == "high_gain") return {46, 130, 7, 0.2};
    // Fuzz has no test of its own and lands here, as would a new guitar row left out above.
    return {40, 60, 2, 0.1};
  }
  if (id == "clean") return {8, 30, 0, 0.3};
  if (id == "grit") return {18, 35, 2, 0.3};
  return {28, 40, 3, 0.25};
}

double level_db(std::string_view id) {
  if (id == "edge" || id == "grit") return 0.0;
  return id == "clean" ? 6.0 : -4.0;
}

}  // namespace

const Voicing& find_voicing(Instrument instrument, std::string_view id) {
  if (id == "linear") return LINEAR;
  const std::span<const Voicing> rows =
      instrument == Instrument::bass ? std::span<const Voicing>(BASS) : std::span<const Voicing>(GUITAR);
  for (const Voicing& v : rows)
    if (v.id == id) return v;
  // An id of the other instrument falls back too: bass with "fuzz" gets driven.
  return rows[2];
}

const Voicing& voicing_of(const Rig& rig) { return find_voicing(rig.instrument, rig.voicing); }

Rig starter(Instrument instrument, std::string_view id) {
  const Voicing& v = find_voicing(instrument, id);
  // From here on v.id counts, not the id asked for, so an unknown bass id gives driven throughout:
  // 28 dB of gain, low_clean 0.5, level -4 dB.
  const Settings s = settings(instrument, v.id);
  Rig rig;
  rig.format = 1;
  rig.name = std::string(v.name) + " " + std::string(instrument_word(instrument));
  rig.instrument = instrument;
  rig.voicing = std::string(v.id);
  rig.gain_db = s.gain_db;
  rig.tight_hz = s.tight_hz;
  rig.push_db = s.push_db;
  rig.sag = s.sag;
  rig.low_clean = instrument == Instrument::bass && v.id != "clean" ? 0.5 : 0.0;
  rig.cab_db = cab::prior(instrument);
  rig.level_db = level_db(v.id);
  return rig;
}

std::vector<Rig> factory() {
  std::vector<Rig> rigs;
  // The ids are listed by hand, so a new row appears here only once it is added.
  for (std::string_view id : {"clean", "edge", "crunch", "high_gain", "fuzz"})
    rigs.push_back(starter(Instrument::guitar, id));
  for (std::string_view id : {"clean", "grit", "driven"}) rigs.push_back(starter(Instrument::bass, id));
  return rigs;
}

}  // namespace plenvor::tovrin
