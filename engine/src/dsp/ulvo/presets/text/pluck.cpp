// The pluck presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view PLUCK = R"PRESETS(= Clean Pluck | pluck | Plain pluck starting sound | pluck,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=3000
env1: a=1 d=350 s=0 r=250

= Moving Pluck | pluck | Plain pluck starting sound | pluck,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=3000
env1: a=1 d=350 s=0 r=250

= Glass Pluck | pluck | Plain pluck starting sound | pluck,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=3000
env1: a=1 d=350 s=0 r=250

= Marimba | pluck | Plain pluck starting sound | pluck,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=3000
env1: a=1 d=350 s=0 r=250

= Kalimba | pluck | Plain pluck starting sound | pluck,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=3000
env1: a=1 d=350 s=0 r=250

= Pizzicato | pluck | Plain pluck starting sound | pluck,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=3000
env1: a=1 d=350 s=0 r=250

= Synth Guitar | pluck | Plain pluck starting sound | pluck,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=3000
env1: a=1 d=350 s=0 r=250

= Koto | pluck | Plain pluck starting sound | pluck,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=3000
env1: a=1 d=350 s=0 r=250

= Dream Pluck | pluck | Plain pluck starting sound | pluck,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=3000
env1: a=1 d=350 s=0 r=250

= Hard Pluck | pluck | Plain pluck starting sound | pluck,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=3000
env1: a=1 d=350 s=0 r=250

= Bell Pluck | pluck | Plain pluck starting sound | pluck,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=3000
env1: a=1 d=350 s=0 r=250

= Steel Drum | pluck | Plain pluck starting sound | pluck,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=3000
env1: a=1 d=350 s=0 r=250
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
