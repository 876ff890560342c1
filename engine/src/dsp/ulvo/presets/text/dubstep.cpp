// The dubstep presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view DUBSTEP = R"PRESETS(= Yoy Bass | dubstep | Plain dubstep starting sound | dubstep,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Rate Wobble | dubstep | Dark wobbly bass whose wobble speed is the patch | dubstep,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Growl Machine | dubstep | Plain dubstep starting sound | dubstep,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Snarl | dubstep | Plain dubstep starting sound | dubstep,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Metal Screech | dubstep | Plain dubstep starting sound | dubstep,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Sub Dive | dubstep | Plain dubstep starting sound | dubstep,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Neuro Comb | dubstep | Plain dubstep starting sound | dubstep,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Vowel Bass | dubstep | Plain dubstep starting sound | dubstep,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Riddim Stab | dubstep | Plain dubstep starting sound | dubstep,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp24 cutoff=2200
env1: a=40 d=500 s=0.8 r=200

= Laser Bass | dubstep | Plain dubstep starting sound | dubstep,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Wub Sub | dubstep | Plain dubstep starting sound | dubstep,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Shred Lead | dubstep | Plain dubstep starting sound | dubstep,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Tear Out | dubstep | Plain dubstep starting sound | dubstep,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Chest Sub | dubstep | Plain dubstep starting sound | dubstep,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Alarm Lead | dubstep | Plain dubstep starting sound | dubstep,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
