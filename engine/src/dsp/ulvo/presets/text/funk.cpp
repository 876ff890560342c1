// The funk presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Supplies basses, leads, keys, brass and percussion as text records, with the sound of each
// described by settings rather than code. Most records are complete: oscillators or noise feed
// filters and effects, envelopes and LFOs move them through the mod line, and four macros offer
// the player controls. A few instead begin with an "@" line naming another preset and list just
// what differs from it. Those variants depend on the exact name in the base's header, and each
// base stands earlier in the text than its variant.
extern const std::string_view FUNK = R"PRESETS(= Squelch Bass | funk | Rubbery mono bass: a resonant low-pass snaps open on every note and slides between them | funk,bass,squelch,mono,resonant | -0.3
osc1: table=Acid_Blend pos=0.3 phase_rand=0 level=0.8
sub: shape=sine level=0.35
filter1: type=lp24 cutoff=350 res=0.6 drive=0.35 keytrack=0.3
env1: a=1 d=500 s=0.7 r=120
env2: a=0 d=260 s=0.1 dc=0.6
set: mode=legato glide_ms=45 glide_legato=1 mono_below=130
mod: env2>filter1_cutoff=0.45 velocity>filter1_cutoff=0.1 macro1>filter1_cutoff=0.3 macro2>filter1_res=0.3 macro3>fx_delay_mix=0.3 macro4>env2_decay_ms=0.3

= Slap Squelch | funk | Squelch bass with a slapped front: shorter, harder snap and an auto-wah quack | funk,bass,slap,squelch,wah | 1.1
@ Squelch Bass
env1: a=0 d=350 s=0.5 r=90
env2: a=0 d=120 s=0.05 dc=0.8
wah: low_hz=300 range=2.5 sensitivity=0.6 res=0.6 type=lp mix=0.7
mod: macro4>fx_wah_range=0.4

= Worm Lead | funk | Squirming mono synth lead: triangle-to-saw with a slow filter wiggle and a long glide | funk,lead,mono,glide,wiggle | 0.1
osc1: table=Triangle_Saw pos=0.6 phase_rand=0 level=0.7
filter1: type=lp24 cutoff=1400 res=0.45 keytrack=0.5
env1: a=5 d=400 s=0.85 r=180
lfo1: rate=4.5 fade_ms=300
set: mode=legato glide_ms=120 glide_legato=1
mod: lfo1>filter1_cutoff=0.08 lfo1>fine=0.05*modwheel macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.2 macro3>fx_delay_mix=0.3 macro4>glide_ms=0.15

= Whistle Glide | funk | Pure whistling sine lead that swoops between notes with a late vibrato | funk,lead,whistle,sine,glide | 5.8
osc1: table=Sine_Sync_Wide pos=0.05 phase_rand=0 level=0.7
noise: type=pink level=0.04 color=0.4
env1: a=25 d=300 s=0.9 r=220
lfo1: rate=5.5 fade_ms=600
set: mode=legato glide_ms=180
delay: sync=1/8d feedback=0.25 mix=0.15
mod: lfo1>fine=0.08 macro1>osc1_pos=0.3 macro2>lfo1_rate=0.2 macro3>fx_delay_mix=0.3 macro4>noise_level=0.2

= Triangle Whine | funk | Synced-triangle lead that whines as the sync opens under the mod wheel | funk,lead,sync,whine,triangle | 3.0
osc1: table=Triangle_Sync pos=0.25 phase_rand=0 level=0.7
filter1: type=lp12 cutoff=6000 keytrack=0.4
env1: a=8 d=500 s=0.85 r=200
env2: a=0 d=600 s=0.3
lfo1: rate=5 fade_ms=400
set: mode=legato glide_ms=90
mod: env2>osc1_pos=0.3 modwheel>osc1_pos=0.5 lfo1>fine=0.06 macro1>filter1_cutoff=0.3 macro2>osc1_pos=0.4 macro3>fx_delay_mix=0.3 macro4>glide_ms=0.15
delay: sync=1/4 mix=0

