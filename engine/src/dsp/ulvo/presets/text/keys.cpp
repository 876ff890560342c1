// The keys presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view KEYS = R"PRESETS(= Electric Piano | keys | Plain keys starting sound | keys,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Reed Piano | keys | Plain keys starting sound | keys,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= DX Piano | keys | Plain keys starting sound | keys,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Synth Piano | keys | Plain keys starting sound | keys,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= House Organ | keys | Plain keys starting sound | keys,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Rock Organ | keys | Plain keys starting sound | keys,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Pipe Organ | keys | Plain keys starting sound | keys,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Clav | keys | Plain keys starting sound | keys,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Toy Piano | keys | Plain keys starting sound | keys,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300

= Lofi Keys | keys | Plain keys starting sound | keys,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.7
env1: a=2 d=900 s=0.4 r=300
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
