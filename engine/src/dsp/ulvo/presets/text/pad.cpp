// The pad presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Holds the pad presets as one block of plain text, exposed to the rest of the program as a single
// read-only view. Each entry opens with a "=" header carrying name, category, description, tags
// and a number, then gives one line per sound section, and its mod line ties modulators and the
// four macros to settings of those sections. The text does nothing by itself; a reader has to
// parse it. All entries stand alone except Tape Pad, which starts from Warm Pad through its "@"
// line and so changes whenever Warm Pad does.
extern const std::string_view PAD = R"PRESETS(= Warm Pad | pad | Soft, warm analog pad: detuned saws, slow attack, gently filtered | warm,analog,soft,lush | 10.6
osc1: table=Rounded_Analog pos=0.4 unison=4 detune=0.15 width=1 level=0.6
osc2: table=Rounded_Analog pos=0.4 octave=-1 fine=-6 level=0.35
filter1: type=lp24 cutoff=1500 res=0.1 keytrack=0.3
env1: a=600 d=1000 s=0.85 r=1200
lfo1: shape=sine rate=0.2 retrig=0
chorus: rate_hz=0.4 depth_ms=3 mix=0.3
reverb: size=0.7 mix=0.2
mod: lfo1>filter1_cutoff=0.05 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.3

= Evolving Pad | pad | Pad that never stands still: two random walks cross-fade under a moving filter | evolving,moving,ambient,cinematic | 3.0
osc1: table=Drift_A pos=0 unison=3 detune=0.1 level=0.6
osc2: table=Drift_B pos=0.5 fine=7 level=0.4
filter1: type=lp24 cutoff=2500 res=0.15
env1: a=1200 d=1500 s=0.9 r=2000
lfo1: shape=triangle rate=0.07 retrig=0
lfo2: shape=smooth_random rate=0.15 retrig=0
reverb: size=0.85 mix=0.25
mod: lfo1>osc1_pos=0.8 lfo2>osc2_pos=0.4 lfo2>filter1_cutoff=0.08 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.3

= Choir Pad | pad | Wordless synth choir: an "ah" of many voices, breathy and wide | choir,vocal,ahh,ethereal | 7.2
osc1: table=Choir pos=0.3 unison=5 detune=0.12 width=1.2 level=0.6
osc2: table=Breath_Choir pos=0.2 octave=1 level=0.2
filter1: type=formant cutoff=1000 res=0.3 morph=0 mix=0.5
env1: a=500 d=800 s=0.9 r=1200
lfo1: shape=sine rate=4.5 fade_ms=800
reverb: size=0.8 mix=0.25
mod: lfo1>fine=0.03 macro1>filter1_morph=0.5 macro2>osc2_level=0.3 macro3>fx_reverb_mix=0.3 macro4>osc1_pos=0.5

= Glass Pad | pad | Crystalline pad: bright glass partials shimmering on a soft bed | glass,crystal,bright,shimmer | 2.6
osc1: table=Glass pos=0.3 unison=3 detune=0.08 level=0.5
osc2: table=Soft_Pad pos=0.2 level=0.45
env1: a=400 d=1200 s=0.8 r=1500
lfo1: shape=triangle rate=0.1 retrig=0
shimmer: decay_s=5 amount=0.3 mix=0.2
mod: lfo1>osc1_pos=0.3 macro1>osc1_pos=0.3 macro2>lfo1_rate=0.3 macro3>fx_shimmer_mix=0.3 macro4>osc2_level=0.3

= Dark Pad | pad | Low, dark pad: filtered saws and a rumbling octave below | dark,low,moody,cinematic | 0.4
osc1: table=Saw pos=0.4 unison=4 detune=0.18 level=0.55
osc2: table=Deep_Drift pos=0.3 octave=-1 level=0.5
filter1: type=lp24 cutoff=500 res=0.2
env1: a=900 d=1000 s=0.9 r=1800
lfo1: shape=sine rate=0.08 retrig=0
reverb: size=0.8 damping=0.6 mix=0.25
mod: lfo1>filter1_cutoff=0.06 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.3

= PWM Pad | pad | Classic pulse-width pad: two pulses sweeping their widths against each other | pwm,analog,vintage,lush | 2.9
osc1: table=Square_PWM pos=0.2 level=0.55
osc2: table=Square_PWM pos=0.4 fine=8 level=0.5
filter1: type=lp24 cutoff=2200 res=0.15 keytrack=0.3
env1: a=400 d=1000 s=0.85 r=1000
lfo1: shape=triangle rate=0.35 retrig=0
lfo2: shape=triangle rate=0.27 phase=0.5 retrig=0
chorus: rate_hz=0.5 depth_ms=3 mix=0.3
reverb: size=0.65 mix=0.2
mod: lfo1>osc1_pos=0.35 lfo2>osc2_pos=0.35 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>fx_chorus_mix=0.4

