// The parametric amp voicings, the starting rigs built from them, and the lookup of the voicing a
// rig plays.
#pragma once

#include <string_view>
#include <vector>

#include "tovrin/instrument.h"
#include "tovrin/rig_record.h"

namespace plenvor::tovrin {

struct Voicing {
  std::string_view id;
  std::string_view name;
  std::string_view about;
  int stages;      // gain stages, 0 to 3
  float split[3];  // each stage's share of the rig's gain
  float bias[3];   // input offset per stage (its output at the offset alone is subtracted)
  float hard[3];   // blend from the smooth saturator (0) to the cubic clipper (1)
  float couple_hz;
  float top_hz;
  float power;  // drive of the final soft limit; 0 for none
};

// "linear" for either instrument; otherwise the instrument's row of that exact id, else its third
// row (guitar crunch, bass driven).
const Voicing& find_voicing(Instrument instrument, std::string_view id);
// The voicing a rig plays.
const Voicing& voicing_of(const Rig& rig);

// The starting rig of an instrument and voicing id (an unknown id gives the fallback row's rig).
Rig starter(Instrument instrument, std::string_view id);

// The eight starting rigs: guitar clean, edge, crunch, high_gain, fuzz; bass clean, grit, driven.
std::vector<Rig> factory();

}  // namespace plenvor::tovrin
