// The dnb presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Supplies the dnb part of the factory text: mostly single-voice basses, with a few pads and a
// lead. The basses commonly pair a moving mid layer with a plain sine sub, and mono_below keeps
// their low end centred while drive, unison or chorus work above it. Movement comes from detuned
// oscillators beating, from lfo1 stepping through a table, or from short envelopes. Several reeses
// are built by copying, so their order and shared settings matter more here than elsewhere.
extern const std::string_view DNB = R"PRESETS(= Classic Reese | dnb | Two detuned saws beating against each other under a low-pass: the rolling reese | dnb,bass,reese,detuned,rolling | 0.1
osc1: table=Saw pos=0.1 phase_rand=0 level=0.6
osc2: table=Saw pos=0.1 fine=14 phase_rand=0 level=0.6
sub: shape=sine level=0.35
filter1: type=lp24 cutoff=900 res=0.2 drive=0.3
env1: a=3 d=500 s=0.9 r=150
set: mode=mono mono_below=140
mod: macro1>filter1_cutoff=0.3 macro2>osc2_fine=0.2 macro3>fx_reverb_mix=0.2 macro4>filter1_drive=0.5

= Stereo Reese | dnb | The reese spread wide: each saw a stack hard left and right, mono in the low end | dnb,bass,reese,wide,stereo | 2.6
@ Classic Reese
osc1: unison=2 detune=0.1 width=2 pan=-0.4
osc2: unison=2 detune=0.1 width=2 pan=0.4
chorus: rate_hz=0.3 mix=0.25
set: mono_below=160

= Dark Reese | dnb | Low, murky reese: the beating buried under a dark filter and a growling drive | dnb,bass,reese,dark,neuro | -1.3
@ Classic Reese
filter1: cutoff=450 res=0.3 drive=0.5
dist: type=tube drive_db=12 mix=0.45 pre_hz=150
lfo1: rate=0.3 shape=triangle
mod: lfo1>filter1_cutoff=0.06

= Neuro Stepper | dnb | Neurofunk stepper: a growl table jumped around by sixteenth steps through a resonant band | dnb,bass,neuro,steps,funk | 6.0
osc1: table=Growl_B pos=0.2 phase_rand=0 level=0.65
osc2: table=Reese_Spectrum pos=0.5 phase_rand=0 level=0.35
sub: shape=sine level=0.35
filter1: type=bp cutoff=900 res=0.45 drive=0.3
filter2: type=lp24 cutoff=6000
env1: a=1 d=400 s=0.9 r=90
lfo1: steps=0.2,-0.6,1,-0.1,0.7,-1,0.4,0 sync=1/1
dist: type=diode drive_db=10 mix=0.45 pre_hz=150
comp: mode=multiband amount=0.6
set: mode=mono mono_below=140 routing=parallel filter_balance=0.4
mod: lfo1>osc1_pos=0.5 lfo1>filter1_cutoff=0.2 macro1>filter2_cutoff=0.3 macro2>lfo1_rate=0.25 macro3>fx_reverb_mix=0.2 macro4>fx_dist_drive_db=0.4

= Foghorn | dnb | Huge honking foghorn bass: a square pair with a slow, saturated filter swell | dnb,bass,foghorn,honk,saturated | 1.4
osc1: table=Square_PWM pos=0.15 phase_rand=0 level=0.6
osc2: table=Asym_Fold pos=0.5 fine=-8 phase_rand=0 level=0.45
sub: shape=sine level=0.35
filter1: type=ladder cutoff=350 res=0.35 drive=0.6
env1: a=5 d=800 s=0.9 r=200
env2: a=250 d=900 s=0.4
dist: type=tube drive_db=10 mix=0.5
set: mode=mono mono_below=140
mod: env2>filter1_cutoff=0.3 macro1>filter1_cutoff=0.3 macro2>osc2_pos=0.4 macro3>fx_reverb_mix=0.2 macro4>fx_dist_drive_db=0.4

= Jungle Hoover | dnb | The old rave hoover: a pitch-scooped detuned pulse stack with a wide chorus | dnb,hoover,rave,jungle,lead | 11.2
osc1: table=Pulse_Saw pos=0.4 unison=5 detune=0.35 width=1.4 level=0.55
osc2: table=Saw pos=0 octave=-1 unison=3 detune=0.3 level=0.35
filter1: type=lp24 cutoff=3500 res=0.15
env1: a=10 d=700 s=0.85 r=400
env2: a=0 d=250 s=0 dc=0.5
chorus: rate_hz=0.9 depth_ms=5 mix=0.45
set: mode=legato glide_ms=60
mod: env2>pitch=-0.04 macro1>filter1_cutoff=0.3 macro2>osc1_detune=0.3 macro3>fx_reverb_mix=0.3 macro4>osc1_pos=0.4
reverb: size=0.5 mix=0.1

= Rolling Sub | dnb | Clean rolling sub with a quick glide between notes for fast basslines | dnb,sub,rolling,glide,clean | -1.6
osc1: table=Sine_to_Saw pos=0.05 phase_rand=0 level=0.85
filter1: type=lp24 cutoff=500
env1: a=2 d=400 s=0.9 r=80
set: mode=legato glide_ms=35 glide_legato=1 mono_below=150
mod: macro1>osc1_pos=0.3 macro2>glide_ms=0.1 macro3>fx_reverb_mix=0.2 macro4>filter1_cutoff=0.3

