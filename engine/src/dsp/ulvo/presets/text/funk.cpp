// The funk presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view FUNK = R"PRESETS(= Squelch Bass | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Slap Squelch | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Worm Lead | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Whistle Glide | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Triangle Whine | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Talkbox Lead | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Wow Box | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Wah Clav | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Dry Clav | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Phase Clav | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Stab Organ | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Gospel Swell | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Horn Stab | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp24 cutoff=2200
env1: a=40 d=500 s=0.8 r=200

= Horn Swell | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp24 cutoff=2200
env1: a=40 d=500 s=0.8 r=200

= Tremolo Keys | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Chop Pad | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200

= Slide Sub | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Boom Sub | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Pocket Snare | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Party Clap | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Side Stick | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Block Bell | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0 level=0.7
env1: a=1 d=1800 s=0 r=1200

= Sand Shaker | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Mouth Perc | funk | Plain funk starting sound | funk,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
