// The strings presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view STRINGS = R"PRESETS(= Lush Strings | strings | Plain strings starting sound | strings,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=3500
env1: a=300 d=800 s=0.8 r=600

= Staccato Strings | strings | Plain strings starting sound | strings,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=3500
env1: a=300 d=800 s=0.8 r=600

= Solo Cello | strings | Plain strings starting sound | strings,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=3500
env1: a=300 d=800 s=0.8 r=600

= Tremolo Strings | strings | Plain strings starting sound | strings,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=3500
env1: a=300 d=800 s=0.8 r=600

= Synth Strings | strings | Plain strings starting sound | strings,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=3500
env1: a=300 d=800 s=0.8 r=600

= Low Strings | strings | Plain strings starting sound | strings,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=3500
env1: a=300 d=800 s=0.8 r=600
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
