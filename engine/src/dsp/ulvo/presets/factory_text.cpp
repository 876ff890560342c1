/*
 * Joins the preset text pieces into one string on the first call and hands out that same string
 * from then on.
 */
#include "dsp/ulvo/presets/factory_text.h"

#include <array>
#include <string>

#include "dsp/ulvo/presets/presets.h"

namespace plenvor::dsp::ulvo::presets {

namespace factory {

extern const std::string_view OPENING = R"PRESETS(# The synthesizer's factory presets.
#
# "= name | category | description | tags | level" opens a preset; the level is its calibrated
# output level in dB. "@ name" starts from an earlier preset's settings (keeping this preset's own
# level); "section: key=value ..." lines set parameters by short names.
#
# Macro knobs: macro1 brightness or tone, macro2 movement or character, macro3 space (reverb,
# delay), macro4 something particular to the patch. Drum presets are tuned for C4 (MIDI note 60);
# other keys re-pitch them.
)PRESETS";

}  // namespace factory

const std::string& factory_text() {
  static const std::string joined = [] {
    using namespace factory;
    // The order matters: "@ name" finds only presets that stand earlier in the joined text, and a
    // category's first preset is the one a patch naming just the category gets.
    const std::array<std::string_view, 24> pieces = {OPENING, BASS, LEAD, SUPERSAW, PLUCK, KEYS, PAD, STRINGS, BRASS, BELL, ARP, VOCAL, FX, TEXTURE, DRUMS, HUGE, FUNK, HOUSE, ELECTRO, DUBSTEP, DNB, DRONE, EDM, SYNTHWAVE};
    std::string text;
    // The added newline keeps a piece's last line from running into the next piece's first line.
    for (std::string_view piece : pieces) text.append(piece).append("\n");
    return text;
  }();
  return joined;
}

}  // namespace plenvor::dsp::ulvo::presets
