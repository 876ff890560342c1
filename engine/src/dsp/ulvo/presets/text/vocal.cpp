// The vocal presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view VOCAL = R"PRESETS(= Vox Ahh | vocal | Plain vocal starting sound | vocal,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=formant cutoff=1000
env1: a=20 d=500 s=0.8 r=300

= Talkbox | vocal | Plain vocal starting sound | vocal,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=formant cutoff=1000
env1: a=20 d=500 s=0.8 r=300

= Vocal Chop | vocal | Plain vocal starting sound | vocal,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=formant cutoff=1000
env1: a=20 d=500 s=0.8 r=300

= Robot Voice | vocal | Plain vocal starting sound | vocal,starter | -6
osc1: table=Basic_Shapes pos=0.67 level=0.7
filter1: type=formant cutoff=1000
env1: a=20 d=500 s=0.8 r=300
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
