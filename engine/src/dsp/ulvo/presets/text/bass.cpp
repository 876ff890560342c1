// The bass presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Supplies the bass part of the factory text, the first category in the joined list, so its
// presets win ties in search. Most of the sounds follow one plan: a low oscillator, often with a
// sub, goes through a filter and sometimes distortion, while env2 or lfo1 moves pitch, cutoff or
// table position on top. The set line then limits the voice to one note and mostly keeps the low
// end centred. Two presets start as copies of others, so the order of entries matters. One bad
// line here leaves the whole factory list empty, not just this category.
extern const std::string_view BASS = R"PRESETS(= Sub Sine | bass | Pure sine sub, mono with a short glide; tone adds a rounded edge | sub,sine,clean,low | -1.5
osc1: table=Basic_Shapes pos=0 octave=-1 phase_rand=0 level=0.9
env1: a=3 d=300 s=1 r=90
set: mode=mono glide_ms=25 mono_below=150
reverb: size=0.3 mix=0
mod: macro1>osc1_pos=0.3 lfo1>fine=0.05*macro2 macro3>fx_reverb_mix=0.25 macro4>glide_ms=0.4

= 808 Long | bass | Long 808 boom: a pitch drop, saturated, sliding between overlapping notes | 808,trap,sub,boom,hiphop | -0.9
osc1: table=Basic_Shapes pos=0 octave=-1 phase_rand=0 level=0.9
filter1: type=lp12 cutoff=260 drive=0.45
env1: a=0 d=2600 s=0 r=220 dc=0.3
env2: a=0 d=55 s=0 dc=0.7
dist: type=soft drive_db=8 mix=0.6
set: mode=legato glide_ms=70 glide_legato=1 velocity_amp=0.4 mono_below=140
mod: env2>pitch=0.2 macro1>filter1_cutoff=0.3 macro1>fx_dist_drive_db=0.4 macro2>env1_decay_ms=-0.35 macro4>env2_decay_ms=0.3

= 808 Punchy | bass | Short, hard 808 with a knock on the front | 808,trap,punch,short,drill | -3.7
@ 808 Long
env1: a=0 d=700 s=0 r=120 dc=0.5
env2: a=0 d=40 s=0 dc=0.8
dist: type=tube drive_db=12 mix=0.8
mod: env2>pitch=0.3

= Reese | bass | Two detuned saws beating against each other under a low-pass | reese,dnb,detuned,dark | 0.6
osc1: table=Saw pos=0.1 octave=-1 unison=2 detune=0.12 blend=1 width=0.2 level=0.7
osc2: table=Saw pos=0.1 octave=-1 fine=-14 level=0.6
filter1: type=lp24 cutoff=900 res=0.15 drive=0.2
env1: a=4 d=400 s=1 r=160
set: mode=mono glide_ms=40 mono_below=120
mod: macro1>filter1_cutoff=0.25 macro2>osc1_detune=0.25 lfo1>filter1_cutoff=0.06*macro2 macro4>osc2_fine=-0.2

= Reese Wide | bass | The reese spread wide above a centred low end, slowly phasing | reese,dnb,wide,stereo | 3.8
@ Reese
osc1: unison=4 detune=0.18 width=1.2
chorus: rate_hz=0.3 depth_ms=4 mix=0.35
phaser: rate_hz=0.15 depth=0.6 mix=0.3
mod: macro3>fx_chorus_mix=0.3

= Growl | bass | Talking growl: an LFO rolls through the growl table into a distortion | growl,dubstep,talking,aggressive | -4.3
osc1: table=Growl_A pos=0 octave=-1 phase_rand=0 level=0.8
sub: shape=sine octave=-1 level=0.5
filter1: type=lp24 cutoff=2400 res=0.2
lfo1: shape=triangle sync=1/8 retrig=1
env1: a=2 d=400 s=1 r=120
dist: type=tube drive_db=14 mix=0.7
set: mode=mono mono_below=140
mod: lfo1>osc1_pos=0.8 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro4>fx_dist_drive_db=0.4

= Wobble | bass | Dark, wobbly bass: an LFO swings the filter in time | wobble,dubstep,lfo,dark | -2.1
osc1: table=Saw pos=0 octave=-1 unison=3 detune=0.1 phase_rand=0 level=0.7
osc2: table=Square_PWM pos=0.2 octave=-1 level=0.5
sub: shape=sine octave=-1 level=0.6
filter1: type=lp24 cutoff=180 res=0.45 drive=0.3
lfo1: shape=sine sync=1/8 retrig=1
env1: a=2 d=400 s=1 r=140
set: mode=mono mono_below=130
mod: lfo1>filter1_cutoff=0.45 macro1>filter1_res=0.4 macro2>lfo1_rate=0.3 macro4>filter1_drive=0.5

