// The synthwave presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Collects the synthwave presets, from basses and leads through keys, pads and plucks to a drum
// sound, in one text constant. Every entry is complete in itself, with no "@" line, so one can be
// edited without altering its neighbours. Each describes its sources, filter, envelopes and
// effects, then connects them in a mod line that also gives all four macros a job. The category
// field is the same throughout, and the tags tell a bass from a pad.
extern const std::string_view SYNTHWAVE = R"PRESETS(= Outrun Bass | synthwave | Driving eighth-note bass: a bright saw plucked through a snappy low-pass | synthwave,bass,outrun,saw,driving | 2.4
osc1: table=Saw pos=0.1 phase_rand=0 level=0.65
osc2: table=Saw pos=0.1 fine=7 phase_rand=0 level=0.4
filter1: type=lp24 cutoff=700 res=0.3
env1: a=0 d=300 s=0.5 r=80
env2: a=0 d=160 s=0.1
set: mode=mono mono_below=130
mod: env2>filter1_cutoff=0.35 macro1>filter1_cutoff=0.3 macro2>osc2_fine=0.15 macro3>fx_delay_mix=0.3 macro4>filter1_res=0.3
delay: sync=1/8 mix=0

= Pulse Bass | synthwave | Hollow pulse bass with a touch of width sweep | synthwave,bass,pulse,square,analog | 3.6
osc1: table=Square_PWM pos=0.35 phase_rand=0 level=0.65
sub: shape=square level=0.25
filter1: type=lp24 cutoff=900 res=0.25
env1: a=0 d=350 s=0.6 r=90
env2: a=0 d=200 s=0.1
lfo1: rate=0.4 shape=triangle
set: mode=mono mono_below=130
mod: env2>filter1_cutoff=0.3 lfo1>osc1_pos=0.15 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.2 macro4>sub_level=0.4

= Midnight Sub | synthwave | Dark, soft triangle sub for night-time grooves | synthwave,sub,bass,dark,soft | 0.5
osc1: table=Square_Tri pos=0.9 phase_rand=0 level=0.8
filter1: type=lp24 cutoff=400
env1: a=3 d=500 s=0.9 r=120
set: mode=legato glide_ms=40 mono_below=140
mod: macro1>filter1_cutoff=0.3 macro2>glide_ms=0.1 macro3>fx_reverb_mix=0.2 macro4>osc1_pos=-0.4

= Darksynth Bass | synthwave | Menacing distorted bass: twin saws, ladder filter and tube drive | synthwave,bass,darksynth,distorted,heavy | 4.2
osc1: table=Saw pos=0 unison=2 detune=0.1 phase_rand=0 level=0.6
osc2: table=Saw pos=0 octave=-1 phase_rand=0 level=0.4
filter1: type=ladder cutoff=600 res=0.35 drive=0.6
env1: a=0 d=400 s=0.8 r=100
env2: a=0 d=250 s=0.2
dist: type=tube drive_db=14 mix=0.6 pre_hz=120
set: mode=mono mono_below=130
mod: env2>filter1_cutoff=0.3 macro1>filter1_cutoff=0.3 macro2>filter1_res=0.3 macro3>fx_reverb_mix=0.2 macro4>fx_dist_drive_db=0.4

= Night Drive Lead | synthwave | Soaring saw lead with slow vibrato, glide and a big dotted echo | synthwave,lead,saw,soaring,delay | 2.9
osc1: table=Saw pos=0.2 unison=3 detune=0.12 level=0.55
osc2: table=Saw pos=0.2 octave=-1 fine=-5 level=0.3
filter1: type=lp24 cutoff=3500 res=0.15 keytrack=0.4
env1: a=15 d=600 s=0.9 r=350
lfo1: rate=5 fade_ms=500
delay: sync=1/8d feedback=0.4 mix=0.2
reverb: size=0.7 mix=0.2
set: mode=legato glide_ms=60
mod: lfo1>fine=0.05 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.2 macro3>fx_delay_mix=0.3 macro4>glide_ms=0.15

= Sync Sweep Lead | synthwave | Hard-sync lead whose sync sweeps on every note like an old polysynth | synthwave,lead,sync,sweep,retro | 5.8
osc1: table=Saw_Sync_Sweep pos=0.1 phase_rand=0 level=0.6
filter1: type=lp24 cutoff=5000 res=0.1
env1: a=2 d=500 s=0.9 r=250
env2: a=0 d=700 s=0.15 dc=0.4
delay: sync=1/8d feedback=0.3 mix=0.12
reverb: size=0.6 mix=0.12
set: mode=legato glide_ms=30
mod: env2>osc1_pos=0.6 macro1>filter1_cutoff=0.3 macro2>env2_decay_ms=0.3 macro3>fx_delay_mix=0.3 macro4>osc1_pos=0.4

