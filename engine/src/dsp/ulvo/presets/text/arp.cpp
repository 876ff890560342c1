// The arp presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view ARP = R"PRESETS(= Arp Pluck | arp | Plain arp starting sound | arp,starter | -6
osc1: table=Basic_Shapes pos=1 level=0.6
env1: a=1 d=200 s=0 r=120

= Trance Gate | arp | Plain arp starting sound | arp,starter | -6
osc1: table=Basic_Shapes pos=1 level=0.6
env1: a=1 d=200 s=0 r=120

= Sequence Bass | arp | Plain arp starting sound | arp,starter | -6
osc1: table=Basic_Shapes pos=1 level=0.6
env1: a=1 d=200 s=0 r=120

= Pulse Arp | arp | Plain arp starting sound | arp,starter | -6
osc1: table=Basic_Shapes pos=1 level=0.6
env1: a=1 d=200 s=0 r=120

= Berlin Sequence | arp | Plain arp starting sound | arp,starter | -6
osc1: table=Basic_Shapes pos=1 level=0.6
env1: a=1 d=200 s=0 r=120

= Random Arp | arp | Plain arp starting sound | arp,starter | -6
osc1: table=Basic_Shapes pos=1 level=0.6
env1: a=1 d=200 s=0 r=120

= Stutter Chords | arp | Plain arp starting sound | arp,starter | -6
osc1: table=Basic_Shapes pos=1 level=0.6
env1: a=1 d=200 s=0 r=120

= Acid Sequence | arp | Plain arp starting sound | arp,starter | -6
osc1: table=Basic_Shapes pos=1 level=0.6
env1: a=1 d=200 s=0 r=120
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
