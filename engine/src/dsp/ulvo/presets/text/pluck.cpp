// The pluck presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Supplies the pluck presets as one text constant, to be parsed elsewhere into synthesizer
// settings. In the standalone entries env1 decays to a sustain of 0, so a held note still dies
// away, and a faster env2, where there is one, shapes the attack through the mod line. Macros then
// offer the player tone, decay and effect amounts. Moving Pluck builds on Clean Pluck through its
// "@" line, which names an entry placed above it.
extern const std::string_view PLUCK = R"PRESETS(= Clean Pluck | pluck | Clean, short pluck: a saw with a fast filter snap and a little room | pluck,clean,short,melodic | 2.8
osc1: table=Saw pos=0.1 level=0.7
filter1: type=lp24 cutoff=600 res=0.2 keytrack=0.6
env1: a=0 d=500 s=0 r=300 dc=0.6
env2: a=0 d=180 s=0 dc=0.6
reverb: size=0.4 mix=0.12
mod: env2>filter1_cutoff=0.4 macro1>filter1_cutoff=0.25 macro2>env2_decay_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= Moving Pluck | pluck | Pluck whose tone wanders: a slow LFO rolls the wavetable under the snap | pluck,moving,evolving,arp | 5.9
@ Clean Pluck
osc1: table=Harmonic_Sweep pos=0.2
lfo1: shape=triangle rate=0.3 retrig=0
delay: sync=1/8d feedback=0.3 mix=0.12
mod: lfo1>osc1_pos=0.4 macro2>lfo1_rate=0.3

= Glass Pluck | pluck | Glassy digital pluck with bright partials and a shimmering tail | pluck,glass,bright,digital | 1.9
osc1: table=Glass pos=0.3 level=0.7
osc2: table=FM_Glass pos=0.2 octave=1 level=0.25
env1: a=0 d=900 s=0 r=500 dc=0.7
env2: a=0 d=300 s=0
reverb: size=0.6 mix=0.2
mod: env2>osc1_pos=0.3 macro1>osc1_pos=0.4 macro2>osc2_level=0.3 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= Marimba | pluck | Wooden marimba: a soft mallet on a tuned bar with a warm resonance | marimba,mallet,wood,percussion | 0.0
osc1: table=FM_Wood pos=0.3 phase_rand=0 level=0.8
osc2: table=Basic_Shapes pos=0 octave=-1 phase_rand=0 level=0.3
env1: a=0 d=700 s=0 r=400 dc=0.8
env2: a=0 d=40 s=0
reverb: size=0.35 mix=0.1
mod: env2>osc1_pos=0.4 macro1>osc1_pos=0.3 macro2>env1_decay_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.3

= Kalimba | pluck | Thumb piano: a bright tine ping that rings on and slowly fades | kalimba,tine,thumb,african | 1.5
osc1: table=Tine pos=0.4 phase_rand=0 level=0.75
osc2: table=Basic_Shapes pos=0 octave=2 phase_rand=0 level=0.12
env1: a=0 d=1200 s=0 r=600 dc=0.8
env2: a=0 d=25 s=0
reverb: size=0.4 mix=0.12
mod: env2>osc2_level=0.4 macro1>osc1_pos=0.3 macro2>env1_decay_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.3

= Pizzicato | pluck | Plucked strings: a short, woody string pizzicato in a small hall | pizzicato,strings,orchestral,short | 9.2
osc1: table=Strings pos=0.3 unison=3 detune=0.05 level=0.7
filter1: type=lp12 cutoff=1800 res=0.1 keytrack=0.5
env1: a=1 d=350 s=0 r=250 dc=0.7
env2: a=0 d=90 s=0
reverb: size=0.55 mix=0.18
mod: env2>filter1_cutoff=0.25 macro1>filter1_cutoff=0.3 macro2>env1_decay_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>osc1_detune=0.2

