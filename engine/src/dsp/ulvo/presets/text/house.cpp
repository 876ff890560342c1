// The house presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Supplies the house basses, stabs, chords, keys and pads as a single block of text behind the
// HOUSE view. A preset names its sound sources first, shapes them with filter1 and env1, adds
// effects, and uses mod entries to let env2, an LFO, velocity or the macros move those same
// settings. A block can also start from another preset with an @ line and then state just what
// differs. Names therefore work as keys: a module name links a setting to its mod targets, and a
// preset name links a variant to its base.
extern const std::string_view HOUSE = R"PRESETS(= Donk Organ Bass | house | Hollow bouncing organ bass: a short donk with a pitch blip | house,bass,donk,organ,bounce | 4.1
osc1: table=Hollow_Organ pos=0.4 phase_rand=0 level=0.75
osc2: table=Basic_Shapes pos=0.33 octave=1 phase_rand=0 level=0.25
filter1: type=lp24 cutoff=1500 res=0.3
env1: a=0 d=260 s=0 r=60 dc=0.6
env2: a=0 d=30 s=0 dc=0.7
set: mode=mono mono_below=140
mod: env2>pitch=0.08 env2>filter1_cutoff=0.2 macro1>filter1_cutoff=0.3 macro2>env1_decay_ms=0.2 macro3>fx_delay_mix=0.3 macro4>osc2_level=0.4

= Classic Organ Bass | house | Round drawbar organ bass with a percussive front, the old house staple | house,bass,organ,classic,keys | 4.1
osc1: table=Flute_to_Full pos=0.35 phase_rand=0 level=0.75
sub: shape=sine level=0.35
filter1: type=lp12 cutoff=1800
env1: a=1 d=500 s=0.6 r=80
env2: a=0 d=90 s=0
set: mode=mono mono_below=140
mod: env2>osc1_pos=0.2 macro1>filter1_cutoff=0.3 macro2>osc1_pos=0.4 macro3>fx_reverb_mix=0.2 macro4>sub_level=0.4

= Sub And Top | house | Clean sine sub under a small filtered saw that carries the line on small speakers | house,bass,sub,layer,clean | -0.4
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.8
osc2: table=Saw pos=0.2 phase_rand=0 octave=1 level=0.3 route=filter1
osc1: route=direct
filter1: type=lp24 cutoff=1100 res=0.25
env1: a=2 d=400 s=0.8 r=90
env2: a=0 d=180 s=0.2
set: mode=mono mono_below=140
mod: env2>filter1_cutoff=0.2 macro1>filter1_cutoff=0.3 macro2>osc2_pos=0.4 macro3>fx_reverb_mix=0.2 macro4>osc2_level=0.4

= Chord Stab | house | Classic house minor-chord stab from a single key: saw body, short, a little room | house,stab,chords,keys,classic | 2.3
osc1: table=Saw pos=0.15 unison=3 detune=0.12 phase_rand=0 level=0.5
osc2: table=Saw pos=0.15 semi=3 phase_rand=0 level=0.4
osc3: table=Saw pos=0.15 semi=7 phase_rand=0 level=0.4
filter1: type=lp24 cutoff=1500 res=0.25
env1: a=1 d=300 s=0 r=150 dc=0.6
env2: a=0 d=180 s=0
reverb: size=0.45 mix=0.15
set: voices=6
mod: env2>filter1_cutoff=0.25 macro1>filter1_cutoff=0.3 macro2>env2_decay_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= Filter Loop Chords | house | Soft chord pad whose filter loops every bar, ready for a filtered disco groove | house,chords,filter,loop,disco | 6.3
osc1: table=Rounded_Analog pos=0.2 unison=4 detune=0.15 level=0.6
filter1: type=lp24 cutoff=700 res=0.45
env1: a=10 d=600 s=0.85 r=300
lfo1: sync=1/1 shape=triangle retrig=0
chorus: mix=0.3
mod: lfo1>filter1_cutoff=0.2 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.2 macro3>fx_reverb_mix=0.3 macro4>filter1_res=0.3
reverb: size=0.5 mix=0.1

= Bright House Piano | house | Bright hammered piano for rolling house chords: hard front, quick fall | house,piano,keys,bright,chords | 5.8
osc1: table=FM_Keys pos=0.55 phase_rand=0 level=0.6
osc2: table=Bright_Saw pos=0.3 phase_rand=0 level=0.25
filter1: type=lp12 cutoff=5000 keytrack=0.5
env1: a=0 d=1200 s=0.25 r=250 dc=0.7
env2: a=0 d=200 s=0
comp: threshold_db=-20 ratio=4 attack_ms=5 makeup_db=3
reverb: size=0.4 mix=0.12
set: velocity_amp=0.7
mod: env2>filter1_cutoff=0.2 velocity>filter1_cutoff=0.15 macro1>filter1_cutoff=0.3 macro2>osc2_level=0.4 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= Digital House Keys | house | Glassy digital keys: FM bell tine over a soft body | house,keys,fm,digital,chords | 4.6
osc1: table=FM_4:1 pos=0.35 phase_rand=0 level=0.55
osc2: table=Sine_to_Saw pos=0.2 phase_rand=0 level=0.4
env1: a=0 d=1500 s=0.3 r=350 dc=0.6
env2: a=0 d=400 s=0
chorus: rate_hz=0.8 mix=0.3
reverb: size=0.5 mix=0.12
mod: env2>osc1_pos=0.3 macro1>osc1_pos=0.4 macro2>fx_chorus_depth_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.4

