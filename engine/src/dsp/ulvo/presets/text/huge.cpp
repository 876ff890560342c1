// The huge presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view HUGE = R"PRESETS(= Cathedral Saws | huge | Plain huge starting sound | huge,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=5 level=0.6
env1: a=200 d=1000 s=0.8 r=1500
reverb: mix=0.3

= Horizon Pad | huge | Plain huge starting sound | huge,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=5 level=0.6
env1: a=200 d=1000 s=0.8 r=1500
reverb: mix=0.3

= Braam | huge | Plain huge starting sound | huge,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=5 level=0.6
env1: a=200 d=1000 s=0.8 r=1500
reverb: mix=0.3

= Low Braam | huge | Plain huge starting sound | huge,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=5 level=0.6
env1: a=200 d=1000 s=0.8 r=1500
reverb: mix=0.3

= Titan Impact | huge | Plain huge starting sound | huge,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=5 level=0.6
env1: a=200 d=1000 s=0.8 r=1500
reverb: mix=0.3

= Rise And Shine | huge | Plain huge starting sound | huge,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=5 level=0.6
env1: a=200 d=1000 s=0.8 r=1500
reverb: mix=0.3

= Frozen Choir | huge | Plain huge starting sound | huge,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=5 level=0.6
env1: a=200 d=1000 s=0.8 r=1500
reverb: mix=0.3

= Abyss Drone | huge | Plain huge starting sound | huge,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=5 level=0.6
env1: a=200 d=1000 s=0.8 r=1500
reverb: mix=0.3

= Glass Cathedral | huge | Plain huge starting sound | huge,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=5 level=0.6
env1: a=200 d=1000 s=0.8 r=1500
reverb: mix=0.3

= War Drums Hit | huge | Plain huge starting sound | huge,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=5 level=0.6
env1: a=200 d=1000 s=0.8 r=1500
reverb: mix=0.3

= Hyper Stack | huge | Plain huge starting sound | huge,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=5 level=0.6
env1: a=200 d=1000 s=0.8 r=1500
reverb: mix=0.3

= Tape Stop Pad | huge | Plain huge starting sound | huge,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=5 level=0.6
env1: a=200 d=1000 s=0.8 r=1500
reverb: mix=0.3
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
