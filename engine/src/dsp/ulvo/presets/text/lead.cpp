// The lead presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Collects the melodic lead sounds in one raw string and exposes them as LEAD. A typical block
// pairs one or two oscillators with a filter, sets how notes connect through mode and glide_ms,
// and hangs vibrato, sweeps and macros on the mod lines. The modulation entries refer to modules
// by name, such as osc2_fine or fx_delay_mix, so a change to which oscillator or effect a block
// uses has to be followed through into its mod line.
extern const std::string_view LEAD = R"PRESETS(= Classic Saw Lead | lead | Bright saw lead with a touch of glide, vibrato on the mod wheel | saw,classic,bright,mono | 0.0
osc1: table=Saw pos=0 unison=2 detune=0.08 level=0.7
osc2: table=Saw pos=0 fine=8 level=0.5
filter1: type=lp24 cutoff=3200 res=0.2 keytrack=0.5
env1: a=3 d=500 s=0.85 r=180
env2: a=0 d=400 s=0.3
lfo1: shape=sine rate=5.5
delay: sync=1/8d feedback=0.3 mix=0
set: mode=legato glide_ms=40 glide_legato=1
mod: env2>filter1_cutoff=0.15 macro1>filter1_cutoff=0.3 lfo1>fine=0.06*modwheel macro2>osc2_fine=0.08 macro3>fx_delay_mix=0.35

= Square Lead | lead | Hollow square lead, woody at the bottom, with a delayed vibrato | square,hollow,retro,mono | -1.5
osc1: table=Square_PWM pos=0 level=0.7
osc2: table=Square_PWM pos=0.3 octave=1 level=0.2
filter1: type=lp12 cutoff=2800 res=0.15 keytrack=0.5
env1: a=4 d=400 s=0.9 r=150
lfo1: shape=sine rate=5 fade_ms=400
delay: sync=1/4 feedback=0.25 mix=0
set: mode=mono glide_ms=25
mod: lfo1>fine=0.05 macro1>filter1_cutoff=0.3 macro2>osc1_pos=0.6 macro3>fx_delay_mix=0.35 macro4>osc2_level=0.4

= Sync Lead | lead | Screaming hard-sync lead: the filter envelope sweeps the sync ratio | sync,screaming,aggressive,sweep | 2.4
osc1: table=Saw_Sync_Sweep pos=0.2 level=0.75
filter1: type=lp24 cutoff=5000 res=0.1
env1: a=2 d=600 s=0.85 r=160
env2: a=0 d=700 s=0.2 dc=0.4
lfo1: shape=sine rate=5.5 fade_ms=300
delay: sync=1/8d feedback=0.3 mix=0
set: mode=mono glide_ms=30
mod: env2>osc1_pos=0.5 macro1>filter1_cutoff=0.25 macro2>osc1_pos=0.4 lfo1>fine=0.04 macro3>fx_delay_mix=0.35

= Soft Sine Lead | lead | Gentle sine lead with a breathy edge and a slow vibrato | sine,soft,flute,gentle | -2.0
osc1: table=Sine_to_Saw pos=0.08 level=0.8
noise: type=pink level=0.05 color=0.3
filter1: type=lp12 cutoff=4000
env1: a=40 d=500 s=0.9 r=260
lfo1: shape=sine rate=4.8 fade_ms=600
reverb: size=0.5 mix=0.1
set: mode=legato glide_ms=60 glide_legato=1
mod: lfo1>fine=0.05 macro1>osc1_pos=0.3 macro2>noise_level=0.2 macro3>fx_reverb_mix=0.3 macro4>glide_ms=0.3

= Pluck Lead | lead | Plucky lead: a bright snap that settles to a soft body, echoes behind | pluck,snappy,melodic,delay | 8.4
osc1: table=Double_Saw pos=0.2 level=0.7
filter1: type=lp24 cutoff=900 res=0.25 keytrack=0.6
env1: a=0 d=700 s=0.3 r=250
env2: a=0 d=220 s=0
delay: sync=1/8d feedback=0.35 ping_pong=1 mix=0.2
mod: env2>filter1_cutoff=0.35 macro1>filter1_cutoff=0.25 macro2>env2_decay_ms=0.3 macro3>fx_delay_mix=0.3 macro4>env1_sustain=0.4

= Trance Lead | lead | Wide detuned trance lead with a bright top, long echoes and a hall | trance,supersaw,bright,anthem | 5.8
osc1: table=Saw pos=0 unison=7 detune=0.22 width=1 level=0.65
osc2: table=Saw pos=0 octave=1 unison=3 detune=0.15 level=0.25
filter1: type=lp12 cutoff=6000 res=0.1
env1: a=5 d=500 s=0.9 r=300
delay: sync=1/8d feedback=0.4 ping_pong=1 mix=0.18
reverb: size=0.7 mix=0.15
set: glide_ms=10
mod: macro1>filter1_cutoff=0.25 macro2>osc1_detune=0.2 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.4

