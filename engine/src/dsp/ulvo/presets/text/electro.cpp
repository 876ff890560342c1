// The electro presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Holds a run of synth presets as one plain-text block in a constant string view, so nothing is
// computed here. A preset opens with an "=" header of five fields split by "|": name, category,
// description, comma-separated tags and a signed number. Below it, section lines such as osc1,
// filter1 or env1 give space-separated key=value settings, and a mod line ties those sections
// together by routing envelopes, LFOs, velocity and macros to named parameters. A blank line ends
// each preset. The view points at a string literal, which lives for the whole program, so a reader
// never has to free or copy it.
extern const std::string_view ELECTRO = R"PRESETS(= Big Room Lead | electro | Festival lead: bright saw stack with a square octave, squashed and wide | electro,lead,bigroom,festival,saw | 2.7
osc1: table=Saw pos=0 unison=7 detune=0.3 width=1.5 level=0.55
osc2: table=Square_PWM pos=0.1 octave=-1 unison=3 detune=0.15 level=0.4
filter1: type=lp24 cutoff=6000 res=0.1
env1: a=2 d=500 s=0.9 r=250
comp: mode=multiband amount=0.5
reverb: size=0.6 mix=0.15
set: voices=8
mod: macro1>filter1_cutoff=0.3 macro2>osc1_detune=0.3 macro3>fx_reverb_mix=0.3 macro4>fx_comp_amount=0.4

= Pump Chords | electro | Saw chords ducking hard to the kick on every beat | electro,chords,pump,sidechain,saw | 2.0
osc1: table=Saw pos=0.1 unison=5 detune=0.22 width=1.2 level=0.55
osc2: table=Saw pos=0.2 octave=-1 level=0.3
filter1: type=lp24 cutoff=3500 res=0.15
env1: a=5 d=600 s=0.9 r=300
pump: rate=1/4 shape=sidechain depth=0.85 smooth=0.15
reverb: size=0.5 mix=0.12
mod: macro1>filter1_cutoff=0.3 macro2>fx_pump_depth=0.15 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.4

= Sync Ripper | electro | Tearing sync lead: a hard-synced saw whose sync ratio is swept by an envelope | electro,lead,sync,rip,aggressive | 1.2
osc1: table=Deep_Sync pos=0.1 phase_rand=0 level=0.6
osc2: table=Saw pos=0 octave=-1 level=0.3
filter1: type=lp12 cutoff=8000
env1: a=1 d=400 s=0.85 r=150
env2: a=0 d=350 s=0.2 dc=0.4
dist: type=hard drive_db=8 mix=0.4
set: mode=legato glide_ms=25
mod: env2>osc1_pos=0.6 macro1>filter1_cutoff=0.3 macro2>osc1_pos=0.4 macro3>fx_delay_mix=0.3 macro4>fx_dist_drive_db=0.4
delay: sync=1/8d mix=0

= PWM Lead | electro | Classic pulse-width lead: a square whose width sweeps under a slow LFO | electro,lead,pwm,square,classic | 2.9
osc1: table=Square_PWM pos=0.3 level=0.6 unison=2 detune=0.08
filter1: type=lp24 cutoff=4000 res=0.2 keytrack=0.5
env1: a=3 d=400 s=0.85 r=200
lfo1: rate=0.8 shape=triangle
set: mode=legato glide_ms=30
mod: lfo1>osc1_pos=0.3 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.25 macro3>fx_delay_mix=0.3 macro4>glide_ms=0.1
delay: sync=1/8d feedback=0.3 mix=0.12

