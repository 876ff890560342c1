// The dubstep presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Provides the dubstep presets, mainly basses and subs with a few harsh leads, as one constant
// text. Every entry is complete in itself, so none depends on another's position or name. The
// characteristic motion comes from the mod lines, where a tempo-synced LFO or a falling env2 is
// routed to table position, filter or pitch, and the macros then adjust the same settings by hand.
// Most entries play in mono mode and set mono_below, which goes with their strong low end.
extern const std::string_view DUBSTEP = R"PRESETS(= Yoy Bass | dubstep | Talking bass that says yoy: the vowel table swept each half bar, with a sub under it | dubstep,bass,yoy,talking,vowel | -1.4
osc1: table=Yoy pos=0 phase_rand=0 level=0.7
sub: shape=sine level=0.4
filter1: type=lp24 cutoff=3000 res=0.3 drive=0.4
env1: a=1 d=500 s=0.9 r=120
lfo1: sync=1/2 shape=triangle
dist: type=tube drive_db=10 mix=0.5 pre_hz=150
comp: mode=multiband amount=0.5
set: mode=mono mono_below=140
mod: lfo1>osc1_pos=1 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.25 macro3>fx_reverb_mix=0.2 macro4>fx_dist_drive_db=0.4

= Rate Wobble | dubstep | Dark, wobbly bass: a low-pass swung by a tempo LFO, its rate on macro2 | dubstep,bass,wobble,lfo,filter | -0.3
osc1: table=Saw pos=0 unison=3 detune=0.12 phase_rand=0 level=0.65
osc2: table=Square_PWM pos=0.2 octave=-1 level=0.4
sub: shape=sine level=0.35
filter1: type=lp24 cutoff=250 res=0.5 drive=0.4
env1: a=1 d=500 s=0.9 r=120
lfo1: sync=1/8 shape=sine
dist: type=soft drive_db=10 mix=0.5
set: mode=mono mono_below=140
mod: lfo1>filter1_cutoff=0.4 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.2 macro4>filter1_res=0.3

= Growl Machine | dubstep | Mechanical growl: FM growl table chewed by a stepped LFO and a fold | dubstep,bass,growl,fm,machine | -5.2
osc1: table=FM_Growl pos=0.3 phase_rand=0 level=0.65
osc2: table=Growl_A pos=0.2 phase_rand=0 level=0.4
sub: shape=sine level=0.35
filter1: type=lp24 cutoff=2500 res=0.3 drive=0.5
env1: a=1 d=500 s=0.9 r=120
lfo1: steps=0,1,0.3,0.8,-0.2,0.6 sync=1/2 smooth=0.6
dist: type=fold drive_db=10 mix=0.45 pre_hz=150
comp: mode=multiband amount=0.6
set: mode=mono mono_below=140
mod: lfo1>osc1_pos=0.5 lfo1>osc2_pos=0.5 lfo1>filter1_cutoff=0.1 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.25 macro3>fx_reverb_mix=0.2 macro4>fx_dist_drive_db=0.4

= Snarl | dubstep | Snarling, nasty mid bass: a fast formant sweep on every note | dubstep,bass,snarl,formant,aggressive | 5.7
osc1: table=Growl_C pos=0 phase_rand=0 level=0.65
sub: shape=sine level=0.35
filter1: type=formant cutoff=1000 res=0.55 morph=0.2 mix=0.7
env1: a=1 d=500 s=0.9 r=100
env2: a=0 d=380 s=0.1 dc=0.3
dist: type=asym drive_db=14 mix=0.5 pre_hz=200
set: mode=mono mono_below=140
mod: env2>osc1_pos=0.8 env2>filter1_morph=0.4 macro1>filter1_cutoff=0.2 macro2>env2_decay_ms=0.3 macro3>fx_reverb_mix=0.2 macro4>fx_dist_drive_db=0.4

