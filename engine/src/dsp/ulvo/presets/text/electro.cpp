// The electro presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view ELECTRO = R"PRESETS(= Big Room Lead | electro | Plain electro starting sound | electro,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Pump Chords | electro | Plain electro starting sound | electro,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Sync Ripper | electro | Plain electro starting sound | electro,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= PWM Lead | electro | Plain electro starting sound | electro,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Dirty Mid Bass | electro | Plain electro starting sound | electro,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Electro Saw Bass | electro | Plain electro starting sound | electro,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Kick Drop Tone | electro | Plain electro starting sound | electro,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= White Sweep | electro | Plain electro starting sound | electro,starter | -6
noise: type=white level=0.5
env1: a=500 d=1000 s=0.5 r=800

= Dutch Lead | electro | Plain electro starting sound | electro,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Complextro Bass | electro | Plain electro starting sound | electro,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Festival Pluck | electro | Plain electro starting sound | electro,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=3000
env1: a=1 d=350 s=0 r=250

= Square Stack Lead | electro | Plain electro starting sound | electro,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Screech Lead | electro | Plain electro starting sound | electro,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Drop Stab | electro | Plain electro starting sound | electro,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp24 cutoff=2200
env1: a=40 d=500 s=0.8 r=200

= Snare Build Tone | electro | Plain electro starting sound | electro,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