= Dirty Mid Bass | electro | Gritty mid-range bass: folded saw through a biting band and a distortion | electro,bass,mid,dirty,distorted | -0.8
osc1: table=Saw_Fold pos=0.3 phase_rand=0 level=0.7
sub: shape=sine level=0.35
filter1: type=lp24 cutoff=1800 res=0.3 drive=0.5
env1: a=1 d=400 s=0.8 r=100
env2: a=0 d=200 s=0.2
dist: type=diode drive_db=12 mix=0.6 pre_hz=120
set: mode=mono mono_below=140
mod: env2>filter1_cutoff=0.25 env2>osc1_pos=0.3 macro1>filter1_cutoff=0.3 macro2>osc1_pos=0.5 macro3>fx_reverb_mix=0.2 macro4>fx_dist_drive_db=0.4

= Electro Saw Bass | electro | Buzzy saw bass with a snappy filter and a short drive | electro,bass,saw,buzz,snappy | -0.1
osc1: table=Double_Saw pos=0.1 phase_rand=0 level=0.7
osc2: table=Saw pos=0 octave=-1 phase_rand=0 level=0.35
filter1: type=lp24 cutoff=900 res=0.35
env1: a=1 d=350 s=0.7 r=90
env2: a=0 d=140 s=0.1
dist: type=soft drive_db=9 mix=0.5
set: mode=mono mono_below=140
mod: env2>filter1_cutoff=0.35 macro1>filter1_cutoff=0.3 macro2>osc1_pos=0.5 macro3>fx_reverb_mix=0.2 macro4>env2_decay_ms=0.3

= Kick Drop Tone | electro | Tuned kick-and-bass tone for drops: a punchy pitch dive into a long sine tail | electro,kick,bass,drop,tone | -1.3
osc1: table=Hard_Sub pos=0.1 phase_rand=0 level=0.85
env1: a=0 d=1200 s=0.2 r=150 dc=0.4
env2: a=0 d=60 s=0 dc=0.8
dist: type=tube drive_db=6 mix=0.4
set: mode=mono mono_below=150
mod: env2>pitch=0.35 macro1>osc1_pos=0.4 macro2>env2_decay_ms=0.3 macro3>fx_reverb_mix=0.2 macro4>fx_dist_drive_db=0.4

= White Sweep | electro | Held white noise sweeping up through a resonant filter: the transition whoosh | electro,noise,sweep,riser,fx | 9.0
noise: type=white level=0.7
filter1: type=bp cutoff=300 res=0.5
env1: a=200 d=500 s=1 r=800
env2: a=3500 d=100 s=1 ac=-0.3
reverb: size=0.6 mix=0.2
mod: env2>filter1_cutoff=0.55 macro1>filter1_res=0.3 macro2>env2_attack_ms=-0.3 macro3>fx_reverb_mix=0.3 macro4>noise_color=0.5

= Dutch Lead | electro | Squealing, detuned pitch-bent square lead with a touch of glide | electro,lead,dutch,squeal,square | -6.3
osc1: table=Square_PWM pos=0.45 unison=3 detune=0.12 level=0.55
osc2: table=Square_Sync_Sweep pos=0.3 level=0.3
filter1: type=peak cutoff=2500 res=0.5 morph=0.6
env1: a=1 d=300 s=0.85 r=120
env2: a=0 d=80 s=0
set: mode=legato glide_ms=40
mod: env2>pitch=0.04 macro1>filter1_cutoff=0.2 macro2>osc2_pos=0.4 macro3>fx_reverb_mix=0.3 macro4>glide_ms=0.1
reverb: size=0.4 mix=0.08

= Complextro Bass | electro | Shape-shifting bass: sixteenth steps jump the table position and filter | electro,bass,complextro,steps,glitch | 0.0
osc1: table=Growl_E pos=0.2 phase_rand=0 level=0.7
sub: shape=sine level=0.3
filter1: type=lp24 cutoff=1500 res=0.35 drive=0.4
env1: a=1 d=400 s=0.85 r=100
lfo1: steps=0,0.8,-0.4,0.6,-0.9,0.3,1,-0.2 sync=1/2
lfo2: steps=1,-0.5,0.2,-1 sync=1/4
dist: type=fold drive_db=8 mix=0.35
set: mode=mono mono_below=140
mod: lfo1>osc1_pos=0.4 lfo2>filter1_cutoff=0.15 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.2 macro3>fx_reverb_mix=0.2 macro4>fx_dist_drive_db=0.4

