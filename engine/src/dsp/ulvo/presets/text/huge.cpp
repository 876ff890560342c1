// The huge presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Defines the large cinematic sounds, from pads and drones to trailer hits, as text reached
// through the HUGE view. Each block layers detuned or octave-shifted sources, filters them and
// sends them into a reverb or shimmer, or into drive and compression. Mod entries then animate the
// result: LFOs or chaos for slow drift, env2 for swells and strikes, and the macros for the
// player. The view points at a literal, so its characters are read-only and last as long as the
// program.
extern const std::string_view HUGE = R"PRESETS(= Cathedral Saws | huge | Wide saw stacks an octave apart in a long hall; macro4 lifts an octave-up layer | huge,saw,cinematic,wide,chords | -0.1
osc1: table=Saw pos=0.1 unison=7 detune=0.3 width=1.2 level=0.6
osc2: table=Saw pos=0.3 octave=-1 unison=5 detune=0.25 level=0.5
osc3: table=Soft_Saw_Stack pos=0.6 octave=1 level=0
filter1: type=lp24 cutoff=3200 res=0.15 keytrack=0.4
env1: a=400 d=1500 s=0.85 r=2500
lfo1: rate=0.15
reverb: size=0.85 damping=0.5 predelay_ms=40 mix=0.35
set: voices=8
mod: macro1>filter1_cutoff=0.25 macro2>osc1_detune=0.3 macro3>fx_reverb_mix=0.4 macro4>osc3_level=0.5 lfo1>filter1_cutoff=0.03

= Horizon Pad | huge | Slow sunrise of scattered partials, shimmering at the top; macro4 deepens the halo | huge,pad,evolving,shimmer,ambient | 6.0
osc1: table=Aurora pos=0.2 unison=4 detune=0.15 width=1.5 level=0.6
osc2: table=Halo pos=0.4 octave=1 level=0.3
filter1: type=lp12 cutoff=5000 res=0.1
env1: a=1800 d=2000 s=0.9 r=4000
lfo1: rate=0.07 shape=triangle
lfo2: shape=smooth_random rate=0.3
shimmer: size=0.9 amount=0.45 mix=0.35
mod: lfo1>osc1_pos=0.5 lfo2>osc2_pos=0.2 macro1>filter1_cutoff=0.25 macro2>lfo1_rate=0.2 macro3>fx_shimmer_mix=0.4 macro4>fx_shimmer_amount=0.4

= Braam | huge | Brassy trailer blast: a low saw and FM horn stack bursting open, driven and hall-sized | huge,braam,trailer,brass,cinematic | -0.8
osc1: table=Saw pos=0 unison=5 detune=0.18 width=1 level=0.6
osc2: table=FM_Brass pos=0.5 octave=-1 level=0.55
sub: shape=sine level=0.4
filter1: type=lp24 cutoff=500 res=0.25 drive=0.5
env1: a=30 d=2500 s=0.75 r=1800
env2: a=40 d=1800 s=0.35 dc=0.6
dist: type=tube drive_db=10 mix=0.7 pre_hz=90
reverb: size=0.8 damping=0.55 mix=0.28
set: voices=6 velocity_amp=0.3
mod: env2>filter1_cutoff=0.45 env2>osc2_pos=0.4 macro1>filter1_cutoff=0.3 macro2>fx_dist_drive_db=0.4 macro3>fx_reverb_mix=0.4 macro4>env2_decay_ms=0.3

= Low Braam | huge | The blast an octave down: darker, more sub, slower to open | huge,braam,trailer,low,sub | -0.1
@ Braam
osc1: octave=-1 detune=0.14
filter1: cutoff=300 drive=0.6
env2: a=120 d=2600 s=0.3
sub: octave=-2 level=0.5
set: mono_below=140

= Titan Impact | huge | Trailer hit: sub boom with a falling pitch, noisy crack and a short dark room | huge,impact,hit,trailer,boom | -6.5
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.9
osc2: table=Metal_Clusters pos=0.3 octave=-1 phase_rand=0 level=0.35
noise: type=brown level=0.6 color=-0.2
filter1: type=lp24 cutoff=2400 res=0.1
env1: a=0 d=1100 s=0 r=600 dc=0.6
env2: a=0 d=240 s=0 dc=0.7
env3: a=0 d=90 s=0
dist: type=soft drive_db=14 mix=0.6
reverb: size=0.45 damping=0.7 mix=0.14
set: velocity_amp=0.5 mono_below=120
mod: env2>pitch=0.3 env3>noise_level=0.3 env2>filter1_cutoff=0.3 macro1>filter1_cutoff=0.3 macro2>fx_dist_drive_db=0.4 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= Rise And Shine | huge | A held chord that climbs and brightens over four seconds into a shimmering top | huge,riser,build,shimmer,swell | 1.6
osc1: table=Bright_Saw pos=0.1 unison=7 detune=0.25 width=1.4 level=0.55
osc2: table=Window_Sweep pos=0 level=0.35
filter1: type=lp24 cutoff=400 res=0.3
env1: a=1200 d=1000 s=1 r=2500
env2: a=4000 d=100 s=1 ac=-0.4
shimmer: size=0.85 amount=0.5 mix=0.25
mod: env2>filter1_cutoff=0.5 env2>pitch=0.12 env2>osc2_pos=0.9 env2>osc1_pos=0.6 macro1>filter1_cutoff=0.2 macro2>env2_attack_ms=-0.3 macro3>fx_shimmer_mix=0.4 macro4>osc1_detune=0.4

