// The vocal presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Supplies four voice-like presets as a single raw string in the same line format as the texture
// presets: header, section lines, modulation routes. In each of them a wavetable oscillator feeds
// a formant filter, and movement comes from routing an envelope or LFO to pitch, table position or
// filter morph. Talkbox and Robot Voice set the reverb mix to 0 yet keep the line, since macro3
// raises that mix from there. Alto_Vowels, Yeah and other table values correspond to recipe names
// with spaces turned into underscores. Only the closing parenthesis followed by PRESETS and a
// quote ends the text.
extern const std::string_view VOCAL = R"PRESETS(= Vox Ahh | vocal | Sung "ahh": a vowel table with breath and a natural vibrato | vocal,ahh,choir,voice | 7.6
osc1: table=Alto_Vowels pos=0 unison=2 detune=0.05 level=0.7
noise: type=pink level=0.04 color=0.4
filter1: type=formant cutoff=1000 res=0.4 morph=0 mix=0.6
env1: a=120 d=600 s=0.9 r=400
lfo1: shape=sine rate=5.2 fade_ms=500
reverb: size=0.6 mix=0.2
mod: lfo1>fine=0.04 macro1>filter1_cutoff=0.2 macro2>filter1_morph=0.5 macro3>fx_reverb_mix=0.3 macro4>noise_level=0.1

= Talkbox | vocal | Talkbox-style lead: a buzzy saw shaped by a mouth that opens with each note | talkbox,funk,talking,vowel | 9.5
osc1: table=Saw pos=0 unison=2 detune=0.04 level=0.75
filter1: type=formant cutoff=1000 res=0.65 morph=0.85
env1: a=5 d=500 s=0.9 r=150
env2: a=60 d=400 s=0.4
set: mode=mono glide_ms=40
reverb: size=0.4 mix=0
mod: env2>filter1_morph=-0.7 macro1>filter1_cutoff=0.3 macro2>env2_decay_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>filter1_res=0.3

= Vocal Chop | vocal | Chopped vocal stab: a short vowel sliced off with a pitch flick | vocal,chop,stab,house | 20.6
osc1: table=Yeah pos=0.2 level=0.7
filter1: type=formant cutoff=1100 res=0.5 morph=0.3
env1: a=0 d=250 s=0 r=120 dc=0.5
env2: a=0 d=200 s=0
delay: sync=1/8 feedback=0.3 mix=0.15
mod: env2>osc1_pos=0.5 env2>pitch=0.01 macro1>filter1_cutoff=0.3 macro2>osc1_pos=0.4 macro3>fx_delay_mix=0.3 macro4>env1_decay_ms=0.3

= Robot Voice | vocal | Robot voice: a buzzing vowel, bit-crushed and ring-modulated | robot,vocoder-style,sci-fi,metallic | 12.3
osc1: table=Talk pos=0.3 phase_rand=0 level=0.75
filter1: type=formant cutoff=900 res=0.5 morph=0.4
lfo1: sync=1/8 retrig=1 steps=0.1,0.5,0.9,0.3,0.7,0.2
env1: a=2 d=400 s=1 r=120
dist: type=bitcrush drive_db=10 mix=0.5
shifter: mode=ring hz=90 mix=0.35
set: mode=mono
reverb: size=0.35 mix=0
mod: lfo1>filter1_morph=0.5 macro1>filter1_cutoff=0.3 macro2>fx_shifter_hz=0.1 macro3>fx_reverb_mix=0.3 macro4>fx_dist_mix=0.4
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
