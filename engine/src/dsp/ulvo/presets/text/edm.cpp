// The edm presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Carries the edm presets in one constant text, running from drum hits and transition effects
// through leads, chords and plucks to basses and pads. Most entries are written out in full, and a
// few begin with an "@" line that names an earlier entry and add or restate what differs. Within
// an entry the section lines set the starting sound and the mod lines move it, so a setting and
// the routes aimed at it have to be tuned together. The view refers to storage that lasts for the
// whole run of the program, so readers can keep pointers into it.
extern const std::string_view EDM = R"PRESETS(= Club Kick Short | edm | Tight club kick: a fast pitch drop, a click and a short body | edm,drum,kick,club,short | 2.5
osc1: table=Basic_Shapes pos=0 phase_rand=0 octave=-2 level=0.9
noise: type=white level=0.3 color=0.3
env1: a=0 d=300 s=0 r=60 dc=0.6
env2: a=0 d=45 s=0 dc=0.7
env3: a=0 d=6 s=0
set: mode=mono velocity_amp=0.5 mono_below=150
mod: env2>pitch=0.5 env3>noise_level=0.4 macro1>noise_level=0.3 macro2>env2_decay_ms=0.2 macro3>fx_reverb_mix=0.2 macro4>env1_decay_ms=0.3

= Club Kick Long | edm | The club kick with a long, booming tail | edm,drum,kick,club,long | -2.5
@ Club Kick Short
env1: a=0 d=900 s=0 r=100 dc=0.45
env2: a=0 d=60 s=0 dc=0.7

= Crunch Kick | edm | Distorted kick with a gritty, crunchy tail | edm,drum,kick,distorted,hard | -4.7
@ Club Kick Short
env1: a=0 d=500 s=0 r=80 dc=0.5
dist: type=asym drive_db=18 mix=0.8 tone_hz=6000
mod: macro4>fx_dist_drive_db=0.4

= Big Snare | edm | Big, roomy snare: fat body, bright crack and a short hall | edm,drum,snare,big,room | 4.0
osc1: table=Basic_Shapes pos=0.33 phase_rand=0 octave=-1 semi=5 level=0.55
noise: type=white level=0.75
filter1: type=hp12 cutoff=160
env1: a=0 d=320 s=0 r=120 dc=0.7
env2: a=0 d=50 s=0
env3: a=0 d=90 s=0
comp: threshold_db=-22 ratio=4 attack_ms=8 makeup_db=4
reverb: size=0.45 damping=0.5 mix=0.18
set: velocity_amp=0.8
mod: env2>pitch=0.12 env3>osc1_level=0.4 macro1>noise_color=0.4 macro2>env1_decay_ms=0.2 macro3>fx_reverb_mix=0.3 macro4>osc1_semi=0.2

= Trap Snare | edm | Snappy trap snare: thin, bright and dry with a high tuned body | edm,drum,snare,trap,snappy | 9.1
osc1: table=Basic_Shapes pos=0.33 phase_rand=0 semi=-2 level=0.4
noise: type=white level=0.7 color=0.4
filter1: type=hp24 cutoff=400
env1: a=0 d=170 s=0 r=70 dc=0.75
env2: a=0 d=25 s=0
set: velocity_amp=0.8
mod: env2>pitch=0.08 macro1>filter1_cutoff=0.2 macro2>env1_decay_ms=0.2 macro3>fx_reverb_mix=0.3 macro4>osc1_level=0.4
reverb: size=0.3 mix=0

= Stack Clap | edm | Layered stacked clap: several hands, wide, with a small room | edm,drum,clap,stack,wide | 13.2
noise: type=white level=1 width=1
filter1: type=bp cutoff=1500 res=0.25
filter2: type=hp12 cutoff=600
env1: a=0 d=260 s=0 r=110 dc=0.8
lfo1: steps=1,0.2,1,0.2,1,1,1,1 rate=40
reverb: size=0.35 mix=0.15
set: velocity_amp=0.8
mod: lfo1>level_db=0.1 macro1>filter1_cutoff=0.2 macro2>lfo1_rate=0.2 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.2

= Tick Hat | edm | Very short closed hat: a tick of bright noise | edm,drum,hat,closed,tick | 12.7
noise: type=white level=1 color=0.7
filter1: type=hp24 cutoff=8000 res=0.15
env1: a=0 d=45 s=0 r=20 dc=0.8
set: velocity_amp=0.9
mod: macro1>filter1_cutoff=0.1 macro2>env1_decay_ms=0.15 macro3>fx_reverb_mix=0.3 macro4>noise_color=-0.4
reverb: size=0.2 mix=0