= Acid Line | bass | Squelchy acid line: resonant ladder with a snappy filter envelope and slides | acid,squelch,resonant,mono | 4.4
osc1: table=Acid_Blend pos=0 phase_rand=0 level=0.8
filter1: type=ladder cutoff=320 res=0.72 drive=0.35 keytrack=0.4
env1: a=1 d=500 s=0.8 r=80
env2: a=0 d=180 s=0 dc=0.6
dist: type=soft drive_db=6 mix=0.5
set: mode=legato glide_ms=60 glide_legato=1
mod: env2>filter1_cutoff=0.4 macro1>filter1_cutoff=0.25 macro2>filter1_res=0.25 velocity>filter1_cutoff=0.1 macro4>osc1_pos=1

= Pluck Bass | bass | Short plucked bass: a quick filter snap on a rounded saw | pluck,funk,short,tight | 2.4
osc1: table=Rounded_Analog pos=0.3 octave=-1 phase_rand=0 level=0.8
sub: shape=sine octave=-1 level=0.4
filter1: type=lp24 cutoff=220 res=0.25 keytrack=0.5
env1: a=0 d=420 s=0 r=90 dc=0.6
env2: a=0 d=140 s=0 dc=0.5
set: mode=mono
mod: env2>filter1_cutoff=0.35 macro1>filter1_cutoff=0.25 macro2>env2_decay_ms=0.3 macro4>env1_decay_ms=0.3

= Ladder Bass | bass | Warm saw through a driven ladder filter: the classic mono synth bass | analog,ladder,warm,mono | 5.5
osc1: table=Saw pos=0.15 octave=-1 phase_rand=0 level=0.75
osc2: table=Saw pos=0.15 octave=-1 fine=7 level=0.55
filter1: type=ladder cutoff=420 res=0.35 drive=0.5 keytrack=0.3
env1: a=2 d=600 s=0.85 r=120
env2: a=0 d=320 s=0.2
set: mode=mono glide_ms=20
mod: env2>filter1_cutoff=0.25 macro1>filter1_cutoff=0.3 macro2>env2_decay_ms=0.3 macro4>filter1_drive=0.4

= FM Bass | bass | Punchy FM bass with a metallic attack that settles into a round tone | fm,digital,punchy,80s | -0.5
osc1: table=FM_2:1 pos=0.5 octave=-1 phase_rand=0 level=0.8
sub: shape=sine octave=-1 level=0.5
env1: a=0 d=800 s=0.7 r=100
env2: a=0 d=200 s=0.1
set: mode=mono
mod: env2>osc1_pos=0.45 macro1>osc1_pos=0.3 macro2>env2_decay_ms=0.3 macro4>sub_level=0.4

= Square Sub | bass | Hollow square sub, rounded by a gentle low-pass | square,sub,hollow,garage | -1.1
osc1: table=Basic_Shapes pos=1 octave=-1 phase_rand=0 level=0.7
filter1: type=lp12 cutoff=700 res=0.1
env1: a=2 d=300 s=1 r=100
set: mode=mono glide_ms=30 mono_below=120
mod: macro1>filter1_cutoff=0.3 lfo1>osc1_pos=-0.05*macro2 macro4>glide_ms=0.4

= Rubber Bass | bass | Bouncy, rubbery bass: a pitch blip and a quick filter swell on every note | rubber,funk,bouncy,round | 2.5
osc1: table=Sine_to_Saw pos=0.4 octave=-1 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=350 res=0.4 keytrack=0.5
env1: a=1 d=500 s=0.4 r=110
env2: a=0 d=90 s=0 dc=0.4
set: mode=mono glide_ms=35
mod: env2>pitch=0.03 env2>filter1_cutoff=0.3 macro1>filter1_cutoff=0.25 macro2>filter1_res=0.3 macro4>env2_decay_ms=0.3

