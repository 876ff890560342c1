// The brass presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Supplies the brass part of the factory text, where env2 opens the filter to give each note its
// bite. Apart from Rave Stab, whose two attacks are both 0, env2 rises more slowly than env1, so a
// note gets loud first and bright after; reversing that order loses the brass swell. Soft Horns
// copies Brass Section and Fat Poly Brass copies Synth Brass, so both must stay below their
// sources.
extern const std::string_view BRASS = R"PRESETS(= Synth Brass | brass | Punchy synth brass: a fast filter blip on detuned saws | brass,synth,80s,punchy | -0.6
osc1: table=Saw pos=0.1 unison=3 detune=0.1 level=0.6
osc2: table=Saw pos=0.1 fine=-8 level=0.45
filter1: type=lp24 cutoff=600 res=0.15 keytrack=0.4
env1: a=15 d=600 s=0.8 r=250
env2: a=40 d=400 s=0.35
reverb: size=0.5 mix=0
mod: env2>filter1_cutoff=0.35 velocity>filter1_cutoff=0.1 macro1>filter1_cutoff=0.3 macro2>env2_attack_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>osc1_detune=0.2

= Brass Section | brass | A horn section: brass partials swelling in with a breathy edge | brass,horns,section,orchestral | 3.6
osc1: table=Brass pos=0.3 unison=4 detune=0.08 width=1 level=0.6
noise: type=pink level=0.04 color=0.2
filter1: type=lp24 cutoff=900 res=0.1 keytrack=0.5
env1: a=50 d=700 s=0.85 r=300
env2: a=80 d=600 s=0.5
lfo1: shape=sine rate=5 fade_ms=700
reverb: size=0.65 mix=0.18
mod: env2>filter1_cutoff=0.3 lfo1>fine=0.02 macro1>filter1_cutoff=0.3 macro2>osc1_pos=0.4 macro3>fx_reverb_mix=0.3 macro4>noise_level=0.1

= Soft Horns | brass | Mellow French-horn-like pad: a slow, round swell | horns,soft,mellow,warm | 1.6
@ Brass Section
osc1: pos=0.15 unison=2
filter1: cutoff=600
env1: a=180 d=800 s=0.9 r=500
env2: a=250 d=800 s=0.4

= Trumpet Lead | brass | Solo trumpet-like lead: bright FM brass with a lip-bend into each note | trumpet,solo,brass,expressive | 3.6
osc1: table=FM_Brass pos=0.3 level=0.7
filter1: type=lp24 cutoff=1200 res=0.1 keytrack=0.6
env1: a=25 d=500 s=0.85 r=200
env2: a=30 d=300 s=0.5
env3: a=0 d=80 s=0
lfo1: shape=sine rate=5.5 fade_ms=450
reverb: size=0.5 mix=0
set: mode=legato glide_ms=40 glide_legato=1
mod: env2>filter1_cutoff=0.3 env2>osc1_pos=0.3 env3>pitch=-0.01 lfo1>fine=0.04 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.2 macro3>fx_reverb_mix=0.3 macro4>glide_ms=0.3

= Rave Stab | brass | Hard rave stab: stacked saw chord through a bright filter hit, with a short echo | rave,stab,90s,hardcore | 11.5
osc1: table=Saw pos=0 unison=4 detune=0.2 level=0.55
osc2: table=Square_PWM pos=0.3 semi=7 level=0.35
osc3: table=Saw pos=0 octave=1 semi=4 level=0.25
filter1: type=lp24 cutoff=1000 res=0.35
env1: a=0 d=350 s=0.1 r=200 dc=0.6
env2: a=0 d=200 s=0
delay: sync=1/8d feedback=0.3 mix=0.15
mod: env2>filter1_cutoff=0.4 macro1>filter1_cutoff=0.3 macro2>filter1_res=0.3 macro3>fx_delay_mix=0.3 macro4>osc3_level=0.3

= Fat Poly Brass | brass | Thick polyphonic brass: wide, detuned, with a slow-opening filter | brass,poly,fat,analog | 2.2
@ Synth Brass
osc1: unison=6 detune=0.16 width=1.2
osc3: table=Square_PWM pos=0.2 octave=-1 level=0.3
env2: a=120 d=700 s=0.45
chorus: rate_hz=0.5 depth_ms=3 mix=0.3
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
