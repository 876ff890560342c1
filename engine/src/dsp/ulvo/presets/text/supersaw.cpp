// The supersaw presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view SUPERSAW = R"PRESETS(= Wide Supersaw | supersaw | Plain supersaw starting sound | supersaw,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=7 detune=0.2 level=0.6
env1: a=10 d=500 s=0.8 r=300

= Supersaw Lead | supersaw | Plain supersaw starting sound | supersaw,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=7 detune=0.2 level=0.6
env1: a=10 d=500 s=0.8 r=300

= Supersaw Pluck | supersaw | Plain supersaw starting sound | supersaw,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=7 detune=0.2 level=0.6
env1: a=10 d=500 s=0.8 r=300

= Supersaw Pad | supersaw | Plain supersaw starting sound | supersaw,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=7 detune=0.2 level=0.6
env1: a=10 d=500 s=0.8 r=300

= Hoover | supersaw | Plain supersaw starting sound | supersaw,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=7 detune=0.2 level=0.6
env1: a=10 d=500 s=0.8 r=300

= Dark Supersaw | supersaw | Plain supersaw starting sound | supersaw,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=7 detune=0.2 level=0.6
env1: a=10 d=500 s=0.8 r=300

= Supersaw Stab | supersaw | Plain supersaw starting sound | supersaw,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=7 detune=0.2 level=0.6
env1: a=10 d=500 s=0.8 r=300

= Future Chords | supersaw | Plain supersaw starting sound | supersaw,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=7 detune=0.2 level=0.6
env1: a=10 d=500 s=0.8 r=300
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
