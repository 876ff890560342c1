// The fx presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Holds the effect sounds as one raw string literal and publishes it through FX, a view onto
// static storage, so a reader can keep pieces of it for the life of the program. Each preset is a
// block: a line starting with = carries five fields split by |, then come lines of the form
// module: key=value, and a blank line parts it from the next. The mod lines join the modules, each
// entry reading source>target=amount. The main movement comes from env2 or lfo1 acting on pitch,
// cutoff or noise level, while env1 shapes loudness.
extern const std::string_view FX = R"PRESETS(= Noise Riser | fx | White-noise riser: a band-pass sweeps up while the noise swells over four seconds | riser,noise,build,sweep | 10.2
osc1: level=0
noise: type=white level=0.8 width=1
filter1: type=bp cutoff=300 res=0.4
env1: a=3500 d=500 s=1 r=600 ac=-0.5
env2: a=4000 d=100 s=1 ac=-0.4
reverb: size=0.7 mix=0.2
mod: env2>filter1_cutoff=0.6 macro1>filter1_res=0.4 macro2>env2_attack_ms=-0.2 macro3>fx_reverb_mix=0.3 macro4>noise_color=0.5

= Pitch Riser | fx | Detuned saws climbing two octaves: the classic build-up | riser,pitch,build,tension | 4.1
osc1: table=Saw pos=0 unison=5 detune=0.25 width=1.2 level=0.6
filter1: type=lp24 cutoff=1200 res=0.2
env1: a=1500 d=500 s=1 r=600
env2: a=4000 d=100 s=1 ac=-0.3
reverb: size=0.7 mix=0.2
mod: env2>pitch=0.5 env2>filter1_cutoff=0.4 macro1>filter1_cutoff=0.3 macro2>env2_attack_ms=-0.2 macro3>fx_reverb_mix=0.3 macro4>osc1_detune=0.3

= Downlifter | fx | Falling noise and tone: the sweep down after a drop | downlifter,fall,sweep,transition | 2.7
osc1: table=Saw pos=0.2 unison=3 detune=0.2 level=0.4
noise: type=white level=0.6
filter1: type=lp24 cutoff=9000 res=0.3
env1: a=0 d=3000 s=0 r=1000 dc=0.3
env2: a=0 d=2800 s=0 dc=0.2
reverb: size=0.75 mix=0.25
mod: env2>pitch=0.3 env2>filter1_cutoff=0.2 macro1>filter1_res=0.3 macro2>env2_decay_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>noise_level=-0.3

= Impact | fx | Cinematic impact: a deep boom, a noise crack and a long hall tail | impact,hit,boom,cinematic | -2.7
osc1: table=Basic_Shapes pos=0 octave=-2 phase_rand=0 level=0.9
noise: type=brown level=0.6
filter1: type=lp24 cutoff=3000 res=0.1
env1: a=0 d=1200 s=0 r=1200 dc=0.7
env2: a=0 d=150 s=0 dc=0.6
env3: a=0 d=300 s=0 dc=0.7
dist: type=soft drive_db=8 mix=0.5
reverb: size=0.9 mix=0.3
set: velocity_amp=0.3
mod: env2>pitch=0.25 env3>noise_level=0.3 macro1>filter1_cutoff=0.3 macro2>fx_dist_drive_db=0.3 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= Sub Drop | fx | Sub drop: a sine that falls two octaves over two seconds | subdrop,sub,drop,808 | -3.2
osc1: table=Basic_Shapes pos=0 octave=-1 phase_rand=0 level=0.9
env1: a=0 d=2400 s=0 r=600 dc=0.2
env2: a=0 d=2000 s=0 dc=-0.2
dist: type=soft drive_db=6 mix=0.4
reverb: size=0.5 mix=0
set: mono_below=200 velocity_amp=0.3
mod: env2>pitch=0.5 macro1>fx_dist_drive_db=0.4 macro2>env2_decay_ms=0.3 macro3>fx_reverb_mix=0.2 macro4>osc1_pos=0.3

= Laser Zap | fx | Sci-fi laser zap: a fast pitch dive through a resonant filter | laser,zap,sci-fi,shot | -1.2
osc1: table=Square_Sync_Sweep pos=0.5 phase_rand=0 level=0.7
filter1: type=lp24 cutoff=3000 res=0.6
env1: a=0 d=350 s=0 r=150 dc=0.5
env2: a=0 d=250 s=0 dc=0.5
delay: sync=1/16 feedback=0.4 mix=0.15
mod: env2>pitch=0.5 env2>filter1_cutoff=0.3 macro1>filter1_res=0.3 macro2>env2_decay_ms=0.3 macro3>fx_delay_mix=0.3 macro4>osc1_pos=0.4

