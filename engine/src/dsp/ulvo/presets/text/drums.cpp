// The drums presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Holds the percussion presets as a single constant text, from kicks and snares to cymbals and
// hand percussion. An entry is either written out in full or starts with an "@" line naming an
// earlier entry and then states just the lines that differ. In both forms short envelopes shape
// the hit: env1 sets its overall length, while env2 and env3 are mostly routed to pitch, level or
// cutoff for the first moments. Because variants lean on their base, a change to a base entry has
// to be judged against the sounds that name it.
extern const std::string_view DRUMS = R"PRESETS(= Kick Punch | drums | Punchy kick: a tight sine body with a fast pitch snap and a click | kick,punch,tight,house | 1.4
osc1: table=Basic_Shapes pos=0 octave=-2 semi=-3 phase_rand=0 level=0.9
noise: type=white level=0 color=0.4
env1: a=0 d=380 s=0 r=380 dc=0.6
env2: a=0 d=45 s=0 dc=0.7
env3: a=0 d=6 s=0
dist: type=soft drive_db=6 mix=0.5
set: mono_below=200 velocity_amp=0.4
mod: env2>pitch=0.45 env3>noise_level=0.4 macro1>fx_dist_drive_db=0.4 macro2>env2_decay_ms=0.3 macro4>env1_decay_ms=0.3
reverb: size=0.2 mix=0
mod: macro3>fx_reverb_mix=0.2

= Kick Deep | drums | Deep, round kick with a long low tail | kick,deep,round,techno | -1.3
@ Kick Punch
osc1: semi=-5
env1: a=0 d=800 s=0 r=800 dc=0.55
env2: a=0 d=70 s=0 dc=0.6
mod: env2>pitch=0.4

= Kick Hard | drums | Hard, distorted kick: clipped body and a bright attack | kick,hard,distorted,hardstyle | -6.5
@ Kick Punch
osc1: table=Warm_Clip pos=0.5 semi=-2
env1: a=0 d=450 s=0 r=450 dc=0.5
env2: a=0 d=35 s=0 dc=0.8
dist: type=hard drive_db=18 tone_hz=8000 mix=0.9
mod: env2>pitch=0.55 env3>noise_level=0.6

= Kick 808 | drums | Booming 808-style kick: a long sine with a slow pitch settle | kick,808,boom,trap | -2.9
osc1: table=Basic_Shapes pos=0 octave=-2 semi=-5 phase_rand=0 level=0.9
env1: a=0 d=1200 s=0 r=1200 dc=0.5
env2: a=0 d=90 s=0 dc=0.6
dist: type=soft drive_db=8 mix=0.4
set: mono_below=200 velocity_amp=0.4
mod: env2>pitch=0.3 macro1>fx_dist_drive_db=0.4 macro2>env2_decay_ms=0.3 macro4>env1_decay_ms=0.3
reverb: size=0.2 mix=0
mod: macro3>fx_reverb_mix=0.2

= Snare Tight | drums | Tight snare: a short tonal body under crisp noise | snare,tight,crisp,pop | 7.6
osc1: table=Basic_Shapes pos=0.33 octave=-1 semi=-7 phase_rand=0 level=0.6
noise: type=white level=0.7 color=0.3 route=filter1
filter1: type=hp12 cutoff=1200 mix=0.7
env1: a=0 d=180 s=0 r=180 dc=0.6
env2: a=0 d=30 s=0 dc=0.6
env3: a=0 d=60 s=0 dc=0.5
reverb: size=0.3 mix=0.08
mod: env2>pitch=0.08 env3>osc1_level=0.3 macro1>filter1_cutoff=0.3 macro2>env1_decay_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>noise_level=-0.3

= Snare Fat | drums | Fat snare: a deep body, long noise and a small room | snare,fat,deep,rock | 4.6
@ Snare Tight
osc1: semi=-10 level=0.75
filter1: cutoff=700
env1: a=0 d=320 s=0 r=320 dc=0.55
dist: type=soft drive_db=6 mix=0.5
reverb: size=0.4 mix=0.12

= Snare 909 | drums | Drum-machine snare: two tuned tones and a bright, hissing noise | snare,909,drum-machine,house | 7.9
osc1: table=Basic_Shapes pos=0.33 octave=-1 semi=-6 phase_rand=0 level=0.55
osc2: table=Basic_Shapes pos=0 octave=-1 semi=4 phase_rand=0 level=0.3
noise: type=white level=0.6 route=filter1
filter1: type=hp24 cutoff=2500 mix=0.8
env1: a=0 d=230 s=0 r=230 dc=0.6
env2: a=0 d=25 s=0
env3: a=0 d=70 s=0
mod: env2>pitch=0.06 env3>osc1_level=0.3 macro1>filter1_cutoff=0.3 macro2>env1_decay_ms=0.3 macro4>osc2_level=0.3
reverb: size=0.3 mix=0
mod: macro3>fx_reverb_mix=0.3