= Neuro Bass | bass | Hard-edged neuro bass: folded growl, comb-filtered, squeezed in three bands | neuro,dnb,aggressive,multiband | -4.5
osc1: table=Shred pos=0.3 octave=-1 phase_rand=0 level=0.8
osc2: table=FM_Growl pos=0.2 octave=-1 level=0.4
sub: shape=sine octave=-1 level=0.55
filter1: type=comb cutoff=180 res=0.5 mix=0.5
lfo1: shape=saw_down sync=1/16 retrig=1
env1: a=1 d=300 s=1 r=100
dist: type=fold drive_db=12 mix=0.6
comp: mode=multiband amount=0.7
set: mode=mono mono_below=150
mod: lfo1>osc1_pos=0.4 macro1>filter1_cutoff=0.35 macro2>lfo1_rate=0.3 macro4>fx_dist_drive_db=0.4

= Deep House Bass | bass | Round, warm organ-like bass with a soft thump: sits under a four-to-the-floor kick | deephouse,house,warm,round | 3.6
osc1: table=Basic_Shapes pos=0.33 octave=-1 phase_rand=0 level=0.8
osc2: table=Drawbar_Organ pos=0.2 level=0.25
filter1: type=lp24 cutoff=600 res=0.15 keytrack=0.4
env1: a=2 d=700 s=0.5 r=140 dc=0.6
env2: a=0 d=60 s=0
set: mode=mono glide_ms=15 mono_below=120
mod: env2>pitch=0.02 macro1>filter1_cutoff=0.3 macro2>osc2_level=0.3 macro4>env1_sustain=0.4

= Distorted Bass | bass | Saw bass through a driven tube and a hard clip: gritty and loud | distorted,rock,gritty,dirty | -2.0
osc1: table=Saw pos=0 octave=-1 unison=2 detune=0.06 phase_rand=0 level=0.75
sub: shape=square octave=-1 level=0.35
filter1: type=lp24 cutoff=1400 res=0.2
env1: a=2 d=400 s=1 r=100
dist: type=tube drive_db=20 tone_hz=5000 pre_hz=120 mix=0.85
eq: low_hz=90 low_db=3 mid_hz=800 mid_db=2
set: mode=mono mono_below=130
mod: macro1>filter1_cutoff=0.3 macro2>fx_dist_drive_db=0.3 macro4>fx_dist_tone_hz=0.4

= Fretless | bass | Singing fretless bass: soft attack, a slow vibrato and long slides | fretless,jazz,smooth,expressive | 1.3
osc1: table=Triangle_Saw pos=0.35 octave=-1 phase_rand=0 level=0.8
filter1: type=lp12 cutoff=700 res=0.2 keytrack=0.5
env1: a=18 d=900 s=0.6 r=180
lfo1: shape=sine rate=5 fade_ms=500
set: mode=legato glide_ms=120 glide_legato=1
mod: lfo1>fine=0.06 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.2 macro4>glide_ms=0.3 modwheel>fine=0.08

= Donk | bass | Hollow, bouncing donk: a short pitched knock with a fast pitch drop | donk,hardhouse,bouncy,hollow | 19.9
osc1: table=Basic_Shapes pos=0.66 phase_rand=0 level=0.6
osc2: table=Basic_Shapes pos=0 octave=-1 phase_rand=0 level=0.7
filter1: type=bp cutoff=700 res=0.55 keytrack=0.8
env1: a=0 d=260 s=0 r=120 dc=0.6
env2: a=0 d=35 s=0
set: mode=mono velocity_amp=0.3
mod: env2>pitch=0.15 macro1>filter1_cutoff=0.3 macro2>filter1_res=0.3 macro4>env1_decay_ms=0.3

= Sync Bass | bass | Hard-synced saw bass: the sync sweeps on each note | sync,electro,aggressive,sweep | 0.6
osc1: table=Saw_Sync_Sweep pos=0.1 octave=-1 phase_rand=0 level=0.75
sub: shape=sine octave=-1 level=0.5
filter1: type=lp24 cutoff=2500 res=0.15
env1: a=1 d=500 s=0.9 r=100
env2: a=0 d=350 s=0.1
set: mode=mono mono_below=130
mod: env2>osc1_pos=0.6 macro1>filter1_cutoff=0.3 macro2>env2_decay_ms=0.3 macro4>osc1_pos=0.4

= Tube Sub | bass | Sine sub warmed by a tube stage: harmonics that carry on small speakers | sub,tube,warm,saturated | -4.3
osc1: table=Warm_Clip pos=0.2 octave=-1 phase_rand=0 level=0.85
env1: a=3 d=300 s=1 r=100
dist: type=tube drive_db=10 tone_hz=3000 mix=0.6
set: mode=mono glide_ms=20 mono_below=150
mod: macro1>fx_dist_drive_db=0.4 macro2>osc1_pos=0.4 macro4>fx_dist_mix=0.4
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
