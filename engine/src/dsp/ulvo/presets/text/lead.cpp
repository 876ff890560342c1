// The lead presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view LEAD = R"PRESETS(= Classic Saw Lead | lead | Plain lead starting sound | lead,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Square Lead | lead | Plain lead starting sound | lead,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Sync Lead | lead | Plain lead starting sound | lead,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Soft Sine Lead | lead | Plain lead starting sound | lead,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Pluck Lead | lead | Plain lead starting sound | lead,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Trance Lead | lead | Plain lead starting sound | lead,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Portamento Lead | lead | Plain lead starting sound | lead,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Vowel Lead | lead | Plain lead starting sound | lead,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= FM Lead | lead | Plain lead starting sound | lead,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Distorted Lead | lead | Plain lead starting sound | lead,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Chiptune Lead | lead | Plain lead starting sound | lead,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Laser Lead | lead | Plain lead starting sound | lead,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Detuned Fifths | lead | Plain lead starting sound | lead,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Whistle | lead | Plain lead starting sound | lead,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