= Talkbox Lead | funk | Talking lead: a saw through a moving formant filter, vowels on the mod wheel | funk,lead,talkbox,vocal,formant | 8.8
osc1: table=Talk pos=0.3 phase_rand=0 level=0.65
osc2: table=Saw pos=0 level=0.4
filter1: type=formant cutoff=1000 res=0.6 morph=0.1
env1: a=10 d=400 s=0.9 r=180
env2: a=0 d=450 s=0.2
set: mode=legato glide_ms=60
mod: env2>filter1_morph=0.35 modwheel>filter1_morph=0.6 env2>osc1_pos=0.3 macro1>filter1_cutoff=0.2 macro2>filter1_morph=0.5 macro3>fx_reverb_mix=0.3 macro4>filter1_res=0.3
reverb: size=0.35 mix=0.08

= Wow Box | funk | Every note says wow: the vowel table swept by an envelope into a resonant band | funk,vocal,wow,talking,lead | 6.3
osc1: table=Wow pos=0 phase_rand=0 level=0.7
filter1: type=bp cutoff=900 res=0.3 mix=0.5
env1: a=5 d=600 s=0.8 r=200
env2: a=30 d=700 s=0 dc=0.2
set: mode=mono glide_ms=30
mod: env2>osc1_pos=0.9 env2>filter1_cutoff=0.2 macro1>filter1_mix=0.4 macro2>env2_decay_ms=0.3 macro3>fx_delay_mix=0.3 macro4>osc1_pos=0.5
delay: sync=1/8 feedback=0.3 mix=0.1

= Wah Clav | funk | Funky clavinet pluck through an envelope wah that opens with how hard you play | funk,clav,keys,wah,pluck | 15.7
osc1: table=Pulse_Saw pos=0.15 phase_rand=0 level=0.9
osc2: table=FM_5:1 pos=0.4 level=0.3
filter1: type=hp12 cutoff=140
env1: a=0 d=450 s=0.35 r=70 dc=0.7
env2: a=0 d=150 s=0
wah: low_hz=400 range=3 sensitivity=0.7 res=0.65 speed_ms=90 mix=0.8
set: velocity_amp=0.7
mod: env2>osc1_pos=0.3 macro1>osc1_pos=0.4 macro2>fx_wah_sensitivity=0.3 macro3>fx_reverb_mix=0.3 macro4>fx_wah_res=0.3

= Dry Clav | funk | Bare percussive clav: nasal pulse and a bright pick, no effects | funk,clav,keys,dry,pluck | 9.1
osc1: table=Pulse_Saw pos=0.1 phase_rand=0 level=0.7
osc2: table=Octave_Pulse pos=0.3 phase_rand=0 level=0.25
filter1: type=lp12 cutoff=4500 res=0.2 keytrack=0.5
env1: a=0 d=380 s=0.3 r=60 dc=0.7
env2: a=0 d=90 s=0
set: velocity_amp=0.75
mod: env2>filter1_cutoff=0.2 velocity>filter1_cutoff=0.15 macro1>filter1_cutoff=0.3 macro2>osc1_pos=0.4 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.5

= Phase Clav | funk | The dry clav swirling through a slow phaser | funk,clav,keys,phaser,swirl | 11.2
@ Dry Clav
phaser: rate_hz=0.5 depth=0.8 center_hz=1100 feedback=0.55 stages=4 mix=0.5
mod: macro2>fx_phaser_rate_hz=0.3 macro4>fx_phaser_feedback=0.3

= Stab Organ | funk | Percussive drawbar organ chord stab with key click | funk,organ,stab,keys,chords | 7.6
osc1: table=Jazz_Organ pos=0.7 phase_rand=0 level=0.65
osc2: table=Drawbar_Organ pos=0.4 octave=1 level=0.2
env1: a=1 d=260 s=0 r=90 dc=0.5
noise: type=white level=0.05 color=0.6
env2: a=0 d=12 s=0
set: voices=10
mod: env2>noise_level=0.3 macro1>osc1_pos=0.3 macro2>osc2_level=0.4 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= Gospel Swell | funk | Church organ that swells in with a rotating chorus: hold the chord and let it rise | funk,organ,gospel,swell,chords | 6.9
osc1: table=Gospel_Organ pos=0.5 level=0.65
osc2: table=Drawbar_Organ pos=0.7 octave=-1 level=0.3
env1: a=700 d=1000 s=1 r=400 ac=-0.3
lfo1: rate=6.5
chorus: rate_hz=5.5 depth_ms=2 mix=0.45
reverb: size=0.5 mix=0.15
set: voices=10
mod: lfo1>osc1_pan=0.15 macro1>osc1_pos=0.4 macro2>fx_chorus_rate_hz=-0.3 macro3>fx_reverb_mix=0.3 macro4>env1_attack_ms=0.3

