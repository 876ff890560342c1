// The keys presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Describes electric pianos, organs and other keyboard sounds in one text that the rest of the
// program reads through KEYS. A block sets up the oscillators, gives them a struck or a held env1,
// and uses a short env2 for the attack, mostly by moving the table position, the cutoff or a
// level. Velocity and the macros act through the same mod entries as the envelopes. Lofi Keys is
// built on Electric Piano, so those two have to be kept in step.
extern const std::string_view KEYS = R"PRESETS(= Electric Piano | keys | Tine electric piano: a bell-like bark on hard notes, a warm body and a slow tremolo | ep,tine,soul,vintage | 2.1
osc1: table=FM_Keys pos=0.2 phase_rand=0 level=0.75
osc2: table=Tine pos=0.2 phase_rand=0 level=0.25
env1: a=1 d=2500 s=0.2 r=350 dc=0.7
env2: a=0 d=400 s=0
lfo1: shape=sine rate=4.5 retrig=0
set: velocity_amp=0.8
mod: env2>osc1_pos=0.3 velocity>osc1_pos=0.25 macro1>osc1_pos=0.3 lfo1>osc1_pan=0.4*macro2 macro4>osc2_level=0.4
chorus: rate_hz=0.6 depth_ms=2 mix=0
reverb: size=0.45 mix=0
mod: macro3>fx_reverb_mix=0.3 macro3>fx_chorus_mix=0.3

= Reed Piano | keys | Reedy electric piano: a nasal, slightly overdriven bite | reed,nasal,vintage,ep | -1.1
osc1: table=FM_5:1 pos=0.15 phase_rand=0 level=0.7
osc2: table=Triangle_Saw pos=0.4 phase_rand=0 level=0.25
filter1: type=lp12 cutoff=3500 keytrack=0.4
env1: a=1 d=1800 s=0.15 r=250 dc=0.7
env2: a=0 d=250 s=0
dist: type=tube drive_db=8 mix=0.4
lfo1: shape=triangle rate=5.5 retrig=0
reverb: size=0.4 mix=0
set: velocity_amp=0.8
mod: env2>osc1_pos=0.25 velocity>fx_dist_drive_db=0.15 macro1>filter1_cutoff=0.3 lfo1>level_db=0.05*macro2 macro3>fx_reverb_mix=0.3 macro4>fx_dist_drive_db=0.3

= DX Piano | keys | Glassy FM piano: a clear, bright attack over a clean sustain, lightly chorused | fm,80s,glassy,digital | 5.8
osc1: table=FM_Keys pos=0.45 phase_rand=0 level=0.65
osc2: table=FM_Glass pos=0.1 octave=1 phase_rand=0 level=0.2
env1: a=0 d=2200 s=0.15 r=400 dc=0.75
env2: a=0 d=300 s=0
chorus: rate_hz=0.7 depth_ms=2.5 mix=0.3
reverb: size=0.5 mix=0
mod: env2>osc1_pos=0.3 env2>osc2_level=0.2 macro1>osc1_pos=0.3 macro2>fx_chorus_mix=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.3

= Synth Piano | keys | Analog-style synth piano: a saw and square hammered through a decaying filter | synth,piano,analog,poly | 3.6
osc1: table=Saw pos=0.2 level=0.55
osc2: table=Square_PWM pos=0.1 octave=1 level=0.25
filter1: type=lp24 cutoff=900 res=0.15 keytrack=0.7
env1: a=0 d=1800 s=0.1 r=350 dc=0.7
env2: a=0 d=600 s=0.05
reverb: size=0.5 mix=0
mod: env2>filter1_cutoff=0.35 velocity>filter1_cutoff=0.15 macro1>filter1_cutoff=0.25 macro2>osc2_level=0.3 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= House Organ | keys | Percussive house organ: a clicky attack and a short, hollow decay | organ,house,90s,stab | 6.7
osc1: table=Hollow_Organ pos=0.6 phase_rand=0 level=0.7
osc2: table=Basic_Shapes pos=0 octave=-1 phase_rand=0 level=0.3
env1: a=0 d=500 s=0.25 r=120 dc=0.6
env2: a=0 d=15 s=0
noise: type=white level=0 color=0.5
reverb: size=0.35 mix=0
mod: env2>noise_level=0.15 macro1>osc1_pos=0.3 macro2>env1_decay_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.3

= Rock Organ | keys | Driven drawbar organ with a spinning-speaker chorus | organ,rock,drawbar,overdrive | 3.5
osc1: table=Drawbar_Organ pos=0.7 phase_rand=0 level=0.7
env1: a=3 d=200 s=1 r=80
env2: a=0 d=12 s=0
dist: type=tube drive_db=14 tone_hz=6000 mix=0.7
chorus: rate_hz=5.5 depth_ms=1.5 delay_ms=3 mix=0.45
reverb: size=0.4 mix=0
mod: env2>osc1_pos=0.1 macro1>osc1_pos=0.3 macro2>fx_chorus_rate_hz=-0.4 macro3>fx_reverb_mix=0.3 macro4>fx_dist_drive_db=0.3

= Pipe Organ | keys | Church pipe organ: full registration swelling in a large hall | organ,pipe,church,hall | 1.0
osc1: table=Pipe_Organ pos=0.6 level=0.6
osc2: table=Pipe_Organ pos=0.3 octave=-1 level=0.4
osc3: table=Flute_to_Full pos=0.5 octave=1 level=0.2
env1: a=60 d=300 s=1 r=600
reverb: size=0.9 damping=0.3 mix=0.3
mod: macro1>osc1_pos=0.4 macro2>osc3_level=0.4 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.3

= Clav | keys | Funky clavinet: a bright, stringy snap with an envelope wah | clav,funk,stringy,snappy | 8.5
osc1: table=Square_PWM pos=0.7 phase_rand=0 level=0.7
filter1: type=hp12 cutoff=200
filter2: type=lp24 cutoff=1800 res=0.3 keytrack=0.6
env1: a=0 d=700 s=0.2 r=60 dc=0.7
env2: a=0 d=90 s=0
reverb: size=0.3 mix=0
mod: env2>filter2_cutoff=0.3 velocity>filter2_cutoff=0.15 macro1>filter2_cutoff=0.3 macro2>osc1_pos=0.25 macro3>fx_reverb_mix=0.3 macro4>filter2_res=0.4
wah: sensitivity=0.6 res=0.5 mix=0
mod: macro4>fx_wah_mix=0.8

= Toy Piano | keys | Toy piano: small metal rods struck lightly, out of tune and cute | toy,music,cute,tinkly | 2.9
osc1: table=Bell_Partials pos=0.2 phase_rand=0 level=0.6
osc2: table=Basic_Shapes pos=0.33 octave=1 fine=12 phase_rand=0 level=0.3
env1: a=0 d=900 s=0 r=300 dc=0.8
env2: a=0 d=30 s=0
reverb: size=0.3 mix=0
mod: env2>osc1_pos=0.3 macro1>osc1_pos=0.3 macro2>osc2_fine=0.2 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= Lofi Keys | keys | Dusty electric piano: wobbling tape pitch, bit-crushed edges and hiss | lofi,chill,tape,dusty | 2.2
@ Electric Piano
noise: type=pink level=0.03 color=0.2 route=direct
filter1: type=lp12 cutoff=2500
lfo2: shape=smooth_random rate=0.8 retrig=0
dist: type=bitcrush drive_db=6 mix=0.3
mod: lfo2>fine=0.04 macro2>noise_level=0.1 macro4>fx_dist_mix=0.4
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