= Metal Screech | dubstep | Screaming metallic top: a ring-modulated folded saw through a comb | dubstep,lead,screech,metal,harsh | 6.7
osc1: table=Saw_Fold pos=0.6 phase_rand=0 level=0.6 warp=ring warp_amt=0.5
osc2: table=Metal_Clusters pos=0.5 semi=7 level=0.3
filter1: type=comb cutoff=700 res=0.6 keytrack=1 mix=0.5
filter2: type=hp12 cutoff=250
env1: a=1 d=400 s=0.9 r=100
lfo1: sync=1/16 shape=saw_down
dist: type=hard drive_db=8 mix=0.4
set: mode=mono
mod: lfo1>osc1_warp_amt=0.3 macro1>filter1_res=0.25 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.2 macro4>osc1_warp_amt=0.4

= Sub Dive | dubstep | Pure sub that dives an octave over a second: the drop's low-end slide | dubstep,sub,dive,pitch,drop | -1.3
osc1: table=Basic_Shapes pos=0 phase_rand=0 level=0.85
env1: a=2 d=2000 s=0.8 r=200
env2: a=0 d=1200 s=0 dc=-0.2
set: mode=mono mono_below=150
mod: env2>pitch=0.25 macro1>osc1_pos=0.25 macro2>env2_decay_ms=0.3 macro3>fx_reverb_mix=0.2 macro4>pitch=-0.25

= Neuro Comb | dubstep | Hollow neuro bass: a saw through a comb whose pitch is swept by a tempo LFO | dubstep,bass,neuro,comb,hollow | 5.1
osc1: table=Reese_Spectrum pos=0.3 phase_rand=0 level=0.65
sub: shape=sine level=0.35
filter1: type=comb cutoff=200 res=0.65 morph=0.2 keytrack=1
filter2: type=lp24 cutoff=5000
env1: a=1 d=500 s=0.9 r=100
lfo1: sync=1/4 shape=triangle
comp: mode=multiband amount=0.5
set: mode=mono mono_below=140
mod: lfo1>filter1_cutoff=0.2 macro1>filter2_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.2 macro4>filter1_res=0.25

= Vowel Bass | dubstep | Bass that speaks its vowels: formant filter walking a-e-i-o-u on a stepped LFO | dubstep,bass,vowel,formant,talking | 5.6
osc1: table=Saw pos=0 phase_rand=0 unison=2 detune=0.08 level=0.65
sub: shape=sine level=0.35
filter1: type=formant cutoff=900 res=0.6 morph=0
env1: a=1 d=500 s=0.9 r=120
lfo1: steps=0,0.5,1,0.25,0.75 sync=1/2 smooth=0.4
dist: type=tube drive_db=9 mix=0.4 pre_hz=150
set: mode=mono mono_below=140
mod: lfo1>filter1_morph=0.9 macro1>filter1_cutoff=0.2 macro2>lfo1_rate=0.25 macro3>fx_reverb_mix=0.2 macro4>filter1_res=0.3

= Riddim Stab | dubstep | Short, square, repetitive riddim hit: a gated square bass with a pitch blip | dubstep,bass,riddim,stab,square | 3.5
osc1: table=Crushed_Square pos=0.2 phase_rand=0 level=0.65
sub: shape=square level=0.25
filter1: type=lp24 cutoff=1800 res=0.3
env1: a=0 d=300 s=0 r=60 dc=0.5
env2: a=0 d=40 s=0
dist: type=bitcrush drive_db=6 mix=0.35
set: mode=mono mono_below=140
mod: env2>pitch=0.06 macro1>filter1_cutoff=0.3 macro2>osc1_pos=0.5 macro3>fx_reverb_mix=0.2 macro4>env1_decay_ms=0.3

