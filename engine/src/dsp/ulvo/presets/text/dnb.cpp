// The dnb presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view DNB = R"PRESETS(= Classic Reese | dnb | Plain dnb starting sound | dnb,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Stereo Reese | dnb | Plain dnb starting sound | dnb,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Dark Reese | dnb | Plain dnb starting sound | dnb,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Neuro Stepper | dnb | Plain dnb starting sound | dnb,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Foghorn | dnb | Plain dnb starting sound | dnb,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Jungle Hoover | dnb | Plain dnb starting sound | dnb,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Rolling Sub | dnb | Plain dnb starting sound | dnb,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Liquid Pad | dnb | Plain dnb starting sound | dnb,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200

= Night Atmosphere | dnb | Plain dnb starting sound | dnb,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Tech Step Bass | dnb | Plain dnb starting sound | dnb,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Wide Stab Reese | dnb | Plain dnb starting sound | dnb,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Amen Pad | dnb | Plain dnb starting sound | dnb,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200

= Growl Roller | dnb | Plain dnb starting sound | dnb,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Sub Stab | dnb | Plain dnb starting sound | dnb,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Minimal Blip Bass | dnb | Plain dnb starting sound | dnb,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
