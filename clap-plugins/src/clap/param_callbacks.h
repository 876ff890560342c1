// The parameters extension ("clap.params"): the instance's table and values as the host reads
// them, value texts both ways, and the flush that exchanges parameter events outside processing.
#pragma once

#include "clap/params.h"
#include "clap_abi/clap_abi.h"

namespace plenvor::clap {

// [main-thread] Entries of the table, the sidechain switch included.
uint32_t params_count(const clap_plugin* plugin);
// [main-thread] False for a position outside the table or a missing record.
bool params_info(const clap_plugin* plugin, uint32_t position, clap_param_info* info);
// [main-thread] The present value; false for an unknown id or a missing destination.
bool params_value(const clap_plugin* plugin, clap_id id, double* value);
// [main-thread] The value's text, cut to the buffer at a character boundary; false, writing
// nothing, for an unknown id, a missing buffer or a capacity of 0.
bool params_to_text(const clap_plugin* plugin, clap_id id, double value, char* text, uint32_t capacity);
// [main-thread] The value of a typed text; false for an unknown id, missing pointers, text
// that is not UTF-8 or that reads as no value.
bool params_from_text(const clap_plugin* plugin, clap_id id, const char* text, double* value);
// [audio-thread while active, main-thread while inactive; never during process]
void params_flush(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out);

// The info flags of an entry of this kind: automatable, stepped unless continuous, and an
// enumeration for choices.
clap_param_info_flags param_flags(ParamKind kind);

extern const clap_plugin_params PARAMS_EXTENSION;

}  // namespace plenvor::clap
