// The edm presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view EDM = R"PRESETS(= Club Kick Short | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Club Kick Long | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Crunch Kick | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Big Snare | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Trap Snare | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Stack Clap | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Tick Hat | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Sizzle Hat | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Wash Ride | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80

= Uplift Riser | edm | Plain edm starting sound | edm,starter | -6
noise: type=white level=0.5
env1: a=500 d=1000 s=0.5 r=800

= Fall Away | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Slam | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Sub Boom | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Noise Sweep Down | edm | Plain edm starting sound | edm,starter | -6
noise: type=white level=0.5
env1: a=500 d=1000 s=0.5 r=800

= Gated Riser | edm | Plain edm starting sound | edm,starter | -6
noise: type=white level=0.5
env1: a=500 d=1000 s=0.5 r=800

= Mainstage Lead | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Hands Up Lead | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Sugar Rush Chords | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Anthem Stab | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp24 cutoff=2200
env1: a=40 d=500 s=0.8 r=200

= Progressive Pluck | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=3000
env1: a=1 d=350 s=0 r=250

= Afro House Pluck | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=3000
env1: a=1 d=350 s=0 r=250

= Tropical Pluck | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=3000
env1: a=1 d=350 s=0 r=250

= Bounce Lead | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Hypertechno Lead | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Rawstyle Lead | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Slap House Bass | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Speed Garage Bass | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Future House Bass | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= OTT Mid Bass | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Trance Gate Pad | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200

= Breakdown Pad | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200

= Phonk Bell | edm | Plain edm starting sound | edm,starter | -6
osc1: table=Basic_Shapes pos=0 level=0.7
env1: a=1 d=1800 s=0 r=1200
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
