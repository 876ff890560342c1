// Writing the events a plug-in sent as a Standard MIDI File: format 0, one track, its division
// and tempo chosen so that one tick is one frame of the rendering.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/block_io.h"
#include "result/result.h"

namespace plenvor::host {

// The file's bytes: events sorted by frame (equal frames keep their order), one tick a frame at
// `rate` frames per second.
std::vector<uint8_t> smf_bytes(const std::vector<SentEvent>& events, uint32_t rate);
Status write_smf(const std::string& path, const std::vector<SentEvent>& events, uint32_t rate);

}  // namespace plenvor::host