= Arcade Lead | synthwave | Bleepy console lead: a duty-stepping pulse with a quick vibrato | synthwave,lead,arcade,chiptune,8bit | 6.4
osc1: table=Duty_Steps pos=0.3 phase_rand=0 level=0.55
env1: a=0 d=300 s=0.8 r=80
lfo1: rate=6 fade_ms=250
set: mode=mono
mod: lfo1>fine=0.06 macro1>osc1_pos=0.5 macro2>lfo1_rate=0.3 macro3>fx_delay_mix=0.3 macro4>fx_dist_mix=0.5
dist: type=bitcrush drive_db=4 mix=0
delay: sync=1/8 feedback=0.3 mix=0.1

= Drift Lead | synthwave | Lazy, slightly detuned lead that drifts in pitch like a tired tape | synthwave,lead,drift,tape,lofi | 6.7
osc1: table=Rounded_Analog pos=0.3 phase_rand=0 level=0.6
osc2: table=Triangle_Saw pos=0.5 fine=9 level=0.3
filter1: type=lp12 cutoff=3000 keytrack=0.4
env1: a=20 d=600 s=0.85 r=400
lfo1: shape=smooth_random rate=0.6
chorus: rate_hz=0.4 mix=0.3
reverb: size=0.6 mix=0.15
set: mode=legato glide_ms=80
mod: lfo1>fine=0.04 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_fine=0.1

= Juno Poly | synthwave | Bright, chorused poly saw for chords: the classic eighties chorus wash | synthwave,poly,chords,chorus,saw | 4.0
osc1: table=Saw pos=0.15 level=0.55
osc2: table=Square_PWM pos=0.3 level=0.3
sub: shape=square level=0.2
filter1: type=lp24 cutoff=2800 res=0.2 keytrack=0.4
env1: a=5 d=800 s=0.75 r=400
env2: a=0 d=500 s=0.3
lfo1: rate=0.5 shape=triangle
chorus: rate_hz=0.5 depth_ms=4 mix=0.5
reverb: size=0.5 mix=0.12
mod: env2>filter1_cutoff=0.15 lfo1>osc2_pos=0.2 macro1>filter1_cutoff=0.3 macro2>fx_chorus_rate_hz=0.3 macro3>fx_reverb_mix=0.3 macro4>sub_level=0.4

= Vapor Keys | synthwave | Washed-out electric keys, slowed and warped like an old cassette | synthwave,keys,vapor,lofi,ep | 10.3
osc1: table=FM_Keys pos=0.2 phase_rand=0 level=0.6
osc2: table=Tine pos=0.1 level=0.2
filter1: type=lp12 cutoff=2200
env1: a=2 d=2000 s=0.4 r=600
lfo1: rate=0.7 shape=sine
chorus: rate_hz=0.3 depth_ms=5 mix=0.45
reverb: size=0.65 mix=0.2
mod: lfo1>fine=0.03 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>fx_chorus_depth_ms=0.3

= Crystal EP | synthwave | Glassy FM electric piano with a bell-bright attack | synthwave,keys,ep,fm,crystal | 5.7
osc1: table=FM_Keys pos=0.5 phase_rand=0 level=0.55
osc2: table=FM_Glass pos=0.3 octave=1 phase_rand=0 level=0.2
env1: a=0 d=2200 s=0.3 r=500 dc=0.6
env2: a=0 d=350 s=0
chorus: rate_hz=0.6 mix=0.3
reverb: size=0.55 mix=0.16
set: velocity_amp=0.7
mod: env2>osc2_level=0.4 velocity>osc1_pos=0.2 macro1>osc1_pos=0.4 macro2>fx_chorus_depth_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.4