= Rimshot | drums | Rimshot: a hard wooden crack with a short ring | rimshot,rim,crack,latin | 15.8
osc1: table=Basic_Shapes pos=0.33 semi=-2 phase_rand=0 level=0.6
osc2: table=FM_Wood pos=0.5 octave=1 phase_rand=0 level=0.4
noise: type=white level=0.4
filter1: type=bp cutoff=1700 res=0.4 mix=0.7
env1: a=0 d=70 s=0 r=70 dc=0.7
comp: threshold_db=-30 ratio=3 attack_ms=1 release_ms=60 makeup_db=8
env2: a=0 d=10 s=0
mod: env2>pitch=0.05 macro1>filter1_cutoff=0.3 macro2>env1_decay_ms=0.3 macro4>osc2_level=0.3
reverb: size=0.3 mix=0
mod: macro3>fx_reverb_mix=0.3

= Clap | drums | Hand clap: a flutter of noise bursts into a short tail | clap,handclap,house,trap | 16.2
osc1: level=0
noise: type=white level=0.6 width=0.5
filter1: type=bp cutoff=1200 res=0.25
lfo1: shape=square rate=95 retrig=1
env1: a=0 d=250 s=0 r=250 dc=0.7
env3: a=0 d=35 s=0 dc=0
comp: threshold_db=-36 ratio=4 attack_ms=2 release_ms=80 makeup_db=12
reverb: size=0.3 mix=0.12
mod: lfo1>noise_level=0.4*env3 macro1>filter1_cutoff=0.3 macro2>env1_decay_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>lfo1_rate=0.3

= Snap | drums | Finger snap: a tiny, sharp burst of high noise | snap,finger,click,lofi | 17.4
osc1: level=0
noise: type=white level=0.7
filter1: type=bp cutoff=2500 res=0.35
env1: a=0 d=90 s=0 r=90 dc=0.8
env2: a=0 d=12 s=0
comp: threshold_db=-36 ratio=4 attack_ms=1 release_ms=60 makeup_db=12
reverb: size=0.3 mix=0.08
mod: env2>filter1_cutoff=0.1 macro1>filter1_cutoff=0.3 macro2>env1_decay_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>filter1_res=0.3

= Hat Closed | drums | Closed hi-hat: short, bright, metallic tick | hihat,closed,tick,metallic | 10.0
osc1: table=Cymbal_Wash pos=0.5 octave=2 phase_rand=0 level=0.35
noise: type=white level=0.6
filter1: type=hp24 cutoff=7500 res=0.1
env1: a=0 d=60 s=0 r=60 dc=0.7
reverb: size=0.2 mix=0
mod: macro1>filter1_cutoff=0.2 velocity>env1_decay_ms=0.1 macro2>env1_decay_ms=0.3 macro3>fx_reverb_mix=0.2 macro4>osc1_level=0.3

= Hat Open | drums | Open hi-hat: a sizzling, ringing metallic wash | hihat,open,sizzle,disco | 1.9
@ Hat Closed
env1: a=0 d=480 s=0 r=480 dc=0.5
filter1: cutoff=6500

= Hat Pedal | drums | Pedal hi-hat: the soft chick of cymbals closing | hihat,pedal,chick,jazz | 16.4
@ Hat Closed
filter1: type=bp cutoff=5000 res=0.2
env1: a=3 d=45 s=0 r=45 dc=0.6

= Shaker | drums | Shaker: a soft swish of beads, rising then falling | shaker,percussion,swish,latin | 9.5
osc1: level=0
noise: type=white level=0.6
filter1: type=hp12 cutoff=5000 res=0.1
env1: a=25 d=120 s=0 r=120 dc=0.5 ac=-0.3
reverb: size=0.3 mix=0.08
mod: macro1>filter1_cutoff=0.3 macro2>env1_attack_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= Ride | drums | Ride cymbal: a defined ping over a soft, long wash | ride,cymbal,ping,jazz | 7.0
osc1: table=Bell_Partials pos=0.6 octave=2 phase_rand=0 level=0.35
osc2: table=Cymbal_Wash pos=0.4 octave=2 phase_rand=0 level=0.3
noise: type=white level=0.25
filter1: type=hp12 cutoff=4000
env1: a=0 d=1300 s=0 r=1300 dc=0.7
env2: a=0 d=80 s=0
mod: env2>osc1_level=0.2 macro1>filter1_cutoff=0.3 macro2>osc1_level=0.2 macro4>env1_decay_ms=0.2
reverb: size=0.4 mix=0
mod: macro3>fx_reverb_mix=0.3