= Sweep Pad | pad | Pad with a slow filter sweep that opens and closes over bars | sweep,filter,moving,trance | 4.5
osc1: table=Saw pos=0 unison=5 detune=0.2 width=1.2 level=0.55
filter1: type=lp24 cutoff=700 res=0.45
env1: a=300 d=1000 s=0.9 r=1400
lfo1: shape=triangle sync=2/1 retrig=0
reverb: size=0.75 mix=0.2
mod: lfo1>filter1_cutoff=0.25 macro1>filter1_res=0.3 macro2>lfo1_rate=0.2 macro3>fx_reverb_mix=0.3 macro4>filter1_cutoff=0.3

= Airy Pad | pad | Breathy, airy pad: filtered noise and high partials floating over a soft tone | airy,breath,light,ambient | 8.0
osc1: table=Halo pos=0.4 unison=3 detune=0.08 level=0.55
noise: type=pink level=0.12 color=0.5 width=1
filter1: type=hp12 cutoff=300
env1: a=800 d=1000 s=0.9 r=1600
lfo1: shape=smooth_random rate=0.3 retrig=0
reverb: size=0.8 mix=0.3
mod: lfo1>noise_color=0.3 macro1>osc1_pos=0.4 macro2>noise_level=0.2 macro3>fx_reverb_mix=0.3 macro4>filter1_cutoff=0.2

= Analog Brass Pad | pad | Brassy pad: a filter swell on every chord, like a horn section played soft | brass,analog,swell,80s | -0.8
osc1: table=Saw pos=0.1 unison=3 detune=0.1 level=0.6
osc2: table=Brass pos=0.3 level=0.35
filter1: type=lp24 cutoff=700 res=0.15 keytrack=0.4
env1: a=200 d=800 s=0.85 r=700
env2: a=350 d=900 s=0.5
reverb: size=0.6 mix=0.18
mod: env2>filter1_cutoff=0.3 macro1>filter1_cutoff=0.3 macro2>env2_attack_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.3

= Ambient Drone Pad | pad | Endless, drifting bed: long swell, deep walk and a frozen-looking shimmer | ambient,drone,endless,texture | 0.5
osc1: table=Deep_Drift pos=0.2 unison=4 detune=0.1 width=1.5 level=0.55
osc2: table=Aurora pos=0.3 octave=1 level=0.3
filter1: type=lp12 cutoff=1800
env1: a=2000 d=2000 s=1 r=3000
lfo1: shape=smooth_random rate=0.05 retrig=0
shimmer: decay_s=10 amount=0.35 mix=0.3
mod: lfo1>osc1_pos=0.5 lfo1>osc2_pos=-0.4 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_shimmer_mix=0.3 macro4>osc2_level=0.3

= Vowel Pad | pad | Pad that slowly speaks: a formant filter drifting between vowels | vowel,formant,vocal,moving | 7.5
osc1: table=Saw pos=0.2 unison=4 detune=0.14 width=1 level=0.6
filter1: type=formant cutoff=1000 res=0.5 morph=0.2
env1: a=500 d=1000 s=0.9 r=1200
lfo1: shape=triangle rate=0.12 retrig=0
reverb: size=0.7 mix=0.2
mod: lfo1>filter1_morph=0.4 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>filter1_res=0.3

= Tape Pad | pad | Worn tape pad: warm, wow-and-flutter wobble and soft saturation | tape,lofi,warm,nostalgic | 9.1
@ Warm Pad
lfo2: shape=smooth_random rate=1.5 retrig=0
dist: type=soft drive_db=6 tone_hz=6000 mix=0.5
noise: type=pink level=0.03 route=direct
mod: lfo2>fine=0.05 macro4>fx_dist_drive_db=0.3

= Shimmer Pad | pad | Soft pad feeding a shimmer reverb: an octave halo rising over every chord | shimmer,ethereal,ambient,halo | -4.2
osc1: table=Soft_Pad pos=0.4 unison=3 detune=0.1 width=1 level=0.55
osc2: table=Basic_Shapes pos=0.33 octave=1 level=0.2
filter1: type=lp12 cutoff=3000
env1: a=500 d=1000 s=0.9 r=2000
shimmer: decay_s=8 amount=0.55 pitch=octave mix=0.35
mod: macro1>filter1_cutoff=0.3 macro2>fx_shimmer_amount=0.3 macro3>fx_shimmer_mix=0.3 macro4>osc2_level=0.3

= String Machine | pad | Vintage string ensemble: thin saws through a swirling three-phase chorus | strings,ensemble,vintage,70s | 4.6
osc1: table=Saw pos=0.3 level=0.55
osc2: table=Saw pos=0.3 octave=1 level=0.3
filter1: type=hp12 cutoff=250
filter2: type=lp12 cutoff=4000
env1: a=250 d=800 s=0.9 r=800
chorus: rate_hz=0.8 depth_ms=5 delay_ms=8 mix=0.6
dimension: amount=0.7 mix=0.5
reverb: size=0.6 mix=0.18
mod: macro1>filter2_cutoff=0.3 macro2>fx_chorus_rate_hz=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.3
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
