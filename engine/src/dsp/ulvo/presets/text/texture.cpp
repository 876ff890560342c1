// The texture presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Holds six presets as one raw string, which starts at the first "= " and keeps its quotes and
// line breaks as written. A preset opens with a header of fields split by " | ", then gives lines
// of a section name, a colon and space-separated key=value pairs, with a blank line between
// presets. A mod line routes source>target=amount, and Radio Static uses two such lines. Table
// values such as Steel_Plate match a recipe name in recipes.cpp with underscores for spaces, so a
// rename there has to be repeated here. The extern is needed because a namespace-scope const
// otherwise has internal linkage.
extern const std::string_view TEXTURE = R"PRESETS(= Granular Cloud | texture | A cloud of tiny grains: scattered partials flickering through a diffused delay | granular,cloud,ambient,grains | 9.1
osc1: table=Shimmer_Partials pos=0.3 unison=6 detune=0.3 width=1.6 level=0.5
osc2: table=Breathing_Partials pos=0.5 octave=1 level=0.3
env1: a=900 d=1000 s=0.9 r=2500
lfo1: shape=sample_hold rate=14 retrig=0
lfo2: shape=smooth_random rate=0.2 retrig=0
delay: time_ms=90 feedback=0.6 diffusion=0.9 mix=0.3
reverb: size=0.85 mix=0.3
mod: lfo1>osc1_pos=0.25 lfo1>osc2_pan=0.6 lfo2>osc2_pos=0.4 macro1>osc1_pos=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>fx_delay_diffusion=-0.4

= Metallic Drone | texture | Ringing metal drone: steel-plate partials through a tuned resonator | metallic,drone,industrial,ringing | 5.1
osc1: table=Steel_Plate pos=0.4 unison=2 detune=0.1 level=0.55
osc2: table=Anvil pos=0.2 octave=-1 level=0.35
filter1: type=comb cutoff=130 res=0.6 morph=0.3 mix=0.4
env1: a=800 d=1000 s=1 r=2500
lfo1: shape=smooth_random rate=0.1 retrig=0
resonator: chord=fifths decay=0.8 damping=0.4 mix=0.3
reverb: size=0.8 mix=0.2
mod: lfo1>osc1_pos=0.4 macro1>filter1_cutoff=0.2 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>fx_resonator_mix=0.3

= Ocean | texture | Surf on a shore: filtered noise waves rolling in and out | ocean,waves,noise,nature | -1.0
osc1: level=0
noise: type=pink level=0.9 width=1
filter1: type=lp24 cutoff=1500 res=0.1
lfo1: shape=sine rate=0.12 retrig=0
lfo2: shape=smooth_random rate=0.3 retrig=0
env1: a=1500 d=500 s=1 r=3000
reverb: size=0.7 mix=0.25
mod: lfo1>filter1_cutoff=0.25 lfo1>level_db=0.1 lfo2>noise_pan=0.4 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>noise_color=-0.4

= Bowed Glass | texture | Bowed glass: a sine-pure rim tone swelling in with a faint scrape | glass,bowed,pure,eerie | 5.5
osc1: table=FM_Glass pos=0.1 level=0.6
osc2: table=Singing_Bowl pos=0.3 level=0.3
noise: type=white level=0.03 color=0.5
filter1: type=bp cutoff=2500 res=0.3 keytrack=1 mix=0.4
env1: a=1200 d=800 s=1 r=2000
lfo1: shape=sine rate=0.3 retrig=0
shimmer: decay_s=7 amount=0.25 mix=0.25
mod: lfo1>osc1_pos=0.1 macro1>osc1_pos=0.3 macro2>noise_level=0.1 macro3>fx_shimmer_mix=0.3 macro4>osc2_level=0.3

= Radio Static | texture | Untuned radio: hiss, crackle and a voice-like tone drifting through | radio,static,noise,lofi | 15.1
osc1: table=Formant_Sweep pos=0.3 level=0.3
noise: type=digital level=0.5
filter1: type=bp cutoff=1600 res=0.3
lfo1: shape=smooth_random rate=0.6 retrig=0
lfo2: shape=sample_hold rate=12 retrig=0
env1: a=300 d=500 s=1 r=800
dist: type=downsample drive_db=10 mix=0.5
shifter: hz=40 mix=0.3
mod: lfo1>osc1_pos=0.5 lfo1>fx_shifter_hz=0.05 lfo2>noise_level=0.2 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro4>fx_dist_mix=0.3
reverb: size=0.5 mix=0
mod: macro3>fx_reverb_mix=0.3

= Deep Space | texture | Vast, dark space: a sub-heavy drift under a frozen-looking shimmer | space,dark,vast,cinematic | 5.1
osc1: table=Deep_Drift pos=0.4 octave=-1 unison=4 detune=0.12 width=1.5 level=0.55
osc2: table=Halo pos=0.5 octave=1 level=0.2
filter1: type=lp24 cutoff=900 res=0.2
env1: a=2500 d=1000 s=1 r=4000
lfo1: shape=smooth_random rate=0.04 retrig=0
shimmer: decay_s=14 amount=0.35 pitch=fifth mix=0.35
set: mono_below=100
mod: lfo1>osc1_pos=0.4 lfo1>filter1_cutoff=0.06 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_shimmer_mix=0.3 macro4>osc2_level=0.3
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