= Liquid Pad | dnb | Liquid drum-and-bass pad: soft, glassy, slowly evolving chords with a long hall | dnb,pad,liquid,soft,chords | 6.9
osc1: table=Glass_Drift pos=0.3 unison=4 detune=0.12 width=1.3 level=0.55
osc2: table=Soft_Pad pos=0.5 level=0.4
filter1: type=lp12 cutoff=3500 res=0.1
env1: a=600 d=1500 s=0.9 r=1800
lfo1: rate=0.1 shape=triangle
chorus: mix=0.3
reverb: size=0.75 mix=0.25
mod: lfo1>osc1_pos=0.3 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.2 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.4

= Night Atmosphere | dnb | Dark night-time atmosphere: breathy noise band and a distant drone in a long echo | dnb,atmosphere,dark,noise,ambient | 8.0
osc1: table=Low_Band pos=0.4 unison=3 detune=0.15 level=0.5
osc2: table=Drift_C pos=0.4 octave=-1 level=0.45
filter1: type=lp24 cutoff=1800 res=0.2
env1: a=1500 d=1500 s=0.9 r=3000
delay: sync=1/4d feedback=0.55 high_cut=2500 diffusion=0.6 mix=0.3
reverb: size=0.85 mix=0.3
set: chaos_rate=0.15
mod: chaos>osc1_pos=0.3 chaos>filter1_cutoff=0.08 macro1>filter1_cutoff=0.3 macro2>osc1_detune=0.3 macro3>fx_reverb_mix=0.3 macro4>fx_delay_feedback=0.3

= Tech Step Bass | dnb | Cold, tight techstep bass: a hard synced saw clipped short | dnb,bass,techstep,hard,sync | 2.4
osc1: table=Half_Sync pos=0.5 phase_rand=0 level=0.65
sub: shape=sine level=0.35
filter1: type=lp24 cutoff=2200 res=0.25 drive=0.4
env1: a=0 d=300 s=0.6 r=60
env2: a=0 d=150 s=0.1
dist: type=hard drive_db=8 mix=0.4 pre_hz=150
set: mode=mono mono_below=140
mod: env2>osc1_pos=0.3 env2>filter1_cutoff=0.2 macro1>filter1_cutoff=0.3 macro2>osc1_pos=0.4 macro3>fx_reverb_mix=0.2 macro4>fx_dist_drive_db=0.4

= Wide Stab Reese | dnb | Short, wide reese stab for chopped bass hits | dnb,reese,stab,wide,short | 5.6
@ Stereo Reese
env1: a=0 d=280 s=0 r=120 dc=0.6
env2: a=0 d=120 s=0
mod: env2>filter1_cutoff=0.3

= Amen Pad | dnb | Old-school jungle pad: a warm string-machine chord with a slow phaser | dnb,pad,jungle,strings,phaser | 7.0
osc1: table=Strings pos=0.4 unison=4 detune=0.15 width=1.2 level=0.55
osc2: table=Saw pos=0.5 octave=1 level=0.2
filter1: type=lp12 cutoff=3000
env1: a=500 d=1000 s=0.9 r=1500
phaser: rate_hz=0.15 depth=0.7 feedback=0.5 mix=0.4
reverb: size=0.7 mix=0.22
mod: macro1>filter1_cutoff=0.3 macro2>fx_phaser_rate_hz=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.4

= Growl Roller | dnb | Rolling growl bass: a vowel growl pulsed on eighths with a steady sub | dnb,bass,growl,rolling,vowel | -1.0
osc1: table=Growl_H pos=0.2 phase_rand=0 level=0.65
sub: shape=sine level=0.4
filter1: type=lp24 cutoff=2500 res=0.3 drive=0.4
env1: a=1 d=500 s=0.9 r=100
lfo1: sync=1/8 shape=saw_up
dist: type=soft drive_db=10 mix=0.45
set: mode=mono mono_below=140
mod: lfo1>osc1_pos=0.6 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.2 macro4>fx_dist_drive_db=0.4

= Sub Stab | dnb | A short punch of sub with a click on top, for chopped sub patterns | dnb,sub,stab,short,punch | 1.0
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.85
noise: type=white level=0.2 color=0.5
env1: a=0 d=350 s=0 r=60 dc=0.5
env2: a=0 d=8 s=0
env3: a=0 d=40 s=0
set: mode=mono mono_below=150
mod: env2>noise_level=0.3 env3>pitch=0.1 macro1>osc1_pos=0.3 macro2>env1_decay_ms=0.3 macro3>fx_reverb_mix=0.2 macro4>noise_level=0.3

= Minimal Blip Bass | dnb | Dry, clicky blip bass for minimal rollers: short sine-square with a fast filter pop | dnb,bass,minimal,blip,short | 9.1
osc1: table=Square_Tri pos=0.6 phase_rand=0 level=0.7
filter1: type=lp24 cutoff=600 res=0.35
env1: a=0 d=200 s=0.2 r=50 dc=0.7
env2: a=0 d=50 s=0
set: mode=mono mono_below=140
mod: env2>filter1_cutoff=0.35 macro1>filter1_cutoff=0.3 macro2>env1_decay_ms=0.3 macro3>fx_delay_mix=0.3 macro4>filter1_res=0.3
delay: sync=1/16 feedback=0.2 mix=0
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
