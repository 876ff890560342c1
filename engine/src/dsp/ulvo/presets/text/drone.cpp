// The drone presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Supplies the drone presets as one block of text that is compiled into the program and exposed as
// a constant view. Each entry opens with a "=" line holding a name, a category, a description,
// tags and a number, separated by "|". The lines below it configure one section each with
// key=value pairs, and the mod line connects moving sources and macros to those settings. No entry
// here builds on another, so an edit to one leaves the rest of the block unchanged. A blank line
// separates neighbouring entries.
extern const std::string_view DRONE = R"PRESETS(= Dark Drone | drone | Low, dark, slowly turning drone: a deep drift under a closed filter | drone,dark,low,ambient,slow | 2.2
osc1: table=Drift_C pos=0.2 unison=3 detune=0.1 level=0.6
osc2: table=Saw pos=0.6 octave=-1 fine=-6 level=0.35
filter1: type=lp24 cutoff=700 res=0.3
env1: a=1500 d=2000 s=0.95 r=4000
lfo1: rate=0.05 shape=triangle
reverb: size=0.8 damping=0.6 mix=0.3
mod: lfo1>osc1_pos=0.4 lfo1>filter1_cutoff=0.05 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.4

= Bright Drone | drone | Open, airy drone: bright drifting partials with a shimmer an octave up | drone,bright,air,shimmer,ambient | 4.0
osc1: table=Drift_B pos=0.3 unison=4 detune=0.1 width=1.4 level=0.55
osc2: table=Shimmer_Partials pos=0.5 octave=1 level=0.25
filter1: type=hp12 cutoff=150
env1: a=1200 d=2000 s=0.95 r=4000
lfo1: rate=0.08 shape=triangle
shimmer: size=0.85 amount=0.4 mix=0.3
mod: lfo1>osc1_pos=0.4 macro1>osc2_level=0.4 macro2>lfo1_rate=0.3 macro3>fx_shimmer_mix=0.4 macro4>fx_shimmer_amount=0.4

= Chaos Field | drone | Never-repeating field: the chaos source wanders the table, the filter and the pan | drone,chaos,random,evolving,texture | 11.8
osc1: table=Breathing_Partials pos=0.5 unison=3 detune=0.15 level=0.55
osc2: table=Cloud_Comb pos=0.5 octave=-1 level=0.35
filter1: type=bp cutoff=1200 res=0.35 mix=0.7
env1: a=1000 d=2000 s=0.95 r=3500
set: chaos_rate=0.4
reverb: size=0.8 mix=0.3
mod: chaos>osc1_pos=0.5 chaos>filter1_cutoff=0.2 chaos>osc2_pan=0.6 macro1>filter1_mix=0.3 macro2>filter1_res=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_pos=0.5

= Wind Tunnel | drone | Howling wind: pink noise through two resonant bands drifting against each other | drone,wind,noise,air,howl | 3.2
noise: type=pink level=0.8 width=1
filter1: type=bp cutoff=500 res=0.6
filter2: type=bp cutoff=1300 res=0.5
env1: a=1200 d=2000 s=0.95 r=3000
lfo1: shape=smooth_random rate=0.3
lfo2: shape=smooth_random rate=0.22
set: routing=parallel
reverb: size=0.7 mix=0.25
mod: lfo1>filter1_cutoff=0.15 lfo2>filter2_cutoff=0.15 macro1>filter2_cutoff=0.2 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>filter1_res=0.3

= Tuned Strings Drone | drone | A bowed note ringing through resonating strings tuned in fifths | drone,strings,resonator,tuned,bowed | -5.6
osc1: table=Strings pos=0.5 unison=3 detune=0.08 level=0.55
noise: type=pink level=0.1
filter1: type=lp12 cutoff=3500
env1: a=900 d=2000 s=0.95 r=3500
resonator: chord=fifths decay=0.8 damping=0.35 mix=0.5
reverb: size=0.7 mix=0.22
mod: macro1>filter1_cutoff=0.3 macro2>fx_resonator_decay=0.2 macro3>fx_reverb_mix=0.3 macro4>fx_resonator_mix=0.4

= Monolith | drone | A single enormous tone: octave-stacked saws, sub and drive, barely moving | drone,huge,monolith,saw,heavy | 1.0
osc1: table=Saw pos=0.3 unison=5 detune=0.15 width=1.2 level=0.5
osc2: table=Saw pos=0.4 octave=-1 unison=3 detune=0.1 level=0.45
sub: shape=sine octave=-2 level=0.4
filter1: type=lp24 cutoff=1200 res=0.25 drive=0.4
env1: a=1200 d=2000 s=0.95 r=3500
lfo1: rate=0.03 shape=sine
dist: type=tube drive_db=6 mix=0.35
reverb: size=0.85 mix=0.25
set: mono_below=120
mod: lfo1>filter1_cutoff=0.05 macro1>filter1_cutoff=0.3 macro2>osc1_detune=0.3 macro3>fx_reverb_mix=0.3 macro4>fx_dist_drive_db=0.4

= Metal Sky | drone | Metallic ringing sky: gong and plate partials slowly shifting over each other | drone,metal,gong,ringing,dark | 6.3
osc1: table=Gong pos=0.3 level=0.5
osc2: table=Steel_Plate pos=0.2 semi=7 level=0.35
filter1: type=lp24 cutoff=4000 res=0.2
env1: a=1000 d=2000 s=0.95 r=4000
lfo1: rate=0.06 shape=triangle
lfo2: rate=0.04 shape=sine
shifter: hz=0.3 mix=0.35
reverb: size=0.85 mix=0.3
mod: lfo1>osc1_pos=0.4 lfo2>osc2_pos=0.4 macro1>filter1_cutoff=0.3 macro2>fx_shifter_hz=0.002 macro3>fx_reverb_mix=0.3 macro4>fx_shifter_mix=0.4