= Festival Pluck | electro | Bright supersaw pluck with a ping-pong echo | electro,pluck,festival,supersaw,delay | 6.3
osc1: table=Saw pos=0 unison=7 detune=0.25 width=1.4 phase_rand=0 level=0.55
filter1: type=lp24 cutoff=1200 res=0.2
env1: a=0 d=450 s=0 r=250 dc=0.7
env2: a=0 d=220 s=0
delay: sync=1/8d feedback=0.35 ping_pong=1 mix=0.2
reverb: size=0.5 mix=0.12
mod: env2>filter1_cutoff=0.35 macro1>filter1_cutoff=0.3 macro2>env2_decay_ms=0.3 macro3>fx_delay_mix=0.3 macro4>osc1_detune=0.3

= Square Stack Lead | electro | Square waves stacked in octaves and a fifth: hollow and loud | electro,lead,square,stack,hollow | -1.5
osc1: table=Saw_to_Square pos=1 level=0.5
osc2: table=Saw_to_Square pos=1 octave=1 level=0.3
osc3: table=Saw_to_Square pos=0.8 semi=7 level=0.25
filter1: type=lp24 cutoff=5000 res=0.1
env1: a=2 d=400 s=0.9 r=200
reverb: size=0.5 mix=0.12
mod: macro1>filter1_cutoff=0.3 macro2>osc1_pos=-0.5 macro3>fx_reverb_mix=0.3 macro4>osc3_level=0.4

= Screech Lead | electro | Piercing screech: a resonant comb ringing over a synced saw | electro,lead,screech,comb,harsh | 3.2
osc1: table=Saw_Sync_Sweep pos=0.5 phase_rand=0 level=0.6
filter1: type=comb cutoff=520 res=0.7 morph=0.3 keytrack=1 mix=0.6
filter2: type=hp12 cutoff=300
env1: a=2 d=300 s=0.9 r=150
lfo1: rate=6 fade_ms=200
set: mode=legato glide_ms=30
mod: lfo1>osc1_pos=0.08 macro1>filter1_res=0.25 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>filter1_mix=0.4
reverb: size=0.4 mix=0.08

= Drop Stab | electro | Hard, short chord stab to hit the drop: saw stack, drive and a snap | electro,stab,drop,short,chords | 3.9
osc1: table=Saw pos=0 unison=5 detune=0.25 width=1.3 phase_rand=0 level=0.55
osc2: table=Square_PWM pos=0.2 octave=-1 phase_rand=0 level=0.3
filter1: type=lp24 cutoff=2500 res=0.2
env1: a=0 d=250 s=0 r=150 dc=0.7
env2: a=0 d=100 s=0
dist: type=soft drive_db=10 mix=0.5
reverb: size=0.45 mix=0.15
mod: env2>filter1_cutoff=0.3 macro1>filter1_cutoff=0.3 macro2>fx_dist_drive_db=0.3 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= Snare Build Tone | electro | Snare-like noise and body for build-ups: roll it on a sixteenth grid and it tightens | electro,snare,build,noise,roll | 3.2
osc1: table=Basic_Shapes pos=0.33 phase_rand=0 semi=-5 level=0.45
noise: type=white level=0.7
filter1: type=hp12 cutoff=250
env1: a=0 d=220 s=0 r=100 dc=0.7
env2: a=0 d=35 s=0
reverb: size=0.5 mix=0.15
set: velocity_amp=0.8
mod: env2>pitch=0.1 velocity>env1_decay_ms=0.15 macro1>noise_color=0.4 macro2>env1_decay_ms=-0.2 macro3>fx_reverb_mix=0.3 macro4>filter1_cutoff=0.3
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