= Sizzle Hat | edm | Open, sizzling hat with metallic shimmer | edm,drum,hat,open,sizzle | 6.5
osc1: table=Cymbal_Wash pos=0.6 phase_rand=0 octave=2 level=0.3
noise: type=white level=0.6 color=0.6
filter1: type=hp24 cutoff=6500 res=0.2
env1: a=0 d=420 s=0 r=150 dc=0.7
set: velocity_amp=0.9
mod: macro1>filter1_cutoff=0.1 macro2>env1_decay_ms=0.2 macro3>fx_reverb_mix=0.3 macro4>osc1_level=0.4
reverb: size=0.3 mix=0

= Wash Ride | edm | Washy ride cymbal with a bell ping and a long shimmer | edm,drum,ride,cymbal,wash | 6.2
osc1: table=Cymbal_Wash pos=0.4 phase_rand=0 octave=1 level=0.4
osc2: table=Bell_Partials pos=0.5 phase_rand=0 octave=1 level=0.2
noise: type=white level=0.35 color=0.6
filter1: type=hp12 cutoff=3500 res=0.1
env1: a=0 d=1300 s=0 r=300 dc=0.75
env2: a=0 d=120 s=0
set: velocity_amp=0.9
mod: env2>osc2_level=0.3 macro1>filter1_cutoff=0.15 macro2>env1_decay_ms=0.2 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.4
reverb: size=0.3 mix=0

= Uplift Riser | edm | Eight-second uplifter: noise and a saw stack climbing in pitch and brightness | edm,riser,uplifter,build,fx | 1.9
osc1: table=Saw pos=0.2 unison=7 detune=0.3 width=1.5 level=0.45
noise: type=white level=0.5
filter1: type=lp24 cutoff=250 res=0.35
env1: a=2500 d=100 s=1 r=1200 ac=-0.3
env2: a=8000 d=100 s=1 ac=-0.2
reverb: size=0.7 mix=0.25
mod: env2>pitch=0.25 env2>filter1_cutoff=0.6 macro1>filter1_res=0.3 macro2>env2_attack_ms=-0.3 macro3>fx_reverb_mix=0.3 macro4>noise_level=0.4

= Fall Away | edm | Downlifter: a bright noisy stack falling and darkening into the reverb | edm,downlifter,fall,fx,sweep | 3.3
osc1: table=Saw pos=0.2 unison=5 detune=0.3 width=1.5 phase_rand=0 level=0.45
noise: type=white level=0.5
filter1: type=lp24 cutoff=9000 res=0.25
env1: a=5 d=3500 s=0 r=1500 dc=0.2
env2: a=0 d=3500 s=0 dc=0
reverb: size=0.75 mix=0.3
mod: env2>pitch=0.2 env2>filter1_cutoff=0.3 macro1>filter1_res=0.3 macro2>env2_decay_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>noise_level=0.4

= Slam | edm | Hard transition slam: boom, crack and a dark room tail in one hit | edm,impact,slam,hit,fx | -2.8
osc1: table=Basic_Shapes pos=0 phase_rand=0 octave=-2 level=0.85
noise: type=white level=0.6
filter1: type=lp24 cutoff=5000
env1: a=0 d=800 s=0 r=300 dc=0.6
env2: a=0 d=150 s=0 dc=0.7
env3: a=0 d=120 s=0
dist: type=soft drive_db=12 mix=0.6
reverb: size=0.5 damping=0.7 mix=0.15
set: velocity_amp=0.5
mod: env2>pitch=0.4 env3>noise_level=0.4 macro1>filter1_cutoff=0.3 macro2>fx_dist_drive_db=0.3 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= Sub Boom | edm | Long sub boom that glides down: the drop's first hit | edm,sub,boom,impact,drop | -5.9
osc1: table=Basic_Shapes pos=0 phase_rand=0 octave=-2 level=0.9
env1: a=0 d=1500 s=0 r=300 dc=0.4
env2: a=0 d=1500 s=0 dc=0.3
dist: type=soft drive_db=6 mix=0.3
set: velocity_amp=0.4 mono_below=150
mod: env2>pitch=0.2 macro1>fx_dist_drive_db=0.4 macro2>env2_decay_ms=0.3 macro3>fx_reverb_mix=0.2 macro4>env1_decay_ms=0.3

= Noise Sweep Down | edm | White-noise sweep falling through a resonant band | edm,noise,sweep,down,fx | 13.4
noise: type=white level=0.75
filter1: type=bp cutoff=200 res=0.5
env1: a=10 d=3000 s=0.2 r=1000 dc=0.1
env2: a=0 d=3000 s=0 dc=0
reverb: size=0.6 mix=0.2
mod: env2>filter1_cutoff=0.55 macro1>filter1_res=0.3 macro2>env2_decay_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>noise_color=-0.5