= Crash | drums | Crash cymbal: an explosive metallic wash that rings out | crash,cymbal,wash,accent | 2.0
osc1: table=Cymbal_Wash pos=0.7 octave=2 unison=3 detune=0.3 phase_rand=0 level=0.4
noise: type=white level=0.6 width=1
filter1: type=hp12 cutoff=3000
env1: a=0 d=1400 s=0 r=1400 dc=0.8
reverb: size=0.5 mix=0.12
mod: macro1>filter1_cutoff=0.3 macro2>osc1_detune=0.2 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.2

= Tom | drums | Tom: a round, tuned drum with a falling pitch | tom,drum,round,fill | 0.7
osc1: table=Basic_Shapes pos=0 octave=-1 semi=-5 phase_rand=0 level=0.85
noise: type=pink level=0 route=direct
env1: a=0 d=550 s=0 r=550 dc=0.6
env2: a=0 d=120 s=0 dc=0.5
env3: a=0 d=20 s=0
mod: env2>pitch=0.1 env3>noise_level=0.3 macro1>osc1_pos=0.3 macro2>env2_decay_ms=0.3 macro4>env1_decay_ms=0.3
reverb: size=0.4 mix=0
mod: macro3>fx_reverb_mix=0.3

= Conga | drums | Conga: a bright slap on a hand drum with a short tonal ring | conga,latin,hand,percussion | 1.5
osc1: table=Basic_Shapes pos=0.15 octave=-1 semi=2 phase_rand=0 level=0.8
filter1: type=peak cutoff=350 res=0.4 morph=0.5
env1: a=0 d=300 s=0 r=300 dc=0.7
env2: a=0 d=25 s=0
mod: env2>pitch=0.04 macro1>filter1_cutoff=0.3 macro2>env1_decay_ms=0.3 macro4>env2_decay_ms=0.3
reverb: size=0.3 mix=0
mod: macro3>fx_reverb_mix=0.3

= Cowbell | drums | Cowbell: two clanging square tones through a tight band-pass | cowbell,latin,disco,metal | 6.6
osc1: table=Basic_Shapes pos=1 octave=1 semi=1 phase_rand=0 level=0.5
osc2: table=Basic_Shapes pos=1 octave=1 semi=8 phase_rand=0 level=0.45
filter1: type=bp cutoff=800 res=0.35
env1: a=0 d=350 s=0 r=350 dc=0.8
mod: macro1>filter1_cutoff=0.3 macro2>env1_decay_ms=0.3 macro4>osc2_semi=0.05
reverb: size=0.3 mix=0
mod: macro3>fx_reverb_mix=0.3

= Clave | drums | Clave: a hard, bright wooden click | clave,wood,latin,click | 7.8
osc1: table=Basic_Shapes pos=0 octave=3 semi=2 phase_rand=0 level=0.7
osc2: table=FM_Wood pos=0.3 octave=2 phase_rand=0 level=0.25
env1: a=0 d=60 s=0 r=60 dc=0.7
mod: macro1>osc2_level=0.3 macro2>env1_decay_ms=0.3 macro4>osc1_semi=0.1
reverb: size=0.3 mix=0
mod: macro3>fx_reverb_mix=0.3

= Zap Perc | drums | Electronic zap: a sine diving from very high, for percussion fills | zap,electronic,perc,laser | 6.9
osc1: table=Basic_Shapes pos=0.33 phase_rand=0 level=0.75
env1: a=0 d=200 s=0 r=200 dc=0.6
env2: a=0 d=60 s=0 dc=0.6
mod: env2>pitch=0.5 macro1>osc1_pos=0.3 macro2>env2_decay_ms=0.3 macro4>env1_decay_ms=0.3
reverb: size=0.3 mix=0
mod: macro3>fx_reverb_mix=0.3

= Tambourine | drums | Tambourine: jingling metal rattles on a quick shake | tambourine,jingle,percussion,gospel | 9.7
osc1: table=Tin pos=0.5 octave=2 phase_rand=0 level=0.35
noise: type=white level=0.5
filter1: type=hp12 cutoff=6000 res=0.15
lfo1: shape=sample_hold rate=60 retrig=1
env1: a=2 d=220 s=0 r=220 dc=0.6
reverb: size=0.3 mix=0.06
mod: lfo1>noise_level=0.3 macro1>filter1_cutoff=0.3 macro2>lfo1_rate=0.3 macro3>fx_reverb_mix=0.3 macro4>osc1_level=0.3
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
