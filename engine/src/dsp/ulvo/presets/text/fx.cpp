// The fx presets of the synthesizer's factory text.
#include "dsp/ulvo/presets/factory_text.h"

namespace plenvor::dsp::ulvo::presets::factory {

extern const std::string_view FX = R"PRESETS(= Noise Riser | fx | Plain fx starting sound | fx,starter | -6
noise: type=white level=0.5
env1: a=500 d=1000 s=0.5 r=800

= Pitch Riser | fx | Plain fx starting sound | fx,starter | -6
noise: type=white level=0.5
env1: a=500 d=1000 s=0.5 r=800

= Downlifter | fx | Plain fx starting sound | fx,starter | -6
noise: type=white level=0.5
env1: a=500 d=1000 s=0.5 r=800

= Impact | fx | Plain fx starting sound | fx,starter | -6
noise: type=white level=0.5
env1: a=500 d=1000 s=0.5 r=800

= Sub Drop | fx | Plain fx starting sound | fx,starter | -6
noise: type=white level=0.5
env1: a=500 d=1000 s=0.5 r=800

= Laser Zap | fx | Plain fx starting sound | fx,starter | -6
noise: type=white level=0.5
env1: a=500 d=1000 s=0.5 r=800

= Keela | fx | Plain fx starting sound | fx,starter | -6
noise: type=white level=0.5
env1: a=500 d=1000 s=0.5 r=800

= Wind | fx | Plain fx starting sound | fx,starter | -6
noise: type=white level=0.5
env1: a=500 d=1000 s=0.5 r=800

= Reverse Swell | fx | Plain fx starting sound | fx,starter | -6
noise: type=white level=0.5
env1: a=500 d=1000 s=0.5 r=800

= Glitch Burst | fx | Plain fx starting sound | fx,starter | -6
noise: type=white level=0.5
env1: a=500 d=1000 s=0.5 r=800

= Vinyl Crackle | fx | Plain fx starting sound | fx,starter | -6
noise: type=white level=0.5
env1: a=500 d=1000 s=0.5 r=800

= Tension Drone | fx | Plain fx starting sound | fx,starter | -6
noise: type=white level=0.5
env1: a=500 d=1000 s=0.5 r=800
)PRESETS";

}  // namespace plenvor::dsp::ulvo::presets::factory