= Gated Riser | edm | A riser chopped by a sixteenth gate that speeds the build | edm,riser,gate,build,fx | 3.0
@ Uplift Riser
gate: rate=1/16 pattern=sixteenths depth=0.9
mod: macro4>fx_gate_depth=-0.5

= Mainstage Lead | edm | Mainstage saw lead: wide supersaw over a square and a sub octave | edm,lead,supersaw,mainstage,big | 3.6
osc1: table=Saw pos=0 unison=9 detune=0.28 width=1.6 level=0.55
osc2: table=Square_PWM pos=0 octave=-1 level=0.35
filter1: type=lp24 cutoff=7000 res=0.1
env1: a=2 d=500 s=0.9 r=300
comp: mode=multiband amount=0.4
delay: sync=1/8d feedback=0.25 mix=0.1
reverb: size=0.6 mix=0.15
set: voices=8
mod: macro1>filter1_cutoff=0.3 macro2>osc1_detune=0.3 macro3>fx_reverb_mix=0.3 macro4>fx_comp_amount=0.4

= Hands Up Lead | edm | Bright euphoric lead: detuned saw and square with a quick vibrato fade-in | edm,lead,handsup,euphoric,bright | 9.2
osc1: table=Bright_Saw pos=0.4 unison=5 detune=0.2 width=1.3 level=0.55
osc2: table=Square_PWM pos=0.2 octave=1 level=0.2
filter1: type=lp24 cutoff=6500 res=0.1
env1: a=2 d=500 s=0.9 r=250
lfo1: rate=5.5 fade_ms=400
delay: sync=1/8d feedback=0.3 ping_pong=1 mix=0.12
reverb: size=0.55 mix=0.12
set: mode=legato glide_ms=25
mod: lfo1>fine=0.05 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.2 macro3>fx_delay_mix=0.3 macro4>osc2_level=0.4

= Sugar Rush Chords | edm | Sweet, bright chord stack for pop drops: bell-tinted saws with a quick pump | edm,chords,pop,bright,pump | 9.2
osc1: table=Bright_Saw pos=0.3 unison=5 detune=0.2 width=1.3 level=0.5
osc2: table=FM_Bell pos=0.2 octave=1 level=0.2
filter1: type=lp24 cutoff=5000 res=0.1
env1: a=2 d=600 s=0.8 r=300
pump: rate=1/4 shape=sidechain depth=0.5 smooth=0.3
reverb: size=0.55 mix=0.15
set: voices=10
mod: macro1>filter1_cutoff=0.3 macro2>fx_pump_depth=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.4

= Anthem Stab | edm | Big anthem stab: octave-wide saw chord with a bright front and a hall | edm,stab,anthem,chords,big | 9.5
osc1: table=Saw pos=0 unison=7 detune=0.25 width=1.5 phase_rand=0 level=0.5
osc2: table=Saw pos=0 octave=1 unison=3 detune=0.15 phase_rand=0 level=0.3
filter1: type=lp24 cutoff=3000 res=0.15
env1: a=0 d=450 s=0.1 r=350 dc=0.6
env2: a=0 d=150 s=0
reverb: size=0.7 mix=0.22
mod: env2>filter1_cutoff=0.25 macro1>filter1_cutoff=0.3 macro2>osc1_detune=0.3 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= Progressive Pluck | edm | Clean progressive pluck: a round saw plucked short into a dotted delay | edm,pluck,progressive,delay,clean | 4.6
osc1: table=Saw pos=0.3 unison=3 detune=0.12 phase_rand=0 level=0.55
osc2: table=Sine_to_Saw pos=0.3 octave=-1 phase_rand=0 level=0.3
filter1: type=lp24 cutoff=900 res=0.25 keytrack=0.5
env1: a=0 d=380 s=0 r=200 dc=0.7
env2: a=0 d=180 s=0
delay: sync=1/8d feedback=0.4 ping_pong=1 mix=0.2
reverb: size=0.55 mix=0.12
mod: env2>filter1_cutoff=0.35 macro1>filter1_cutoff=0.3 macro2>env2_decay_ms=0.3 macro3>fx_delay_mix=0.3 macro4>filter1_res=0.3

