// The audio ports ("clap.audio-ports") and note ports ("clap.note-ports") of each kind of
// plug-in, from its row alone.
#pragma once

#include "clap/desc.h"
#include "clap_abi/clap_abi.h"

namespace plenvor::clap {

// [main-thread] Inputs: the main input of an audio effect, then the sidechain (or the
// vocoder's carrier). Outputs: one for instruments and audio effects.
uint32_t audio_count(const clap_plugin* plugin, bool is_input);
// [main-thread] False for a missing record or an index beyond the count.
bool audio_get(const clap_plugin* plugin, uint32_t index, bool is_input, clap_audio_port_info* info);

// [main-thread] Inputs: one for instruments, the note effect and the vocoder. Outputs: one for
// the note effect.
uint32_t note_count(const clap_plugin* plugin, bool is_input);
// [main-thread] False for a missing record or a port that does not exist.
bool note_get(const clap_plugin* plugin, uint32_t index, bool is_input, clap_note_port_info* info);

// Which port extensions a row offers.
bool offers_audio_ports(const Def& row);
bool offers_note_ports(const Def& row);

extern const clap_plugin_audio_ports AUDIO_PORTS_EXTENSION;
extern const clap_plugin_note_ports NOTE_PORTS_EXTENSION;

}  // namespace plenvor::clap