= Warm Bed | drone | Soft, warm bed to sit under anything: rounded saws and a gentle chorus | drone,warm,bed,soft,pad | 8.7
osc1: table=Rounded_Analog pos=0.6 unison=4 detune=0.1 width=1.2 level=0.55
osc2: table=Soft_Pad pos=0.2 octave=-1 level=0.4
filter1: type=lp12 cutoff=1600
env1: a=900 d=2000 s=0.95 r=3000
chorus: mix=0.4
reverb: size=0.65 mix=0.22
mod: macro1>filter1_cutoff=0.3 macro2>fx_chorus_depth_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.4

= Frozen Moment | drone | A glassy chord held in a long shimmer tail; macro4 thickens its halo | drone,frozen,shimmer,glass,still | 2.8
osc1: table=Halo pos=0.3 unison=3 detune=0.08 level=0.55
osc2: table=FM_Glass pos=0.2 octave=1 level=0.2
env1: a=700 d=2000 s=0.95 r=4000
shimmer: size=0.95 amount=0.3 mod=0.5 mix=0.4
mod: macro1>osc2_level=0.4 macro2>fx_shimmer_mod=0.4 macro3>fx_shimmer_mix=0.4 macro4>fx_shimmer_amount=0.5

= Spectral Rain | drone | Glittering high partials falling like rain over a soft hum | drone,spectral,rain,glitter,texture | 8.4
osc1: table=Shimmer_Partials pos=0.4 unison=3 detune=0.1 width=1.5 level=0.45
osc2: table=Soft_Pad pos=0.1 octave=-1 level=0.4
filter1: type=hp12 cutoff=120
env1: a=1000 d=2000 s=0.95 r=3500
lfo1: shape=sample_hold rate=7
delay: sync=1/8 feedback=0.5 ping_pong=1 diffusion=0.5 mix=0.3
reverb: size=0.8 mix=0.3
mod: lfo1>osc1_pos=0.3 macro1>osc1_level=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>fx_delay_feedback=0.3

= Undertow | drone | Heavy low current: a sub drone pulled back and forth by a slow filter swell | drone,low,sub,swell,dark | 3.9
osc1: table=Deep_Drift pos=0.5 level=0.6
osc2: table=Rumble pos=0.3 level=0.3
sub: shape=triangle octave=-1 level=0.4
filter1: type=ladder cutoff=350 res=0.4 drive=0.3
env1: a=1500 d=2000 s=0.95 r=4000
lfo1: rate=0.12 shape=sine
reverb: size=0.8 damping=0.7 mix=0.25
set: mono_below=130
mod: lfo1>filter1_cutoff=0.12 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>sub_level=0.5

= Radio Ghosts | drone | Lost broadcasts: a tonal hiss tuned between stations with a slow frequency shift | drone,radio,static,ghost,lofi | 9.9
osc1: table=Shift_Register pos=0.3 level=0.5
osc2: table=Whisper pos=0.5 level=0.7
noise: type=digital level=0.2
filter1: type=bp cutoff=1500 res=0.3 mix=0.6
env1: a=800 d=2000 s=0.95 r=3000
lfo1: shape=smooth_random rate=0.5
shifter: hz=-3 feedback=0.3 mix=0.4
dist: type=downsample drive_db=4 mix=0.3
reverb: size=0.7 mix=0.25
mod: lfo1>filter1_cutoff=0.12 lfo1>osc2_pos=0.3 macro1>filter1_cutoff=0.25 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>fx_dist_mix=0.5

= Organ Drone | drone | Held pipe-organ drone with a slow swell and a big stone room | drone,organ,pipe,church,held | 2.7
osc1: table=Pipe_Organ pos=0.6 level=0.6
osc2: table=Theatre_Organ pos=0.3 octave=-1 level=0.35
env1: a=800 d=2000 s=0.95 r=2500
lfo1: rate=0.2
reverb: size=0.9 damping=0.45 mix=0.32
mod: lfo1>osc1_pos=0.05 macro1>osc1_pos=0.35 macro2>osc2_pos=0.5 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.4

= Sub Pressure | drone | Pure low pressure: a held sub with a faint overtone, felt more than heard | drone,sub,pressure,low,minimal | -2.4
osc1: table=Warm_Clip pos=0.15 level=0.8
sub: shape=sine level=0.4
filter1: type=lp24 cutoff=300
env1: a=1000 d=2000 s=0.95 r=2500
lfo1: rate=0.1 shape=sine
set: mono_below=150
mod: lfo1>osc1_pos=0.1 macro1>osc1_pos=0.4 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.2 macro4>sub_level=0.5

= Dawn Chorus | drone | Early-morning drone with birdlike chirps flickering in its upper partials | drone,dawn,bird,bright,evolving | 9.7
osc1: table=Morning pos=0.3 unison=3 detune=0.1 level=0.5
osc2: table=Sine_Sync_Wide pos=0.3 octave=2 level=0.12
filter1: type=hp12 cutoff=120
env1: a=1200 d=2000 s=0.95 r=3500
lfo1: shape=sample_hold rate=5
lfo2: rate=0.07 shape=triangle
delay: sync=1/8d feedback=0.4 ping_pong=1 mix=0.2
reverb: size=0.75 mix=0.28
mod: lfo1>osc2_pos=0.6 lfo2>osc1_pos=0.5 macro1>osc2_level=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>fx_delay_feedback=0.3
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
