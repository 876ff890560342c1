// The A/B target sections: the audio a rig was captured from, played at matched loudness. The
// process-wide registry starts empty and nothing in the suite fills it yet, so a lookup finds
// nothing and the A/B switch has no section to play.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

namespace plenvor::tovrin::rig {

struct TargetAudio {
  std::vector<float> samples;  // mono
  float rms = 0.0f;
};

// [main-thread] The section of this exact name, or null. Locks the registry for the lookup.
std::shared_ptr<const TargetAudio> target_get(std::string_view name);

}  // namespace plenvor::tovrin::rig