= Chrome Bells | synthwave | Shiny digital bells ringing out over a chorus | synthwave,bell,chrome,digital,fm | 5.1
osc1: table=FM_Bell pos=0.4 phase_rand=0 level=0.55
osc2: table=Chime pos=0.3 octave=1 phase_rand=0 level=0.2
env1: a=0 d=2800 s=0 r=1200 dc=0.6
env2: a=0 d=600 s=0
chorus: rate_hz=0.7 mix=0.3
reverb: size=0.65 mix=0.2
mod: env2>osc1_pos=0.3 macro1>osc1_pos=0.4 macro2>osc2_level=0.4 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= Neon Pad | synthwave | Glowing analog pad: slow saw stack opening in a warm hall | synthwave,pad,neon,warm,analog | 6.4
osc1: table=Saw pos=0.3 unison=5 detune=0.18 width=1.3 level=0.55
osc2: table=Square_PWM pos=0.4 octave=-1 level=0.3
filter1: type=lp24 cutoff=1500 res=0.2
env1: a=700 d=1500 s=0.9 r=1800
env2: a=1500 d=2000 s=0.6
lfo1: rate=0.3 shape=triangle
chorus: mix=0.35
reverb: size=0.75 mix=0.25
mod: env2>filter1_cutoff=0.15 lfo1>osc2_pos=0.3 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>env1_attack_ms=0.3

= Tape Memory Pad | synthwave | Warbling pad like a worn tape of an old chord | synthwave,pad,tape,wobble,nostalgic | 7.1
osc1: table=Morning pos=0.3 unison=4 detune=0.12 level=0.55
osc2: table=Rounded_Analog pos=0.5 level=0.3
filter1: type=lp12 cutoff=2000
noise: type=pink level=0.04 color=-0.3
env1: a=500 d=1500 s=0.9 r=1500
lfo1: rate=0.5 shape=sine
lfo2: shape=smooth_random rate=0.3
chorus: rate_hz=0.25 depth_ms=4 mix=0.35
reverb: size=0.6 mix=0.2
mod: lfo1>fine=0.04 lfo2>filter1_cutoff=0.05 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>noise_level=0.3

= Hall Choir | synthwave | Synthetic choir in a big eighties hall: a soft, breathy ah | synthwave,choir,vocal,hall,pad | 6.8
osc1: table=Alto_Vowels pos=0 unison=4 detune=0.12 width=1.3 level=0.55
osc2: table=Choir pos=0.3 level=0.35
filter1: type=formant cutoff=1000 res=0.4 morph=0 mix=0.5
env1: a=400 d=1500 s=0.9 r=1500
lfo1: rate=0.2 shape=triangle
reverb: size=0.9 damping=0.35 mix=0.3
mod: lfo1>osc1_pos=0.1 macro1>filter1_mix=0.4 macro2>filter1_morph=0.5 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.4

= Horizon Saws | synthwave | Wide saw chords over the horizon: a bright poly stack with a slow filter sweep | synthwave,saw,chords,wide,sweep | 6.6
osc1: table=Saw pos=0.1 unison=7 detune=0.2 width=1.5 level=0.5
osc2: table=Saw pos=0.2 octave=1 unison=3 detune=0.15 level=0.25
filter1: type=lp24 cutoff=1800 res=0.2
env1: a=150 d=1000 s=0.9 r=900
lfo1: rate=0.1 shape=triangle
chorus: mix=0.3
reverb: size=0.7 mix=0.2
mod: lfo1>filter1_cutoff=0.1 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.4

= Strings 84 | synthwave | String machine of the mid-eighties: ensemble-chorused saws, soft attack | synthwave,strings,ensemble,machine,pad | 10.1
osc1: table=Strings pos=0.6 unison=5 detune=0.15 width=1.2 level=0.55
osc2: table=Saw pos=0.4 octave=1 level=0.2
filter1: type=lp12 cutoff=3500
env1: a=300 d=1000 s=0.9 r=800
chorus: rate_hz=3 depth_ms=2 mix=0.5
dimension: amount=0.5 mix=0.4
reverb: size=0.6 mix=0.18
mod: macro1>filter1_cutoff=0.3 macro2>fx_chorus_rate_hz=0.3 macro3>fx_reverb_mix=0.3 macro4>env1_attack_ms=0.3

= Sunset Brass | synthwave | Warm synth-brass swell: a saw pair whose filter blooms after the attack | synthwave,brass,synth,swell,warm | 2.6
osc1: table=Saw pos=0.2 unison=3 detune=0.1 level=0.55
osc2: table=Brass pos=0.4 level=0.35
filter1: type=lp24 cutoff=800 res=0.15
env1: a=60 d=800 s=0.85 r=400
env2: a=120 d=600 s=0.4
chorus: mix=0.25
reverb: size=0.55 mix=0.15
mod: env2>filter1_cutoff=0.3 macro1>filter1_cutoff=0.3 macro2>env2_attack_ms=0.2 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.4

