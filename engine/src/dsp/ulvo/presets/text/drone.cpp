// The drone presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view DRONE = R"PRESETS(= Dark Drone | drone | Plain drone starting sound | drone,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.5
filter1: type=lp12 cutoff=1500
env1: a=1500 d=1000 s=1 r=3000

= Bright Drone | drone | Plain drone starting sound | drone,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.5
filter1: type=lp12 cutoff=1500
env1: a=1500 d=1000 s=1 r=3000

= Chaos Field | drone | Plain drone starting sound | drone,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.5
filter1: type=lp12 cutoff=1500
env1: a=1500 d=1000 s=1 r=3000

= Wind Tunnel | drone | Plain drone starting sound | drone,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.5
filter1: type=lp12 cutoff=1500
env1: a=1500 d=1000 s=1 r=3000

= Tuned Strings Drone | drone | Plain drone starting sound | drone,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.5
filter1: type=lp12 cutoff=1500
env1: a=1500 d=1000 s=1 r=3000

= Monolith | drone | Plain drone starting sound | drone,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.5
filter1: type=lp12 cutoff=1500
env1: a=1500 d=1000 s=1 r=3000

= Metal Sky | drone | Plain drone starting sound | drone,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.5
filter1: type=lp12 cutoff=1500
env1: a=1500 d=1000 s=1 r=3000

= Warm Bed | drone | Plain drone starting sound | drone,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.5
filter1: type=lp12 cutoff=1500
env1: a=1500 d=1000 s=1 r=3000

= Frozen Moment | drone | Plain drone starting sound | drone,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.5
filter1: type=lp12 cutoff=1500
env1: a=1500 d=1000 s=1 r=3000

= Spectral Rain | drone | Plain drone starting sound | drone,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.5
filter1: type=lp12 cutoff=1500
env1: a=1500 d=1000 s=1 r=3000

= Undertow | drone | Plain drone starting sound | drone,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.5
filter1: type=lp12 cutoff=1500
env1: a=1500 d=1000 s=1 r=3000

= Radio Ghosts | drone | Plain drone starting sound | drone,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.5
filter1: type=lp12 cutoff=1500
env1: a=1500 d=1000 s=1 r=3000

= Organ Drone | drone | Plain drone starting sound | drone,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.5
filter1: type=lp12 cutoff=1500
env1: a=1500 d=1000 s=1 r=3000

= Sub Pressure | drone | Plain drone starting sound | drone,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.5
filter1: type=lp12 cutoff=1500
env1: a=1500 d=1000 s=1 r=3000

= Dawn Chorus | drone | Plain drone starting sound | drone,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.5
filter1: type=lp12 cutoff=1500
env1: a=1500 d=1000 s=1 r=3000
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