= Horn Stab | funk | Short brass section hit: bright blast that falls off fast | funk,brass,horn,stab,section | 9.6
osc1: table=Brass pos=0.6 unison=3 detune=0.1 phase_rand=0 level=0.6
osc2: table=FM_Brass pos=0.5 level=0.35
filter1: type=lp24 cutoff=1200 res=0.15
env1: a=6 d=280 s=0.15 r=120 dc=0.6
env2: a=10 d=200 s=0
set: voices=8
mod: env2>filter1_cutoff=0.35 velocity>filter1_cutoff=0.15 macro1>filter1_cutoff=0.3 macro2>osc1_detune=0.3 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3
reverb: size=0.3 mix=0.1

= Horn Swell | funk | The horn section swelling in and holding: fall-offs and sustained pads | funk,brass,horn,swell,section | 2.7
@ Horn Stab
env1: a=350 d=800 s=0.85 r=350 ac=-0.2
env2: a=400 d=600 s=0.5
lfo1: rate=5 fade_ms=700
mod: lfo1>fine=0.04

= Tremolo Keys | funk | Electric-piano tines through a soft tremolo | funk,keys,ep,tremolo,soul | 7.2
osc1: table=FM_Keys pos=0.3 phase_rand=0 level=0.65
osc2: table=Tine pos=0.2 octave=1 level=0.2
env1: a=1 d=2500 s=0.35 r=300
env2: a=0 d=300 s=0
pump: rate=1/8 shape=tremolo depth=0.5 smooth=0.8
set: velocity_amp=0.7
mod: env2>osc2_level=0.3 velocity>osc1_pos=0.3 macro1>osc1_pos=0.4 macro2>fx_pump_depth=0.4 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.4
reverb: size=0.4 mix=0.1

= Chop Pad | funk | Soft analog pad chopped into a syncopated sixteenth pattern | funk,pad,gate,chop,rhythmic | 6.2
osc1: table=Soft_Saw_Stack pos=0.4 unison=4 detune=0.15 level=0.6
filter1: type=lp12 cutoff=2200 res=0.15
env1: a=40 d=800 s=0.85 r=300
gate: rate=1/16 pattern=syncopated depth=0.6 smooth=0.2
reverb: size=0.4 mix=0.12
mod: macro1>filter1_cutoff=0.3 macro2>fx_gate_depth=0.4 macro3>fx_reverb_mix=0.3 macro4>fx_gate_smooth=0.5

= Slide Sub | funk | Round mono sub that slides on overlapping notes | funk,sub,bass,slide,mono | -0.9
osc1: table=Basic_Shapes pos=0.1 phase_rand=0 level=0.85
filter1: type=lp24 cutoff=700
env1: a=3 d=500 s=0.9 r=120
set: mode=legato glide_ms=110 glide_legato=1 mono_below=150
mod: macro1>osc1_pos=0.25 macro2>glide_ms=0.15 macro3>fx_reverb_mix=0.2 macro4>filter1_drive=0.6

= Boom Sub | funk | Sub thump that drops a little in pitch and hangs on | funk,sub,boom,808,bass | -0.8
osc1: table=Warm_Clip pos=0.2 phase_rand=0 level=0.85
env1: a=0 d=1600 s=0 r=200 dc=0.4
env2: a=0 d=70 s=0 dc=0.7
set: mode=mono glide_ms=30 mono_below=150
mod: env2>pitch=0.15 macro1>osc1_pos=0.5 macro2>env2_decay_ms=0.3 macro3>fx_reverb_mix=0.2 macro4>env1_decay_ms=0.3