= Afro House Pluck | edm | Woody, marimba-like pluck for rolling afro-house lines | edm,pluck,afro,wood,marimba | 4.4
osc1: table=FM_Wood pos=0.4 phase_rand=0 level=0.6
osc2: table=Mallet pos=0.3 phase_rand=0 level=0.3
env1: a=0 d=500 s=0 r=200 dc=0.7
env2: a=0 d=80 s=0
delay: sync=1/8t feedback=0.3 mix=0.12
reverb: size=0.45 mix=0.12
mod: env2>osc1_pos=0.3 macro1>osc1_pos=0.4 macro2>env1_decay_ms=0.3 macro3>fx_delay_mix=0.3 macro4>osc2_level=0.4

= Tropical Pluck | edm | Soft, bouncy tropical pluck: a flute-like triangle with a short ping | edm,pluck,tropical,soft,flute | 13.6
osc1: table=Triangle_Sync pos=0.1 phase_rand=0 level=0.6
osc2: table=Basic_Shapes pos=0 octave=1 phase_rand=0 level=0.2
filter1: type=lp12 cutoff=2500 keytrack=0.5
env1: a=2 d=350 s=0.05 r=180 dc=0.6
env2: a=0 d=120 s=0
delay: sync=1/8 feedback=0.25 mix=0.12
reverb: size=0.45 mix=0.12
mod: env2>osc1_pos=0.2 macro1>filter1_cutoff=0.3 macro2>osc1_pos=0.4 macro3>fx_delay_mix=0.3 macro4>osc2_level=0.4

= Bounce Lead | edm | Bouncy pitched whistle lead with a little pitch flip at the front | edm,lead,bounce,whistle,melbourne | 7.0
osc1: table=Sine_Sync_Sweep pos=0.3 phase_rand=0 level=0.6
osc2: table=Square_PWM pos=0.3 phase_rand=0 level=0.2
filter1: type=lp12 cutoff=5000
env1: a=0 d=300 s=0.6 r=100
env2: a=0 d=60 s=0
set: mode=mono glide_ms=20
mod: env2>pitch=0.02 env2>osc1_pos=0.3 macro1>filter1_cutoff=0.3 macro2>osc1_pos=0.4 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.4
reverb: size=0.4 mix=0.08

= Hypertechno Lead | edm | Fast, relentless techno lead: a hard detuned saw, driven and squashed | edm,lead,techno,hard,driven | 1.5
osc1: table=Diode_Saw pos=0.5 unison=5 detune=0.25 width=1.2 phase_rand=0 level=0.55
filter1: type=lp24 cutoff=4500 res=0.25
env1: a=0 d=300 s=0.8 r=100
dist: type=hard drive_db=10 mix=0.5
comp: mode=multiband amount=0.5
set: mode=mono glide_ms=15
mod: macro1>filter1_cutoff=0.3 macro2>osc1_detune=0.3 macro3>fx_reverb_mix=0.3 macro4>fx_dist_drive_db=0.4
reverb: size=0.45 mix=0.08

= Rawstyle Lead | edm | Screeching distorted lead with a pitch scoop on every note | edm,lead,rawstyle,distorted,scoop | -4.0
osc1: table=Saw pos=0 unison=5 detune=0.22 width=1.3 phase_rand=0 level=0.55
osc2: table=Deep_Sync pos=0.3 phase_rand=0 level=0.3
filter1: type=lp24 cutoff=6000 res=0.2
env1: a=0 d=300 s=0.9 r=150
env2: a=0 d=180 s=0 dc=0.4
dist: type=fuzz drive_db=16 mix=0.6 pre_hz=200
set: mode=mono glide_ms=20
mod: env2>pitch=-0.05 env2>osc2_pos=0.4 macro1>filter1_cutoff=0.3 macro2>osc2_pos=0.4 macro3>fx_reverb_mix=0.3 macro4>fx_dist_drive_db=0.4
reverb: size=0.5 mix=0.1

= Slap House Bass | edm | Rubbery, pitched slap-house bass: octave bounce and a plucked filter | edm,bass,slaphouse,rubber,pluck | 2.9
osc1: table=Acid_Blend pos=0.5 phase_rand=0 level=0.65
osc2: table=Saw pos=0.2 octave=1 phase_rand=0 level=0.25
sub: shape=sine level=0.35
filter1: type=lp24 cutoff=800 res=0.35 drive=0.3
env1: a=0 d=350 s=0.5 r=80
env2: a=0 d=150 s=0.05
set: mode=mono glide_ms=35 mono_below=140
mod: env2>filter1_cutoff=0.35 macro1>filter1_cutoff=0.3 macro2>env2_decay_ms=0.3 macro3>fx_reverb_mix=0.2 macro4>osc2_level=0.4

