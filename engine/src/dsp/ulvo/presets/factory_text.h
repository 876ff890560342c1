// The pieces of the synthesizer's factory preset text: an opening comment and one piece per
// category (presets/text/<category>.cpp), joined in the text's category order. Line numbers in
// parse messages count lines of the joined text.
#pragma once

#include <string_view>

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view OPENING;
extern const std::string_view BASS;
extern const std::string_view LEAD;
extern const std::string_view SUPERSAW;
extern const std::string_view PLUCK;
extern const std::string_view KEYS;
extern const std::string_view PAD;
extern const std::string_view STRINGS;
extern const std::string_view BRASS;
extern const std::string_view BELL;
extern const std::string_view ARP;
extern const std::string_view VOCAL;
extern const std::string_view FX;
extern const std::string_view TEXTURE;
extern const std::string_view DRUMS;
extern const std::string_view HUGE;
extern const std::string_view FUNK;
extern const std::string_view HOUSE;
extern const std::string_view ELECTRO;
extern const std::string_view DUBSTEP;
extern const std::string_view DNB;
extern const std::string_view DRONE;
extern const std::string_view EDM;
extern const std::string_view SYNTHWAVE;

}  // namespace plenvor::dsp::ulvo::presets::factory