= Pocket Snare | funk | Tight dry snare for the pocket: tuned body and a short wire buzz | funk,drum,snare,tight,dry | 5.3
osc1: table=Basic_Shapes pos=0.33 phase_rand=0 octave=-1 semi=7 level=0.5
noise: type=white level=0.7 color=0.2
filter1: type=hp12 cutoff=180
env1: a=0 d=180 s=0 r=80 dc=0.7
env2: a=0 d=40 s=0
env3: a=0 d=70 s=0
set: velocity_amp=0.8
mod: env2>pitch=0.1 env3>osc1_level=0.5 macro1>noise_color=0.4 macro2>env1_decay_ms=0.2 macro3>fx_reverb_mix=0.3 macro4>osc1_semi=0.2
reverb: size=0.2 mix=0

= Party Clap | funk | Loose, wide clap: a few hands a hair apart | funk,drum,clap,party,wide | 13.9
noise: type=white level=1 width=1
filter1: type=bp cutoff=1300 res=0.2
env1: a=0 d=220 s=0 r=100 dc=0.8
lfo1: steps=1,0.1,0.9,0.1,0.8,0.1,0.7,0.7 rate=30 smooth=0.2
set: velocity_amp=0.8
mod: lfo1>level_db=0.12 macro1>filter1_cutoff=0.2 macro2>lfo1_rate=0.2 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.2
reverb: size=0.25 mix=0.1

= Side Stick | funk | Rimshot side stick: woody click with a hollow knock | funk,drum,rim,stick,click | 12.6
osc1: table=FM_Wood pos=0.5 phase_rand=0 semi=7 level=1
noise: type=white level=0.5 color=0.5
filter1: type=bp cutoff=1800 res=0.25 mix=0.7
env1: a=0 d=70 s=0 r=40 dc=0.8
env2: a=0 d=15 s=0
set: velocity_amp=0.8
mod: env2>noise_level=0.3 macro1>filter1_cutoff=0.2 macro2>osc1_pos=0.4 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.2
reverb: size=0.2 mix=0

= Block Bell | funk | Woodblock crossed with a cowbell: short, pitched, cuts through a groove | funk,perc,block,bell,wood | 10.5
osc1: table=Anvil pos=0.3 phase_rand=0 level=0.9
osc2: table=FM_Wood pos=0.6 phase_rand=0 semi=5 level=0.6
filter1: type=bp cutoff=1200 res=0.3 keytrack=1 mix=0.5
env1: a=0 d=160 s=0 r=60 dc=0.8
set: velocity_amp=0.8
mod: macro1>filter1_cutoff=0.2 macro2>osc1_pos=0.4 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.4
reverb: size=0.2 mix=0

= Sand Shaker | funk | Soft shaker: a grainy swish with a slow front | funk,perc,shaker,sand,hat | 9.6
noise: type=white level=0.7 color=0.6
filter1: type=hp24 cutoff=4500 res=0.1
env1: a=25 d=140 s=0 r=60 ac=-0.3 dc=0.6
set: velocity_amp=0.9
mod: velocity>env1_attack_ms=-0.1 macro1>filter1_cutoff=0.15 macro2>env1_attack_ms=0.15 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.2
reverb: size=0.2 mix=0

= Mouth Perc | funk | Beatbox hit: a breathy formant pop that sounds like a mouth | funk,perc,beatbox,vocal,mouth | 15.0
osc1: table=Whisper_Vowels pos=0.6 phase_rand=0 octave=-1 level=0.9
noise: type=pink level=0.9
filter1: type=formant cutoff=900 res=0.6 morph=0.75
env1: a=0 d=190 s=0 r=50 dc=0.7
env2: a=0 d=50 s=0
set: velocity_amp=0.8
mod: env2>pitch=0.12 env2>filter1_morph=-0.4 macro1>filter1_cutoff=0.2 macro2>filter1_morph=0.3 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.2
reverb: size=0.2 mix=0
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