= Speed Garage Bass | edm | Warping speed-garage bass: a detuned organ bass whose pitch bends down each hit | edm,bass,garage,warp,organ | 1.1
osc1: table=Hollow_Organ pos=0.6 phase_rand=0 level=0.6
osc2: table=Saw pos=0.3 fine=12 phase_rand=0 level=0.4
sub: shape=sine level=0.35
filter1: type=lp24 cutoff=1200 res=0.3
env1: a=0 d=400 s=0.7 r=90
env2: a=0 d=220 s=0 dc=0.3
set: mode=mono mono_below=140
mod: env2>pitch=0.03 env2>filter1_cutoff=0.2 macro1>filter1_cutoff=0.3 macro2>osc2_fine=0.2 macro3>fx_reverb_mix=0.2 macro4>osc2_level=0.4

= Future House Bass | edm | Metallic, bouncy future-house bass: a resonant comb tone with a pitch blip | edm,bass,futurehouse,metallic,bounce | -0.5
osc1: table=Saw pos=0.1 phase_rand=0 level=0.6
osc2: table=FM_4:1 pos=0.4 phase_rand=0 level=0.3
sub: shape=sine level=0.35
filter1: type=comb cutoff=262 res=0.55 morph=0.2 keytrack=1 mix=0.6
filter2: type=lp24 cutoff=3000 res=0.2
env1: a=0 d=350 s=0.6 r=90
env2: a=0 d=60 s=0
env3: a=0 d=250 s=0
set: mode=mono mono_below=140
mod: env2>pitch=0.04 env3>filter2_cutoff=0.25 macro1>filter2_cutoff=0.3 macro2>filter1_res=0.25 macro3>fx_reverb_mix=0.2 macro4>osc2_level=0.4

= OTT Mid Bass | edm | Hyper-compressed mid bass: every bit of grit pulled up by heavy multiband squash | edm,bass,mid,ott,squashed | -4.6
osc1: table=FM_Roar pos=0.3 phase_rand=0 level=0.6
osc2: table=Saw pos=0 octave=-1 phase_rand=0 level=0.35
filter1: type=lp24 cutoff=3500 res=0.3 drive=0.4
env1: a=1 d=500 s=0.9 r=100
lfo1: sync=1/4 shape=saw_down
comp: mode=multiband amount=0.85
dist: type=sinefold drive_db=8 mix=0.35
set: mode=mono mono_below=140
mod: lfo1>osc1_pos=0.3 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.2 macro4>fx_comp_amount=0.15

= Trance Gate Pad | edm | Airy saw pad chopped by a sixteenth gate: the trance breakdown pulse | edm,pad,trance,gate,rhythmic | 3.5
osc1: table=Saw pos=0.3 unison=7 detune=0.22 width=1.5 level=0.5
osc2: table=Soft_Pad pos=0.5 octave=1 level=0.25
filter1: type=lp24 cutoff=3500 res=0.15
env1: a=100 d=1000 s=0.9 r=700
gate: rate=1/16 pattern=gallop depth=0.65 smooth=0.2
delay: sync=1/8d feedback=0.3 mix=0.12
reverb: size=0.65 mix=0.2
mod: macro1>filter1_cutoff=0.3 macro2>fx_gate_depth=0.35 macro3>fx_reverb_mix=0.3 macro4>fx_gate_smooth=0.5

= Breakdown Pad | edm | Emotional breakdown pad: slow-blooming saws and choir in a long hall | edm,pad,breakdown,emotional,lush | 2.5
osc1: table=Saw pos=0.4 unison=7 detune=0.2 width=1.5 level=0.5
osc2: table=Breath_Choir pos=0.3 level=0.35
filter1: type=lp24 cutoff=2200 res=0.1
env1: a=900 d=1500 s=0.9 r=2500
lfo1: rate=0.12 shape=triangle
reverb: size=0.85 mix=0.3
mod: lfo1>filter1_cutoff=0.05 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.4

= Phonk Bell | edm | Lo-fi cowbell melody tone: a short metallic bell, crushed and drenched | edm,bell,phonk,cowbell,lofi | 9.4
osc1: table=Anvil pos=0.4 phase_rand=0 level=0.85
osc2: table=Square_PWM pos=0.5 semi=7 phase_rand=0 level=0.3
filter1: type=bp cutoff=1000 res=0.3 keytrack=1 mix=0.6
env1: a=0 d=450 s=0 r=250 dc=0.7
dist: type=bitcrush drive_db=6 mix=0.35
reverb: size=0.5 mix=0.15
mod: macro1>filter1_cutoff=0.2 macro2>fx_dist_mix=0.4 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
