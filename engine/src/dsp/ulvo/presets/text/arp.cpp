// The arp presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Supplies the arp part of the factory text, which is joined with the other categories and parsed
// as one list. Seven of the eight presets make their rhythm from a held note: a synced gate chops
// it, or synced LFOs step its pitch, filter or level, which is why env1 sustains at 0.9 or higher
// there. Arp Pluck is the exception, with a sustain of 0, so it sounds again only when new notes
// arrive. No preset here copies another with "@", so each can be edited without changing its
// neighbours.
extern const std::string_view ARP = R"PRESETS(= Arp Pluck | arp | Tight pluck for fast arpeggios: a short snap and a synced echo | arp,pluck,tight,sequence | 6.0
osc1: table=Saw pos=0.1 unison=2 detune=0.08 level=0.7
filter1: type=lp24 cutoff=700 res=0.25 keytrack=0.6
env1: a=0 d=260 s=0 r=180 dc=0.6
env2: a=0 d=130 s=0
delay: sync=1/16d feedback=0.35 ping_pong=1 mix=0.18
mod: env2>filter1_cutoff=0.4 macro1>filter1_cutoff=0.25 macro2>env2_decay_ms=0.3 macro3>fx_delay_mix=0.3 macro4>filter1_res=0.3

= Trance Gate | arp | Held chord chopped into a sixteenth-note gate pattern | trance,gate,chopped,rhythmic | 8.2
osc1: table=Saw pos=0 unison=7 detune=0.2 width=1.2 level=0.6
filter1: type=lp12 cutoff=5000
env1: a=5 d=500 s=0.95 r=300
gate: rate=1/16 pattern=syncopated depth=1 smooth=0.15
reverb: size=0.6 mix=0.15
mod: macro1>filter1_cutoff=0.3 macro2>fx_gate_smooth=0.4 macro3>fx_reverb_mix=0.3 macro4>fx_gate_depth=-0.5

= Sequence Bass | arp | Sequenced bass: one held note becomes a sixteenth pattern of filter stabs | sequence,bass,rhythmic,techno | -2.1
osc1: table=Saw pos=0.1 octave=-1 phase_rand=0 level=0.75
sub: shape=sine octave=-1 level=0.4
filter1: type=lp24 cutoff=250 res=0.4 keytrack=0.5
lfo1: shape=saw_down sync=1/16 retrig=1
env1: a=1 d=400 s=1 r=100
set: mode=mono mono_below=120
reverb: size=0.3 mix=0
mod: lfo1>filter1_cutoff=0.35 macro1>filter1_cutoff=0.25 macro2>filter1_res=0.3 macro3>fx_reverb_mix=0.2 macro4>lfo1_rate=0.2

= Pulse Arp | arp | Pulsing square arpeggio: a stepped octave pattern drawn into an LFO | pulse,arp,octave,stepped | -2.7
osc1: table=Square_PWM pos=0.3 level=0.65
filter1: type=lp24 cutoff=2200 res=0.2
lfo1: sync=1/16 retrig=1 steps=0,1,0.583,0,1,0.583,0,0.25
lfo2: shape=square sync=1/16 retrig=1
env1: a=1 d=400 s=1 r=150
delay: sync=1/8d feedback=0.3 mix=0
mod: lfo1>pitch=0.25 lfo2>level_db=0.1 macro1>filter1_cutoff=0.3 macro2>osc1_pos=0.4 macro3>fx_delay_mix=0.3 macro4>filter1_res=0.3

= Berlin Sequence | arp | Hypnotic analog sequence: a saw under a resonant filter that steps through a pattern | berlin,sequence,analog,hypnotic | 2.7
osc1: table=Saw pos=0.2 level=0.7
osc2: table=Square_PWM pos=0.3 octave=-1 level=0.35
filter1: type=ladder cutoff=500 res=0.5 keytrack=0.5
lfo1: sync=1/16 retrig=1 steps=0,0,0.583,0,0.25,0,0.417,0.25
lfo2: shape=saw_down sync=1/16 retrig=1
lfo3: shape=sine rate=0.05 retrig=0
env1: a=1 d=400 s=1 r=150
delay: sync=1/8d feedback=0.45 mix=0.2
mod: lfo1>pitch=0.25 lfo2>filter1_cutoff=0.3 lfo3>filter1_cutoff=0.1 macro1>filter1_cutoff=0.3 macro2>filter1_res=0.3 macro3>fx_delay_mix=0.3 macro4>lfo3_rate=0.3

= Random Arp | arp | Random-note sparkle: sample-and-hold picks a new pitch every sixteenth | random,sample-hold,sparkle,glitch | 0.2
osc1: table=FM_Glass pos=0.3 level=0.6
osc2: table=Basic_Shapes pos=0.33 octave=1 level=0.25
lfo1: shape=sample_hold sync=1/16 retrig=0
lfo2: shape=saw_down sync=1/16 retrig=1
env1: a=1 d=400 s=1 r=300
delay: sync=1/8d feedback=0.45 ping_pong=1 mix=0.25
reverb: size=0.6 mix=0.15
mod: lfo1>pitch=0.25 lfo2>level_db=0.12 macro1>osc1_pos=0.4 macro2>lfo1_rate=0.2 macro3>fx_delay_mix=0.3 macro4>osc2_level=0.3

= Stutter Chords | arp | Chords cut into stuttering slices: a broken gate and a tape hiccup | stutter,chopped,glitch,chords | 6.9
osc1: table=Double_Saw pos=0.3 unison=4 detune=0.15 level=0.6
filter1: type=lp24 cutoff=3000 res=0.15
env1: a=2 d=500 s=0.9 r=200
gate: rate=1/32 pattern=broken depth=1 smooth=0.05
reverb: size=0.5 mix=0
mod: macro1>filter1_cutoff=0.3 macro2>fx_gate_smooth=0.3 macro3>fx_reverb_mix=0.3 macro4>fx_gate_depth=-0.5

= Acid Sequence | arp | Squelching acid sequence: the ladder's cutoff steps through a pattern | acid,sequence,squelch,techno | 2.8
osc1: table=Acid_Blend pos=0.2 octave=-1 phase_rand=0 level=0.75
filter1: type=ladder cutoff=300 res=0.75 drive=0.4 keytrack=0.4
lfo1: sync=1/16 retrig=1 steps=0.8,0.1,0.4,0.1,1,0.2,0.6,0.1
lfo2: sync=1/16 retrig=1 steps=0,0,0.25,0,0,0.25,0,1
env1: a=1 d=400 s=1 r=100
dist: type=soft drive_db=8 mix=0.5
delay: sync=1/8d feedback=0.3 mix=0
set: mode=mono
mod: lfo1>filter1_cutoff=0.35 lfo2>pitch=0.25 macro1>filter1_cutoff=0.25 macro2>filter1_res=0.2 macro3>fx_delay_mix=0.3 macro4>fx_dist_drive_db=0.3
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