= Portamento Lead | lead | Smooth gliding lead: every note slides into the next | glide,portamento,smooth,mono | 2.2
osc1: table=Rounded_Analog pos=0.2 level=0.75
osc2: table=Rounded_Analog pos=0.2 fine=-9 level=0.5
filter1: type=lp24 cutoff=2400 res=0.25 keytrack=0.5
env1: a=8 d=500 s=0.9 r=200
lfo1: shape=triangle rate=5 fade_ms=700
set: mode=mono glide_ms=180
mod: macro1>filter1_cutoff=0.3 lfo1>fine=0.05*macro2 macro4>glide_ms=0.3

= Vowel Lead | lead | Talking lead: a formant filter glides through the vowels | vowel,formant,talking,vocal | 10.5
osc1: table=Saw pos=0 unison=2 detune=0.06 level=0.75
filter1: type=formant cutoff=1000 res=0.6 morph=0.1
lfo1: shape=triangle sync=1/2 retrig=1
env1: a=5 d=500 s=0.9 r=200
set: mode=mono glide_ms=30
mod: lfo1>filter1_morph=0.35 macro1>filter1_cutoff=0.2 macro2>lfo1_rate=0.3 macro4>filter1_res=0.3

= FM Lead | lead | Glassy, biting FM lead whose brightness follows velocity | fm,digital,glassy,bite | -2.3
osc1: table=FM_3:1 pos=0.3 level=0.75
osc2: table=FM_1:1 pos=0.2 octave=1 level=0.2
env1: a=1 d=800 s=0.75 r=220
env2: a=0 d=400 s=0.2
lfo1: shape=sine rate=5.5 fade_ms=400
delay: sync=1/4 feedback=0.3 mix=0
mod: env2>osc1_pos=0.3 velocity>osc1_pos=0.2 macro1>osc1_pos=0.4 lfo1>fine=0.04*macro2 macro3>fx_delay_mix=0.35

= Distorted Lead | lead | Overdriven saw lead, all grit and sustain | distorted,rock,gritty,overdrive | -4.0
osc1: table=Saw pos=0 unison=3 detune=0.08 level=0.7
filter1: type=lp24 cutoff=4000 res=0.15
env1: a=2 d=500 s=1 r=200
dist: type=fuzz drive_db=22 tone_hz=5500 pre_hz=200 mix=0.9
lfo1: shape=sine rate=5.5 fade_ms=500
set: mode=mono glide_ms=20
mod: macro1>fx_dist_tone_hz=0.3 macro2>fx_dist_drive_db=0.3 lfo1>fine=0.05*modwheel macro4>filter1_cutoff=0.3

= Chiptune Lead | lead | Game-console pulse lead with an arpeggio-style octave flick on the attack | chiptune,8bit,retro,game | 3.3
osc1: table=Duty_Steps pos=0.35 phase_rand=0 level=0.7
env1: a=0 d=300 s=0.8 r=40 dc=0
env2: a=0 d=60 s=0 dc=-1
lfo1: shape=square rate=7 fade_ms=350
set: mode=mono
mod: env2>pitch=0.25 lfo1>fine=0.05 macro1>osc1_pos=0.6 macro2>lfo1_rate=0.3 macro4>env2_decay_ms=0.4

= Laser Lead | lead | Zapping lead: each note dives from high up, resonant and bright | laser,zap,sci-fi,resonant | -1.7
osc1: table=Square_Sync_Sweep pos=0.4 level=0.7
filter1: type=lp24 cutoff=2500 res=0.55
env1: a=0 d=600 s=0.8 r=180
env2: a=0 d=120 s=0 dc=0.8
delay: sync=1/16 feedback=0.45 ping_pong=1 mix=0.15
set: mode=mono
mod: env2>pitch=0.25 env2>filter1_cutoff=0.3 macro1>filter1_res=0.3 macro2>osc1_pos=0.4 macro3>fx_delay_mix=0.3 macro4>env2_decay_ms=0.4

= Detuned Fifths | lead | Two saws a fifth apart, slightly detuned: big, open, synth-pop lead | fifths,detuned,wide,poly | 2.1
osc1: table=Saw pos=0.1 unison=2 detune=0.1 level=0.6
osc2: table=Saw pos=0.1 semi=7 fine=6 unison=2 detune=0.1 level=0.5
filter1: type=lp24 cutoff=3000 res=0.2 keytrack=0.4
env1: a=5 d=600 s=0.85 r=220
chorus: rate_hz=0.5 depth_ms=3 mix=0.25
set: glide_ms=15
mod: macro1>filter1_cutoff=0.3 macro2>osc2_fine=0.1 macro3>fx_chorus_mix=0.35 macro4>osc2_semi=-0.2

= Whistle | lead | Pure whistled tone: near-sine with breath, a slow vibrato and a small scoop | whistle,pure,breath,gentle | 6.9
osc1: table=Sine_Sync_Sweep pos=0.05 level=0.8
noise: type=white level=0.04 color=0.6
filter1: type=bp cutoff=2000 res=0.2 keytrack=1 mix=0.3
env1: a=30 d=400 s=0.9 r=180
env2: a=0 d=90 s=0
lfo1: shape=sine rate=5.8 fade_ms=250
reverb: size=0.4 mix=0.12
set: mode=legato glide_ms=70 glide_legato=1
mod: env2>pitch=-0.01 lfo1>fine=0.06 macro1>noise_level=0.2 macro2>lfo1_rate=0.2 macro3>fx_reverb_mix=0.3 macro4>glide_ms=0.3
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
