// The supersaw presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Defines the supersaw presets as one text constant, most of them variations on the first. Wide
// Supersaw sets up the stacked saws, filter, reverb and macros; five later entries name it with
// "@" and override parts of it, turning the same stack into a lead, pluck, pad, dark chord or
// stab. Hoover and Future Chords are complete on their own. Any change to Wide Supersaw should be
// checked against all five derived sounds.
extern const std::string_view SUPERSAW = R"PRESETS(= Wide Supersaw | supersaw | Seven-voice supersaw spread across the stereo field: the big chord sound | supersaw,wide,big,chords | 3.8
osc1: table=Saw pos=0 unison=7 detune=0.25 blend=0.85 width=1.4 level=0.6
osc2: table=Saw pos=0 octave=-1 unison=3 detune=0.12 width=0.6 level=0.3
filter1: type=lp12 cutoff=7000 res=0.1
env1: a=8 d=600 s=0.9 r=350
reverb: size=0.65 mix=0.15
set: mono_below=150
mod: macro1>filter1_cutoff=0.25 macro2>osc1_detune=0.2 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.4

= Supersaw Lead | supersaw | Supersaw lead that cuts: tighter detune, brighter, with glide and echoes | supersaw,lead,trance,bright | 4.8
@ Wide Supersaw
osc1: unison=7 detune=0.18 width=1
osc2: table=Saw octave=1 unison=2 detune=0.1 level=0.2
filter1: cutoff=9000
env1: a=3 d=500 s=0.95 r=250
delay: sync=1/8d feedback=0.35 ping_pong=1 mix=0.15
set: glide_ms=20
mod: macro3>fx_delay_mix=0.3

= Supersaw Pluck | supersaw | Short supersaw pluck: the filter snaps shut on each chord | supersaw,pluck,stab,edm | 5.9
@ Wide Supersaw
filter1: type=lp24 cutoff=700 res=0.2 keytrack=0.5
env1: a=0 d=450 s=0 r=300 dc=0.6
env2: a=0 d=260 s=0 dc=0.6
delay: sync=1/8 feedback=0.3 ping_pong=1 mix=0.15
mod: env2>filter1_cutoff=0.4 macro2>env2_decay_ms=0.3

= Supersaw Pad | supersaw | Slow-swelling supersaw pad, softened and washed in a long hall | supersaw,pad,swell,lush | 4.6
@ Wide Supersaw
filter1: type=lp24 cutoff=2200 res=0.1
env1: a=700 d=1000 s=0.9 r=1400
lfo1: shape=triangle rate=0.15
reverb: size=0.85 mix=0.3
mod: lfo1>filter1_cutoff=0.08 macro2>lfo1_rate=0.3

= Hoover | supersaw | Rave hoover: detuned pulse stack diving into each note, chorused and wide | hoover,rave,hardcore,dive | 5.6
osc1: table=Square_PWM pos=0.55 unison=6 detune=0.3 width=1.2 level=0.6
osc2: table=Saw pos=0 octave=-1 unison=3 detune=0.2 level=0.4
filter1: type=lp24 cutoff=3000 res=0.15
env1: a=10 d=600 s=0.9 r=300
env2: a=0 d=250 s=0 dc=0.4
lfo1: shape=sine rate=0.8
chorus: rate_hz=0.8 depth_ms=5 mix=0.4
set: mode=legato glide_ms=120 glide_legato=0
mod: env2>pitch=-0.06 lfo1>osc1_pos=0.15 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_chorus_mix=0.3 macro4>glide_ms=0.3

= Dark Supersaw | supersaw | Detuned saws under a low, resonant filter: brooding and thick | supersaw,dark,moody,thick | 3.3
@ Wide Supersaw
osc1: detune=0.3
filter1: type=lp24 cutoff=900 res=0.35
lfo1: shape=sine rate=0.1
mod: lfo1>filter1_cutoff=0.06 macro2>lfo1_rate=0.3

= Supersaw Stab | supersaw | Punchy supersaw stab: bright front, fast decay, short room | supersaw,stab,punchy,house | 11.1
@ Wide Supersaw
filter1: type=lp24 cutoff=1600 res=0.2
env1: a=0 d=300 s=0.15 r=160 dc=0.6
env2: a=0 d=150 s=0
reverb: size=0.35 mix=0.12
mod: env2>filter1_cutoff=0.35 macro2>env1_decay_ms=0.3

= Future Chords | supersaw | Detuned chords with a wavering vibrato and a pumping feel | future,chords,bass,pump | 3.8
osc1: table=Saw pos=0.1 unison=5 detune=0.2 width=1.2 level=0.6
osc2: table=Square_PWM pos=0.3 octave=-1 level=0.3
filter1: type=lp24 cutoff=1800 res=0.25
env1: a=2 d=700 s=0.7 r=220
env2: a=0 d=80 s=0
lfo1: shape=sine sync=1/8t
pump: rate=1/4 shape=sidechain depth=0.7
reverb: size=0.5 mix=0
set: glide_ms=10
mod: env2>pitch=-0.02 lfo1>fine=0.08*macro2 macro1>filter1_cutoff=0.3 macro3>fx_reverb_mix=0.3 macro4>fx_pump_depth=-0.5
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
