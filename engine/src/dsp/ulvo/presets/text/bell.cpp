// The bell presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

// Supplies the bell part of the factory text: struck sounds that ring out by themselves. Every
// preset ends up with an env1 sustain of 0, so a held key fades over its decay time and the
// release matters only when the key is let go early. In most of them env2 adds a shorter event at
// the strike, either a shift in table position or a burst of osc2. Macro3 sets the amount of space
// throughout, through the shimmer in Crystal Bells and the reverb elsewhere.
extern const std::string_view BELL = R"PRESETS(= FM Bell | bell | Classic FM bell: clear inharmonic strike fading into a pure ring | fm,bell,clear,digital | 0.3
osc1: table=FM_Bell pos=0.4 phase_rand=0 level=0.7
env1: a=0 d=3000 s=0 r=1200 dc=0.8
env2: a=0 d=900 s=0
reverb: size=0.6 mix=0.18
mod: env2>osc1_pos=0.3 velocity>osc1_pos=0.15 macro1>osc1_pos=0.3 macro2>env2_decay_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= Tubular Bell | bell | Orchestral tubular bell: a heavy strike with a long, beating tail | tubular,chime,orchestral,church | 4.1
osc1: table=Bronze pos=0.4 phase_rand=0 level=0.65
osc2: table=FM_Clang pos=0.2 phase_rand=0 level=0.3
env1: a=0 d=5000 s=0 r=2500 dc=0.85
env2: a=0 d=200 s=0
reverb: size=0.8 mix=0.2
mod: env2>osc2_level=0.3 macro1>osc1_pos=0.3 lfo1>osc1_fine=0.02*macro2 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.3

= Music Box | bell | Music box comb: tiny plucked steel teeth, bright and delicate | musicbox,delicate,lullaby,tinkly | 1.9
osc1: table=Tine pos=0.7 octave=1 phase_rand=0 level=0.6
osc2: table=Basic_Shapes pos=0 octave=2 phase_rand=0 level=0.2
env1: a=0 d=1500 s=0 r=800 dc=0.85
env2: a=0 d=20 s=0
reverb: size=0.45 mix=0.15
mod: env2>osc2_level=0.3 macro1>osc1_pos=0.3 macro2>env1_decay_ms=0.3 macro3>fx_reverb_mix=0.3 macro4>osc2_level=0.3

= Glockenspiel | bell | Glockenspiel: bright struck steel bars ringing high | glockenspiel,mallet,bright,orchestral | -0.8
osc1: table=Mallet pos=0.6 octave=1 phase_rand=0 level=0.65
osc2: table=Chime pos=0.2 octave=1 phase_rand=0 level=0.25
env1: a=0 d=1800 s=0 r=900 dc=0.85
env2: a=0 d=60 s=0
reverb: size=0.55 mix=0.15
mod: env2>osc2_level=0.3 macro1>osc1_pos=0.3 macro2>osc2_level=0.3 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= Vibraphone | bell | Vibraphone: soft mallets on metal bars, with the motor's gentle tremolo | vibes,jazz,mallet,tremolo | 3.5
osc1: table=Mallet pos=0.2 phase_rand=0 level=0.7
osc2: table=Basic_Shapes pos=0 octave=2 phase_rand=0 level=0.08
env1: a=0 d=3000 s=0 r=1200 dc=0.7
lfo1: shape=sine rate=5.5 retrig=0
reverb: size=0.5 mix=0.15
mod: lfo1>level_db=0.06*macro2 velocity>osc1_pos=0.2 macro1>osc1_pos=0.3 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= Crystal Bells | bell | Sparkling crystal bells in a shimmering space | crystal,sparkle,shimmer,magic | 1.4
osc1: table=FM_Glass pos=0.5 octave=1 level=0.6
osc2: table=Glass pos=0.3 level=0.3
env1: a=0 d=2500 s=0 r=1500 dc=0.8
env2: a=0 d=500 s=0
shimmer: decay_s=6 amount=0.45 mix=0.3
mod: env2>osc1_pos=0.25 macro1>osc1_pos=0.3 macro2>fx_shimmer_amount=0.3 macro3>fx_shimmer_mix=0.3 macro4>osc2_level=0.3

= Gamelan | bell | Gamelan gong-chime: bronze partials beating against a detuned twin | gamelan,bronze,gong,beating | 2.5
osc1: table=Singing_Bowl pos=0.3 phase_rand=0 level=0.6
osc2: table=Bronze pos=0.2 fine=9 phase_rand=0 level=0.4
env1: a=0 d=3500 s=0 r=1500 dc=0.75
env2: a=0 d=40 s=0
reverb: size=0.6 mix=0.15
mod: env2>osc2_level=0.3 macro1>osc2_pos=0.4 macro2>osc2_fine=0.15 macro3>fx_reverb_mix=0.3 macro4>env1_decay_ms=0.3

= Soft Bell | bell | Soft, round bell with a slow attack and a gentle hall | bell,soft,round,gentle | 1.5
@ FM Bell
osc1: pos=0.15
osc2: table=Basic_Shapes pos=0 octave=1 level=0.2
env1: a=15 d=3500 r=1800
reverb: size=0.75 mix=0.25
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
