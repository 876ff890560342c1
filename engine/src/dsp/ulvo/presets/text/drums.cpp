// The drums presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view DRUMS = R"PRESETS(= Kick Punch | drums | Plain drums starting sound | drums,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Kick Deep | drums | Plain drums starting sound | drums,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Kick Hard | drums | Plain drums starting sound | drums,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Kick 808 | drums | Plain drums starting sound | drums,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Snare Tight | drums | Plain drums starting sound | drums,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Snare Fat | drums | Plain drums starting sound | drums,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Snare 909 | drums | Plain drums starting sound | drums,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Rimshot | drums | Plain drums starting sound | drums,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Clap | drums | Plain drums starting sound | drums,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Snap | drums | Plain drums starting sound | drums,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Hat Closed | drums | Plain drums starting sound | drums,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Hat Open | drums | Plain drums starting sound | drums,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Hat Pedal | drums | Plain drums starting sound | drums,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Shaker | drums | Plain drums starting sound | drums,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Ride | drums | Plain drums starting sound | drums,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Crash | drums | Plain drums starting sound | drums,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Tom | drums | Plain drums starting sound | drums,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Conga | drums | Plain drums starting sound | drums,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Cowbell | drums | Plain drums starting sound | drums,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Clave | drums | Plain drums starting sound | drums,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Zap Perc | drums | Plain drums starting sound | drums,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Tambourine | drums | Plain drums starting sound | drums,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
