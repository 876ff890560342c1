// The audio callback: installs what the main thread prepared, reads the transport, gathers
// events, renders the block in sub-blocks with parameter changes at 16-frame boundaries, runs
// the tails, writes the host's outputs and raises the flags that ask the main thread for work.
#pragma once

#include "clap/instance.h"
#include "clap_abi/clap_abi.h"

namespace plenvor::clap {

// [audio-thread] CLAP_PROCESS_ERROR without a runtime or a process record, else
// CLAP_PROCESS_CONTINUE.
clap_process_status process(const clap_plugin* plugin, const clap_process* record);

// [audio-thread] The parameter flush while active: events are gathered as for a block of one
// frame, changes applied to the processor, notes kept for the next block.
void flush_active(Instance& inst, const clap_input_events* in, const clap_output_events* out);

}  // namespace plenvor::clap