= Deep Chord Pad | house | Dusky deep-house chord pad: warm, slightly smeared, never bright | house,pad,deep,chords,warm | 3.9
osc1: table=Drift_C pos=0.3 unison=4 detune=0.12 level=0.6
osc2: table=Soft_Pad pos=0.4 level=0.4
filter1: type=lp24 cutoff=1400 res=0.2
env1: a=250 d=1200 s=0.85 r=900
lfo1: rate=0.25 shape=triangle
chorus: mix=0.35
reverb: size=0.6 mix=0.2
mod: lfo1>filter1_cutoff=0.05 macro1>filter1_cutoff=0.3 macro2>osc1_pos=0.5 macro3>fx_reverb_mix=0.3 macro4>env1_attack_ms=0.3

= Dub Chord | house | Dub-techno chord: a short filtered stab thrown into a dark, long feedback echo | house,dub,chords,delay,techno | 11.9
osc1: table=Saw pos=0.3 unison=3 detune=0.1 phase_rand=0 level=0.5
osc2: table=Saw pos=0.3 semi=7 phase_rand=0 level=0.35
filter1: type=lp24 cutoff=900 res=0.35
env1: a=1 d=250 s=0 r=200
env2: a=0 d=150 s=0
delay: sync=1/4d feedback=0.6 high_cut=2500 low_cut=250 diffusion=0.4 mix=0.35
reverb: size=0.6 mix=0.15
mod: env2>filter1_cutoff=0.15 macro1>filter1_cutoff=0.3 macro2>fx_delay_feedback=0.3 macro3>fx_delay_mix=0.3 macro4>fx_delay_diffusion=0.5

= Garage Pluck | house | Short round pluck that skips along a garage shuffle | house,pluck,garage,short,bouncy | 4.7
osc1: table=Square_Tri pos=0.4 phase_rand=0 level=0.65
osc2: table=Sine_to_Saw pos=0.5 octave=1 phase_rand=0 level=0.2
filter1: type=lp12 cutoff=1600 res=0.2 keytrack=0.5
env1: a=0 d=330 s=0 r=120 dc=0.7
env2: a=0 d=120 s=0
delay: sync=1/8 feedback=0.2 ping_pong=1 mix=0.12
mod: env2>filter1_cutoff=0.3 macro1>filter1_cutoff=0.3 macro2>env1_decay_ms=0.3 macro3>fx_delay_mix=0.3 macro4>osc2_level=0.4

= Round Deep Bass | house | Deep, rounded analog bass with a soft filter blip | house,bass,deep,round,analog | 6.9
osc1: table=Rounded_Analog pos=0.5 phase_rand=0 level=0.8
sub: shape=sine level=0.3
filter1: type=ladder cutoff=450 res=0.3 drive=0.2
env1: a=2 d=600 s=0.6 r=100
env2: a=0 d=160 s=0
set: mode=mono glide_ms=20 mono_below=140
mod: env2>filter1_cutoff=0.2 macro1>filter1_cutoff=0.3 macro2>filter1_res=0.3 macro3>fx_reverb_mix=0.2 macro4>sub_level=0.4

= Tech Stab | house | Metallic tech-house stab: FM clang through a resonant band | house,stab,tech,metallic,fm | 9.9
osc1: table=FM_Clang pos=0.4 phase_rand=0 level=0.8
osc2: table=Square_PWM pos=0.4 phase_rand=0 level=0.5
filter1: type=bp cutoff=1100 res=0.4
env1: a=0 d=220 s=0 r=100 dc=0.7
env2: a=0 d=90 s=0
delay: sync=1/8d feedback=0.35 mix=0.15
mod: env2>filter1_cutoff=0.25 env2>osc1_pos=0.3 macro1>filter1_cutoff=0.3 macro2>osc1_pos=0.4 macro3>fx_delay_mix=0.3 macro4>filter1_res=0.3

= Piano Sub Layer | house | House piano with a sine sub locked under each note for rolling basslines | house,piano,sub,layer,keys | 5.0
@ Bright House Piano
sub: shape=sine octave=-1 level=0.4
set: mono_below=140
mod: macro4>sub_level=0.5

= Vocal House Stab | house | Chopped vocal-style stab: an "ah" formant with a quick fall | house,vocal,stab,chop,ah | 15.5
osc1: table=Ah_Oh_Oo pos=0.1 phase_rand=0 level=0.9
osc2: table=Alto_Vowels pos=0 octave=1 level=0.25
filter1: type=formant cutoff=1100 res=0.5 morph=0 mix=0.6
env1: a=2 d=350 s=0.1 r=150 dc=0.6
env2: a=0 d=300 s=0
reverb: size=0.4 mix=0.14
mod: env2>osc1_pos=0.3 macro1>filter1_cutoff=0.2 macro2>filter1_morph=0.5 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= Pumping Pad | house | Warm pad breathing with a four-to-the-floor sidechain pump | house,pad,pump,sidechain,warm | 4.7
osc1: table=Soft_Saw_Stack pos=0.5 unison=5 detune=0.18 width=1.2 level=0.6
filter1: type=lp24 cutoff=2400 res=0.15
env1: a=200 d=1000 s=0.9 r=800
pump: rate=1/4 shape=sidechain depth=0.6 smooth=0.3
reverb: size=0.55 mix=0.18
mod: macro1>filter1_cutoff=0.3 macro2>fx_pump_depth=0.4 macro3>fx_reverb_mix=0.3 macro4>osc1_detune=0.3
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
