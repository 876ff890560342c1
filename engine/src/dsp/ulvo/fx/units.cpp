/*
 * Makes a new unit for a rack index and checks, while compiling, that the rack's offset table
 * agrees with the synthesizer's parameter table. The caller owns the unit and has to prepare it
 * before running it.
 */
#include "dsp/ulvo/fx/units.h"

#include <string_view>

#include "dsp/ulvo/fx/comp.h"
#include "dsp/ulvo/fx/delay.h"
#include "dsp/ulvo/fx/dimension.h"
#include "dsp/ulvo/fx/dist.h"
#include "dsp/ulvo/fx/eq3.h"
#include "dsp/ulvo/fx/gate.h"
#include "dsp/ulvo/fx/hall.h"
#include "dsp/ulvo/fx/mod_delay.h"
#include "dsp/ulvo/fx/phaser.h"
#include "dsp/ulvo/fx/pump.h"
#include "dsp/ulvo/fx/rack_filter.h"
#include "dsp/ulvo/fx/resonator.h"
#include "dsp/ulvo/fx/shifter.h"
#include "dsp/ulvo/fx/shimmer.h"
#include "dsp/ulvo/fx/tape.h"
#include "dsp/ulvo/fx/through.h"
#include "dsp/ulvo/fx/wah.h"
#include "dsp/ulvo/ulvo_params.h"

namespace plenvor::dsp::ulvo::fx {
namespace {

// Each block of rows opens with the unit's `on` row, in unit-index order.
constexpr std::string_view ON_ROWS[UNIT_COUNT] = {
    "fx_dist_on",      "fx_filter_on",    "fx_chorus_on",    "fx_phaser_on",    "fx_flanger_on",   "fx_eq_on",
    "fx_comp_on",      "fx_delay_on",     "fx_reverb_on",    "fx_shimmer_on",   "fx_dimension_on", "fx_shifter_on",
    "fx_resonator_on", "fx_gate_on",      "fx_tape_on",      "fx_wah_on",       "fx_pump_on"};

// Looks up the row at the start of each block and compares its name: OFFSETS[REVERB] is 66, so row
// FX_FIRST + 66 must be fx_reverb_on. A row added to one unit shifts the blocks after it, and the
// build fails until OFFSETS follows.
constexpr bool offsets_match() {
  for (size_t i = 0; i < UNIT_COUNT; ++i)
    if (ULVO_PARAMS[FX_FIRST + OFFSETS[i]].name != ON_ROWS[i]) return false;
  // The closing entry, 133, must land on PARAM_COUNT, so no rows may follow the effects rows.
  return FX_FIRST + OFFSETS[UNIT_COUNT] == PARAM_COUNT;
}
static_assert(offsets_match(), "the offset table must follow the parameter table's effects rows");

}  // namespace

std::unique_ptr<Unit> make_unit(size_t index) {
  switch (index) {
    case DIST: return std::make_unique<Dist>();
    case FILTER: return std::make_unique<RackFilter>();
    // Chorus and flanger share one class and differ only in this argument, so a change to ModDelay
    // reaches both.
    case CHORUS: return std::make_unique<ModDelay>(2);
    case PHASER: return std::make_unique<Phaser>();
    case FLANGER: return std::make_unique<ModDelay>(1);
    case EQ: return std::make_unique<Eq3>();
    case COMP: return std::make_unique<Comp>();
    case DELAY: return std::make_unique<Delay>();
    case REVERB: return std::make_unique<Hall>();
    case SHIMMER: return std::make_unique<Shimmer>();
    case DIMENSION: return std::make_unique<Dimension>();
    case SHIFTER: return std::make_unique<Shifter>();
    case RESONATOR: return std::make_unique<Resonator>();
    case GATE: return std::make_unique<Gate>();
    case TAPE: return std::make_unique<Tape>();
    case WAH: return std::make_unique<Wah>();
    case PUMP: return std::make_unique<Pump>();
    // An index past the enum, such as 17, gives null, which the caller has to check for.
    default: return nullptr;
  }
}

}  // namespace plenvor::dsp::ulvo::fx
