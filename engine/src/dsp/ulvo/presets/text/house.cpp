// The house presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view HOUSE = R"PRESETS(= Donk Organ Bass | house | Plain house starting sound | house,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Classic Organ Bass | house | Plain house starting sound | house,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Sub And Top | house | Plain house starting sound | house,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Chord Stab | house | Plain house starting sound | house,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp24 cutoff=2200
env1: a=40 d=500 s=0.8 r=200

= Filter Loop Chords | house | Plain house starting sound | house,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Bright House Piano | house | Plain house starting sound | house,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Digital House Keys | house | Plain house starting sound | house,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Deep Chord Pad | house | Plain house starting sound | house,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200

= Dub Chord | house | Plain house starting sound | house,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Garage Pluck | house | Plain house starting sound | house,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=3000
env1: a=1 d=350 s=0 r=250

= Round Deep Bass | house | Plain house starting sound | house,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Tech Stab | house | Plain house starting sound | house,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp24 cutoff=2200
env1: a=40 d=500 s=0.8 r=200

= Piano Sub Layer | house | Plain house starting sound | house,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Vocal House Stab | house | Plain house starting sound | house,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp24 cutoff=2200
env1: a=40 d=500 s=0.8 r=200

= Pumping Pad | house | Plain house starting sound | house,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