= Keela | fx | A wailing, swooping siren: the pitch sweeps up and down in a slow cycle | siren,wail,swoop,alarm | 3.5
osc1: table=Triangle_Sync pos=0.3 level=0.7
osc2: table=Basic_Shapes pos=0.66 fine=10 level=0.3
filter1: type=lp12 cutoff=4000
lfo1: shape=triangle rate=0.8
env1: a=40 d=400 s=1 r=400
delay: sync=1/8d feedback=0.4 mix=0.2
reverb: size=0.6 mix=0.15
mod: lfo1>pitch=0.12 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>osc1_pos=0.4

= Wind | fx | Howling wind: filtered noise whose resonant band gusts up and down | wind,noise,weather,ambient | 18.9
osc1: level=0
noise: type=pink level=0.9 width=1
filter1: type=bp cutoff=700 res=0.55
env1: a=1200 d=500 s=1 r=2000
lfo1: shape=smooth_random rate=0.35 retrig=0
lfo2: shape=smooth_random rate=0.9 retrig=0
reverb: size=0.7 mix=0.2
mod: lfo1>filter1_cutoff=0.2 lfo2>level_db=0.06 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>filter1_res=0.3

= Reverse Swell | fx | Reversed-sounding swell: a chord sucked in from nothing, cut off at its peak | reverse,swell,suck,transition | 2.9
osc1: table=Soft_Saw_Stack pos=0.5 unison=4 detune=0.15 width=1.2 level=0.6
filter1: type=lp24 cutoff=600 res=0.2
env1: a=2000 d=10 s=1 r=30 ac=-0.7
env2: a=2000 d=10 s=1 ac=-0.6
reverb: size=0.8 mix=0.3
mod: env2>filter1_cutoff=0.4 macro1>filter1_cutoff=0.3 macro2>env1_attack_ms=0.2 macro3>fx_reverb_mix=0.3 macro4>osc1_detune=0.2

= Glitch Burst | fx | Burst of digital glitches: random stepped pitch and bit-crushed stutters | glitch,digital,burst,stutter | 2.4
osc1: table=Shift_Register pos=0.3 phase_rand=0 level=0.6
noise: type=digital level=0.2
lfo1: shape=sample_hold rate=24 retrig=1
lfo2: shape=sample_hold rate=17 retrig=1
env1: a=0 d=900 s=0 r=200 dc=0.5
dist: type=bitcrush drive_db=12 mix=0.6
gate: rate=1/32 pattern=broken depth=1 smooth=0
reverb: size=0.4 mix=0
mod: lfo1>pitch=0.3 lfo2>osc1_pos=0.6 macro1>fx_dist_drive_db=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>noise_level=0.3

= Vinyl Crackle | fx | Record-surface crackle and hiss to lay under a track | vinyl,crackle,lofi,noise | -3.2
osc1: level=0
noise: type=white level=0.35 color=0.6
filter1: type=hp12 cutoff=1500
lfo1: shape=sample_hold rate=45 retrig=0
lfo2: shape=sample_hold rate=7 retrig=0
env1: a=20 d=300 s=1 r=300
dist: type=hard drive_db=18 mix=0.7
mod: lfo1>noise_level=0.5 lfo2>noise_color=0.3 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.2 macro4>noise_level=0.3
reverb: size=0.3 mix=0
mod: macro3>fx_reverb_mix=0.2

= Tension Drone | fx | Dark suspense drone: a low cluster slowly rising in pitch and grit | tension,drone,suspense,horror | 4.5
osc1: table=Gong pos=0.3 octave=-1 unison=3 detune=0.2 level=0.55
osc2: table=Saw pos=0.3 octave=-1 semi=1 level=0.35
filter1: type=lp24 cutoff=600 res=0.3
env1: a=1500 d=1000 s=1 r=2500
env2: a=8000 d=100 s=1
lfo1: shape=smooth_random rate=0.2 retrig=0
dist: type=tube drive_db=4 mix=0.4
reverb: size=0.85 mix=0.25
mod: env2>pitch=0.04 env2>fx_dist_drive_db=0.3 lfo1>filter1_cutoff=0.08 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.3
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