= Synth Guitar | pluck | Plucked synth guitar: a bright pick, a body resonance and a soft chorus | guitar,plucked,string,chorus | 1.3
osc1: table=Triangle_Saw pos=0.6 phase_rand=0 level=0.7
noise: type=white level=0.08 color=0.2
filter1: type=lp24 cutoff=1200 res=0.15 keytrack=0.6
env1: a=0 d=1400 s=0 r=400 dc=0.7
env2: a=0 d=120 s=0
env3: a=0 d=15 s=0
resonator: chord=octaves decay=0.5 mix=0.25
chorus: rate_hz=0.8 depth_ms=2 mix=0.25
mod: env2>filter1_cutoff=0.35 env3>noise_level=0.3 macro1>filter1_cutoff=0.25 macro2>fx_chorus_mix=0.3 macro3>fx_resonator_mix=0.3 macro4>fx_resonator_decay=0.3

= Koto | pluck | Japanese-style koto: a twangy pluck with a pitch bend on the attack | koto,asian,twang,string | 8.7
osc1: table=Pulse_Saw pos=0.2 phase_rand=0 level=0.7
filter1: type=bp cutoff=1500 res=0.3 keytrack=0.8 mix=0.6
env1: a=0 d=1100 s=0 r=500 dc=0.75
env2: a=0 d=60 s=0
resonator: chord=unison decay=0.4 damping=0.5 mix=0.25
reverb: size=0.45 mix=0.12
mod: env2>pitch=0.006 macro1>filter1_cutoff=0.3 macro2>env1_decay_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>fx_resonator_mix=0.3

= Dream Pluck | pluck | Soft pluck drowned in a long, diffused delay and hall: dreamy | pluck,dreamy,ambient,delay | 11.0
osc1: table=Soft_Pad pos=0.3 unison=3 detune=0.1 level=0.7
filter1: type=lp12 cutoff=1500 res=0.1 keytrack=0.5
env1: a=2 d=900 s=0 r=800 dc=0.6
delay: sync=1/4d feedback=0.5 ping_pong=1 diffusion=0.6 mix=0.25
lfo1: shape=sine rate=0.2 retrig=0
reverb: size=0.8 mix=0.25
mod: macro1>filter1_cutoff=0.3 lfo1>osc1_pos=0.2*macro2 macro3>fx_delay_mix=0.3 macro4>fx_delay_feedback=0.3

= Hard Pluck | pluck | Aggressive pluck: distorted, bright and clipped short | pluck,hard,edm,aggressive | 2.4
osc1: table=Saw pos=0 unison=3 detune=0.12 level=0.7
osc2: table=Square_PWM pos=0.4 octave=-1 level=0.3
filter1: type=lp24 cutoff=900 res=0.3 keytrack=0.5
env1: a=0 d=280 s=0 r=150 dc=0.6
env2: a=0 d=140 s=0
dist: type=hard drive_db=12 mix=0.6
reverb: size=0.4 mix=0
mod: env2>filter1_cutoff=0.45 macro1>filter1_cutoff=0.25 macro2>fx_dist_drive_db=0.3 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= Bell Pluck | pluck | A pluck with a bell's ring: FM partials over a short body | bell,pluck,fm,shiny | -1.0
osc1: table=FM_Bell pos=0.3 level=0.6
osc2: table=Saw pos=0.2 level=0.4
filter1: type=lp24 cutoff=1500 res=0.2 keytrack=0.6
env1: a=0 d=1000 s=0 r=500 dc=0.7
env2: a=0 d=200 s=0
reverb: size=0.5 mix=0.15
mod: env2>filter1_cutoff=0.3 macro1>osc1_pos=0.3 macro2>osc2_level=-0.3 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= Steel Drum | pluck | Caribbean steel pan: a hollow metallic ring with a bright ping | steeldrum,caribbean,metal,tropical | -9.6
osc1: table=FM_5:1 pos=0.25 phase_rand=0 level=0.7
osc2: table=Basic_Shapes pos=0 octave=1 phase_rand=0 level=0.25
filter1: type=peak cutoff=1800 res=0.3 morph=0.5 keytrack=1
env1: a=0 d=900 s=0 r=400 dc=0.75
env2: a=0 d=70 s=0
reverb: size=0.4 mix=0.12
mod: env2>osc1_pos=0.25 macro1>filter1_cutoff=0.3 macro2>env1_decay_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.3
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
