// The bell presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view BELL = R"PRESETS(= FM Bell | bell | Plain bell starting sound | bell,starter | -6
osc1: table=Basic_Shapes pos=0 level=0.7
env1: a=1 d=1800 s=0 r=1200

= Tubular Bell | bell | Plain bell starting sound | bell,starter | -6
osc1: table=Basic_Shapes pos=0 level=0.7
env1: a=1 d=1800 s=0 r=1200

= Music Box | bell | Plain bell starting sound | bell,starter | -6
osc1: table=Basic_Shapes pos=0 level=0.7
env1: a=1 d=1800 s=0 r=1200

= Glockenspiel | bell | Plain bell starting sound | bell,starter | -6
osc1: table=Basic_Shapes pos=0 level=0.7
env1: a=1 d=1800 s=0 r=1200

= Vibraphone | bell | Plain bell starting sound | bell,starter | -6
osc1: table=Basic_Shapes pos=0 level=0.7
env1: a=1 d=1800 s=0 r=1200

= Crystal Bells | bell | Plain bell starting sound | bell,starter | -6
osc1: table=Basic_Shapes pos=0 level=0.7
env1: a=1 d=1800 s=0 r=1200

= Gamelan | bell | Plain bell starting sound | bell,starter | -6
osc1: table=Basic_Shapes pos=0 level=0.7
env1: a=1 d=1800 s=0 r=1200

= Soft Bell | bell | Plain bell starting sound | bell,starter | -6
osc1: table=Basic_Shapes pos=0 level=0.7
env1: a=1 d=1800 s=0 r=1200
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
