// The synthwave presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view SYNTHWAVE = R"PRESETS(= Outrun Bass | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Pulse Bass | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Midnight Sub | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Darksynth Bass | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=1200
env1: a=2 d=400 s=0.8 r=150
set: mode=mono

= Night Drive Lead | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Sync Sweep Lead | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Arcade Lead | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Drift Lead | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Juno Poly | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Vapor Keys | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Crystal EP | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Chrome Bells | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Neon Pad | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200

= Tape Memory Pad | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200

= Hall Choir | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=2500
env1: a=600 d=1000 s=0.8 r=1200

= Horizon Saws | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=4000
env1: a=5 d=300 s=0.8 r=200
set: mode=legato glide_ms=40

= Strings 84 | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=0.67 unison=3 level=0.6
filter1: type=lp12 cutoff=3500
env1: a=300 d=800 s=0.8 r=600

= Sunset Brass | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp24 cutoff=2200
env1: a=40 d=500 s=0.8 r=200

= Rooftop Stab | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp24 cutoff=2200
env1: a=40 d=500 s=0.8 r=200

= Analog Pluck | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=3000
env1: a=1 d=350 s=0 r=250

= Laser Harp | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=lp12 cutoff=3000
env1: a=1 d=350 s=0 r=250

= Retro Arp | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=1 level=0.6
env1: a=1 d=200 s=0 r=120

= Cruise Sequence | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=1 level=0.6
env1: a=1 d=200 s=0 r=120

= Hex Tom | synthwave | Plain synthwave starting sound | synthwave,starter | -6
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
env1: a=0 d=250 s=0 r=80
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
