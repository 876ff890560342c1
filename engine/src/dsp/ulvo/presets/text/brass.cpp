// The brass presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view BRASS = R"PRESETS(= Synth Brass | brass | Plain brass starting sound | brass,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp24 cutoff=2200
env1: a=40 d=500 s=0.8 r=200

= Brass Section | brass | Plain brass starting sound | brass,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp24 cutoff=2200
env1: a=40 d=500 s=0.8 r=200

= Soft Horns | brass | Plain brass starting sound | brass,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp24 cutoff=2200
env1: a=40 d=500 s=0.8 r=200

= Trumpet Lead | brass | Plain brass starting sound | brass,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp24 cutoff=2200
env1: a=40 d=500 s=0.8 r=200

= Rave Stab | brass | Plain brass starting sound | brass,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp24 cutoff=2200
env1: a=40 d=500 s=0.8 r=200

= Fat Poly Brass | brass | Plain brass starting sound | brass,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp24 cutoff=2200
env1: a=40 d=500 s=0.8 r=200
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