= Frozen Choir | huge | Breathy choir in an endless shimmering hall; macro4 raises the halo | huge,choir,vocal,pad,shimmer | 6.9
osc1: table=Breath_Choir pos=0.3 unison=5 detune=0.12 width=1.2 level=0.55
osc2: table=Choir pos=0.5 octave=1 level=0.3
filter1: type=formant cutoff=1000 res=0.4 morph=0.15 mix=0.6
env1: a=900 d=1500 s=0.9 r=3500
lfo1: rate=0.12 shape=triangle
shimmer: size=0.95 amount=0.35 mod=0.5 mix=0.4
mod: lfo1>filter1_morph=0.15 lfo1>osc1_pos=0.2 macro1>filter1_mix=0.4 macro2>lfo1_rate=0.3 macro3>fx_shimmer_mix=0.4 macro4>fx_shimmer_amount=0.5

= Abyss Drone | huge | Bottomless low drone: a slow dark drift over a sub, wandering by itself | huge,drone,dark,sub,cinematic | 2.6
osc1: table=Deep_Drift pos=0.3 octave=-1 unison=3 detune=0.1 level=0.6
osc2: table=Rumble pos=0.5 octave=-2 level=0.3
sub: shape=sine octave=-2 level=0.5
filter1: type=lp24 cutoff=600 res=0.35 drive=0.3
env1: a=1500 d=2000 s=0.95 r=4000
reverb: size=0.9 damping=0.7 mix=0.3
set: chaos_rate=0.1 mono_below=120
mod: chaos>osc1_pos=0.4 chaos>filter1_cutoff=0.1 macro1>filter1_cutoff=0.3 macro2>osc1_detune=0.3 macro3>fx_reverb_mix=0.4 macro4>osc2_level=0.5

= Glass Cathedral | huge | Glass and chime partials ringing through a shimmer an octave up | huge,glass,bell,shimmer,ambient | 2.2
osc1: table=Glass pos=0.3 unison=3 detune=0.08 level=0.55
osc2: table=Chime pos=0.2 octave=1 level=0.25
filter1: type=hp12 cutoff=180
env1: a=20 d=3000 s=0.6 r=3500
env2: a=0 d=1500 s=0.2
shimmer: size=0.9 amount=0.55 pitch=octave mix=0.4
mod: env2>osc1_pos=0.4 macro1>osc1_pos=0.4 macro2>osc2_level=0.4 macro3>fx_shimmer_mix=0.4 macro4>fx_shimmer_amount=0.4

= War Drums Hit | huge | Massive low tom ensemble struck once: thud, skin and a short hall | huge,drum,hit,tom,trailer | -1.9
osc1: table=Basic_Shapes pos=0 phase_rand=0 octave=-1 level=0.9
osc2: table=Mallet pos=0.2 octave=-1 phase_rand=0 level=0.35
noise: type=pink level=0.4 color=-0.3
filter1: type=lp24 cutoff=1800
env1: a=0 d=700 s=0 r=400 dc=0.6
env2: a=0 d=120 s=0 dc=0.6
env3: a=0 d=60 s=0
comp: threshold_db=-20 ratio=4 attack_ms=15 makeup_db=4
reverb: size=0.55 damping=0.6 mix=0.16
set: velocity_amp=0.7
mod: env2>pitch=0.15 env3>noise_level=0.4 macro1>filter1_cutoff=0.3 macro2>env2_decay_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= Hyper Stack | huge | Three saw stacks, sixteen voices a side, squashed multiband and driven | huge,supersaw,stack,loud,lead | 0.2
osc1: table=Saw pos=0 unison=9 detune=0.35 width=2 level=0.55
osc2: table=Saw pos=0.2 octave=-1 unison=7 detune=0.28 width=1.5 level=0.45
osc3: table=Square_PWM pos=0.3 octave=1 unison=5 detune=0.2 level=0.25
filter1: type=lp24 cutoff=7000 res=0.1
env1: a=5 d=800 s=0.9 r=600
dist: type=soft drive_db=8 mix=0.5
comp: mode=multiband amount=0.6
set: voices=8
mod: macro1>filter1_cutoff=0.3 macro2>osc1_detune=0.3 macro3>fx_reverb_mix=0.3 macro4>fx_comp_amount=0.4
reverb: size=0.6 mix=0

= Tape Stop Pad | huge | Warm wide pad; macro4 brakes it like a stopping tape machine | huge,pad,tape,lofi,effect | 8.3
osc1: table=Rounded_Analog pos=0.4 unison=5 detune=0.2 width=1.2 level=0.6
osc2: table=Soft_Pad pos=0.3 level=0.4
filter1: type=lp12 cutoff=2800 res=0.1
env1: a=500 d=1500 s=0.9 r=2000
lfo1: rate=0.2
tape: stop=0
chorus: mix=0.3
reverb: size=0.75 mix=0.25
mod: lfo1>osc1_pos=0.2 macro1>filter1_cutoff=0.25 macro2>osc2_pos=0.5 macro3>fx_reverb_mix=0.4 macro4>fx_tape_stop=1
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
