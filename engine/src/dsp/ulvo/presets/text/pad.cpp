// The pad presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view PAD = R"PRESETS(= Warm Pad | pad | Plain pad starting sound | pad,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200

= Evolving Pad | pad | Plain pad starting sound | pad,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200

= Choir Pad | pad | Plain pad starting sound | pad,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200

= Glass Pad | pad | Plain pad starting sound | pad,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200

= Dark Pad | pad | Plain pad starting sound | pad,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200

= PWM Pad | pad | Plain pad starting sound | pad,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200

= Sweep Pad | pad | Plain pad starting sound | pad,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200

= Airy Pad | pad | Plain pad starting sound | pad,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200

= Analog Brass Pad | pad | Plain pad starting sound | pad,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200

= Ambient Drone Pad | pad | Plain pad starting sound | pad,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200

= Vowel Pad | pad | Plain pad starting sound | pad,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200

= Tape Pad | pad | Plain pad starting sound | pad,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200

= Shimmer Pad | pad | Plain pad starting sound | pad,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200

= String Machine | pad | Plain pad starting sound | pad,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