= Rooftop Stab | synthwave | Gated-reverb brass-saw stab, the big snap of the era | synthwave,stab,brass,gated,chords | 1.7
osc1: table=Saw pos=0.1 unison=4 detune=0.15 phase_rand=0 level=0.55
osc2: table=FM_Brass pos=0.5 phase_rand=0 level=0.3
filter1: type=lp24 cutoff=2000 res=0.2
env1: a=0 d=300 s=0 r=200 dc=0.6
env2: a=0 d=150 s=0
reverb: size=0.5 mix=0.2
mod: env2>filter1_cutoff=0.3 macro1>filter1_cutoff=0.3 macro2>osc2_level=0.4 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= Analog Pluck | synthwave | Round analog pluck with a resonant ping and a soft echo | synthwave,pluck,analog,round,delay | 5.3
osc1: table=Rounded_Analog pos=0.2 phase_rand=0 level=0.6
osc2: table=Square_PWM pos=0.2 fine=6 phase_rand=0 level=0.3
filter1: type=lp24 cutoff=700 res=0.4 keytrack=0.5
env1: a=0 d=400 s=0 r=200 dc=0.7
env2: a=0 d=200 s=0
delay: sync=1/8d feedback=0.3 mix=0.15
mod: env2>filter1_cutoff=0.35 macro1>filter1_cutoff=0.3 macro2>env2_decay_ms=0.3 macro3>fx_delay_mix=0.3 macro4>filter1_res=0.3

= Laser Harp | synthwave | Shimmering laser harp: a bright pluck that zaps down a little into a long echo | synthwave,harp,laser,pluck,bright | 14.4
osc1: table=Bright_Saw pos=0.5 unison=3 detune=0.1 phase_rand=0 level=0.8
osc2: table=Sine_Sync_Wide pos=0.4 octave=1 phase_rand=0 level=0.2
filter1: type=lp24 cutoff=3000 res=0.2 keytrack=0.5
env1: a=0 d=700 s=0.1 r=500 dc=0.6
env2: a=0 d=40 s=0
delay: sync=1/8d feedback=0.45 ping_pong=1 mix=0.22
reverb: size=0.65 mix=0.18
mod: env2>pitch=0.03 macro1>filter1_cutoff=0.3 macro2>osc2_pos=0.4 macro3>fx_delay_mix=0.3 macro4>osc2_level=0.4

= Retro Arp | synthwave | Tight, bright square arp note: short, clean, made for sixteenths | synthwave,arp,square,short,retro | 12.0
osc1: table=Square_PWM pos=0.2 phase_rand=0 level=0.6
osc2: table=Saw pos=0.1 octave=1 phase_rand=0 level=0.2
filter1: type=lp24 cutoff=1500 res=0.3 keytrack=0.5
env1: a=0 d=180 s=0.1 r=80 dc=0.7
env2: a=0 d=100 s=0
delay: sync=1/16 feedback=0.25 mix=0.12
mod: env2>filter1_cutoff=0.3 macro1>filter1_cutoff=0.3 macro2>osc1_pos=0.4 macro3>fx_delay_mix=0.3 macro4>osc2_level=0.4

= Cruise Sequence | synthwave | Sequencer bass-lead note with a filter that steps through a bar by itself | synthwave,sequence,steps,filter,bass | 2.6
osc1: table=Saw pos=0.2 phase_rand=0 level=0.6
sub: shape=square level=0.25
filter1: type=lp24 cutoff=600 res=0.4
env1: a=0 d=400 s=0.7 r=100
lfo1: steps=1,0.2,0.6,0,0.8,0.2,0.5,0 sync=1/2
delay: sync=1/8d feedback=0.3 mix=0.1
set: mode=mono
mod: lfo1>filter1_cutoff=0.25 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_delay_mix=0.3 macro4>filter1_res=0.3

= Hex Tom | synthwave | Electronic tom of the era: sine body swooping down, a little noise, gated room | synthwave,drum,tom,electronic,retro | 2.8
osc1: table=Basic_Shapes pos=0.05 phase_rand=0 octave=-1 level=0.85
noise: type=pink level=0.25
filter1: type=lp24 cutoff=3500
env1: a=0 d=450 s=0 r=150 dc=0.6
env2: a=0 d=300 s=0 dc=0.4
env3: a=0 d=30 s=0
reverb: size=0.35 damping=0.5 mix=0.15
set: velocity_amp=0.7
mod: env2>pitch=0.12 env3>noise_level=0.3 macro1>filter1_cutoff=0.3 macro2>env2_decay_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