= Laser Bass | dubstep | Zapping bass: a fast pitch sweep from high down to the note on every hit | dubstep,bass,laser,zap,pitch | -2.2
osc1: table=Square_Sync_Sweep pos=0.4 phase_rand=0 level=0.65
sub: shape=sine level=0.35
filter1: type=lp24 cutoff=4000 res=0.2
env1: a=0 d=450 s=0.7 r=100
env2: a=0 d=110 s=0 dc=0.6
dist: type=soft drive_db=8 mix=0.4
set: mode=mono mono_below=140
mod: env2>pitch=0.4 env2>osc1_pos=0.4 macro1>filter1_cutoff=0.3 macro2>env2_decay_ms=0.3 macro3>fx_reverb_mix=0.2 macro4>fx_dist_drive_db=0.4

= Wub Sub | dubstep | Deep, round wub: a sine-and-triangle sub whose filter pulses with the beat | dubstep,sub,wub,wobble,deep | -0.5
osc1: table=Basic_Shapes pos=0.2 phase_rand=0 level=0.85
filter1: type=lp24 cutoff=180 res=0.35
env1: a=2 d=500 s=0.9 r=120
lfo1: sync=1/4 shape=sine
set: mode=mono mono_below=150
mod: lfo1>filter1_cutoff=0.2 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.2 macro4>osc1_pos=0.2

= Shred Lead | dubstep | Harsh shredding lead: the heavily folded formant table, wide and driven | dubstep,lead,shred,harsh,growl | 3.2
osc1: table=Shred pos=0.4 phase_rand=0 unison=3 detune=0.1 width=1.2 level=0.6
filter1: type=hp12 cutoff=200
env1: a=1 d=400 s=0.9 r=120
env2: a=0 d=600 s=0.3
lfo1: sync=1/8 shape=saw_down
dist: type=hard drive_db=6 mix=0.4
set: mode=legato glide_ms=30
mod: env2>osc1_pos=0.4 lfo1>osc1_pos=0.15 macro1>filter1_cutoff=0.2 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.2 macro4>fx_dist_drive_db=0.4

= Tear Out | dubstep | Ripping tear-out bass: twin tearing formants, ring warp and heavy multiband squash | dubstep,bass,tearout,rip,heavy | -2.8
osc1: table=Growl_F pos=0.2 phase_rand=0 level=0.65 warp=ring warp_amt=0.2 warp_src=sub
sub: shape=sine level=0.35
filter1: type=lp24 cutoff=3500 res=0.3 drive=0.6
env1: a=1 d=500 s=0.9 r=100
lfo1: sync=1/16 shape=square
lfo2: sync=1/1 shape=saw_up
dist: type=fuzz drive_db=12 mix=0.5 pre_hz=180
comp: mode=multiband amount=0.7
set: mode=mono mono_below=140
mod: lfo2>osc1_pos=0.7 lfo1>osc1_warp_amt=0.25 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.2 macro4>fx_dist_drive_db=0.4

= Chest Sub | dubstep | Sub you feel in the chest: a sine clipped just enough to hold on small speakers | dubstep,sub,clean,deep,808 | -3.3
osc1: table=Warm_Clip pos=0.35 phase_rand=0 level=0.85
env1: a=3 d=800 s=0.9 r=150
set: mode=mono glide_ms=15 mono_below=150
mod: macro1>osc1_pos=0.4 macro2>glide_ms=0.1 macro3>fx_reverb_mix=0.2 macro4>pitch=-0.25

= Alarm Lead | dubstep | Siren lead: a square that swings a fifth up and down like an alarm | dubstep,lead,alarm,siren,square | 0.1
osc1: table=Square_PWM pos=0.1 phase_rand=0 level=0.6
osc2: table=Square_PWM pos=0.3 octave=1 level=0.25
filter1: type=lp24 cutoff=5000 res=0.2
env1: a=2 d=400 s=0.9 r=150
lfo1: sync=1/4 shape=triangle
dist: type=soft drive_db=8 mix=0.3
reverb: size=0.5 mix=0.12
mod: lfo1>pitch=0.07 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.4
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
