// The texture presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view TEXTURE = R"PRESETS(= Granular Cloud | texture | Plain texture starting sound | texture,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.5
noise: type=pink level=0.2
env1: a=800 d=1000 s=0.8 r=1500

= Metallic Drone | texture | Plain texture starting sound | texture,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.5
noise: type=pink level=0.2
env1: a=800 d=1000 s=0.8 r=1500

= Ocean | texture | Plain texture starting sound | texture,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.5
noise: type=pink level=0.2
env1: a=800 d=1000 s=0.8 r=1500

= Bowed Glass | texture | Plain texture starting sound | texture,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.5
noise: type=pink level=0.2
env1: a=800 d=1000 s=0.8 r=1500

= Radio Static | texture | Plain texture starting sound | texture,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.5
noise: type=pink level=0.2
env1: a=800 d=1000 s=0.8 r=1500

= Deep Space | texture | Plain texture starting sound | texture,starter | -6
osc1: table=Basic_Shapes pos=0.33 level=0.5
noise: type=pink level=0.2
env1: a=800 d=1000 s=0.8 r=1500
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
