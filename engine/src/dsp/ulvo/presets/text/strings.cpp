// The strings presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Defines the string presets as a single text constant, with Lush Strings as the shared base.
// Staccato, Tremolo and Low Strings point back to it with "@" and list just their differences,
// while Solo Cello and Synth Strings spell out their whole sound. An edit to Lush Strings
// therefore reaches three further presets, and renaming it means updating their "@" lines.
extern const std::string_view STRINGS = R"PRESETS(= Lush Strings | strings | Full string section: slow bows, a wide ensemble and a concert hall | strings,orchestral,lush,ensemble | 4.8
osc1: table=Strings pos=0.4 unison=6 detune=0.1 width=1.3 level=0.6
osc2: table=Strings pos=0.6 octave=-1 unison=2 detune=0.08 level=0.3
filter1: type=lp12 cutoff=3500 keytrack=0.3
env1: a=350 d=800 s=0.9 r=900
lfo1: shape=sine rate=5 fade_ms=900
reverb: size=0.8 mix=0.25
mod: lfo1>fine=0.03 macro1>filter1_cutoff=0.3 macro2>osc1_pos=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.3

= Staccato Strings | strings | Short, bouncing string section for ostinatos | strings,staccato,short,orchestral | 5.8
@ Lush Strings
env1: a=8 d=260 s=0 r=160 dc=0.6
env2: a=0 d=80 s=0
reverb: size=0.6 mix=0.18
mod: env2>filter1_cutoff=0.15 macro2>env1_decay_ms=0.3

= Solo Cello | strings | Expressive solo cello: a rosin bite, a deep body and a delayed vibrato | cello,solo,expressive,orchestral | -1.2
osc1: table=Strings pos=0.7 octave=-1 level=0.7
noise: type=pink level=0.04 color=0.3
filter1: type=peak cutoff=300 res=0.3 morph=0.4
filter2: type=lp12 cutoff=2500 keytrack=0.4
env1: a=120 d=600 s=0.9 r=350
env2: a=0 d=100 s=0
lfo1: shape=sine rate=5.2 fade_ms=600
reverb: size=0.6 mix=0.15
set: mode=legato glide_ms=60 glide_legato=1
mod: env2>noise_level=0.1 lfo1>fine=0.05 macro1>filter2_cutoff=0.3 macro2>lfo1_rate=0.2 macro3>fx_reverb_mix=0.3 macro4>glide_ms=0.3

= Tremolo Strings | strings | Trembling strings: fast bowed tremolo over a sustained section | strings,tremolo,tension,cinematic | 2.3
@ Lush Strings
lfo2: shape=square rate=11 smooth=0.5
fxfilter: type=lp cutoff=6000 res=0.1
mod: lfo2>level_db=-0.08 macro2>lfo2_rate=0.3

= Synth Strings | strings | Synthetic strings: sawtooth ensemble with a soft filter, chorused wide | strings,synth,80s,ensemble | 4.1
osc1: table=Saw pos=0.2 unison=5 detune=0.14 width=1.2 level=0.6
filter1: type=lp24 cutoff=2500 res=0.1 keytrack=0.4
env1: a=200 d=900 s=0.9 r=700
chorus: rate_hz=0.6 depth_ms=4 mix=0.4
reverb: size=0.6 mix=0.18
mod: macro1>filter1_cutoff=0.3 macro2>osc1_detune=0.2 macro3>fx_reverb_mix=0.3 macro4>fx_chorus_mix=0.3

= Low Strings | strings | Basses and cellos together: dark, weighty sustained lines | strings,low,dark,orchestral | 5.4
@ Lush Strings
osc1: octave=-1
osc2: octave=-2 level=0.35
filter1: cutoff=1600
env1: a=250
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
