/*
 * Answers the host's queries on how many audio and note ports an instance has and what each is
 * like, from the kind and traits of its row. The get functions take their limit from the count
 * functions, so a port is described only if it is also counted. Nothing is stored here: each call
 * works from the row again.
 */
#include "clap/ports.h"

#include "clap/c_text.h"
#include "clap/instance.h"

namespace plenvor::clap {
namespace {

// Audio effects that also take notes: the vocoder plays them, the vocal tune's MIDI targets are
// the notes held.
bool takes_notes(const Def& row) { return row.traits->takes_notes; }

// An effect with a sidechain gives 1 + 1 = 2, one without gives 1; audio_get relies on the main
// input coming first.
uint32_t audio_inputs(const Def& row) {
  return (row.kind == KIND_AUDIO_EFFECT ? 1u : 0u) + (row.sidechain() ? 1u : 0u);
}
uint32_t audio_outputs(const Def& row) { return row.kind == KIND_NOTE_EFFECT ? 0u : 1u; }

uint32_t note_inputs(const Def& row) { return row.kind != KIND_AUDIO_EFFECT || takes_notes(row) ? 1u : 0u; }
uint32_t note_outputs(const Def& row) { return row.kind == KIND_NOTE_EFFECT ? 1u : 0u; }

// `pair` is the id of the port on the opposite side that may share this port's buffers;
// CLAP_INVALID_ID means none.
void fill_audio(clap_audio_port_info* info, clap_id id, std::string_view name, uint32_t flags, clap_id pair) {
  *info = clap_audio_port_info{};
  info->id = id;
  write_c_text(name, info->name, sizeof info->name);
  info->flags = flags;
  info->channel_count = 2;
  info->port_type = CLAP_PORT_STEREO;
  info->in_place_pair = pair;
}

}  // namespace

uint32_t audio_count(const clap_plugin* plugin, bool is_input) {
  const Def& row = Instance::of(plugin).row;
  return is_input ? audio_inputs(row) : audio_outputs(row);
}

bool audio_get(const clap_plugin* plugin, uint32_t index, bool is_input, clap_audio_port_info* info) {
  const Def& row = Instance::of(plugin).row;
  // A note effect counts 0 outputs, so any output index is refused here and the code below can
  // take the port as existing.
  if (!info || index >= audio_count(plugin, is_input)) return false;
  if (!is_input) {
    const bool effect = row.kind == KIND_AUDIO_EFFECT;
    // The pair 0 is the main input's id: input and output ids are separate, so both main ports can
    // use 0.
    fill_audio(info, 0, "Output", CLAP_AUDIO_PORT_IS_MAIN, effect ? 0 : CLAP_INVALID_ID);
  } else if (index == 0 && row.kind == KIND_AUDIO_EFFECT) {
    fill_audio(info, 0, "Input", CLAP_AUDIO_PORT_IS_MAIN, 0);
  } else {
    fill_audio(info, 1, row.traits->carrier ? "Carrier" : "Sidechain", 0, CLAP_INVALID_ID);
  }
  return true;
}

uint32_t note_count(const clap_plugin* plugin, bool is_input) {
  const Def& row = Instance::of(plugin).row;
  return is_input ? note_inputs(row) : note_outputs(row);
}

bool note_get(const clap_plugin* plugin, uint32_t index, bool is_input, clap_note_port_info* info) {
  // The note helpers give 0 or 1, so 0 is the sole index possible.
  if (!info || index != 0 || note_count(plugin, is_input) == 0) return false;
  *info = clap_note_port_info{};
  info->id = 0;
  if (is_input) {
    info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
    write_c_text("Notes", info->name, sizeof info->name);
  } else {
    // The note effect sends its notes as note events and any other message as MIDI.
    info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
    write_c_text("Chords", info->name, sizeof info->name);
  }
  return true;
}

bool offers_audio_ports(const Def& row) { return row.kind != KIND_NOTE_EFFECT; }
// A note effect gives 1 + 1 = 2; an audio effect that takes no notes gives 0.
bool offers_note_ports(const Def& row) { return note_inputs(row) + note_outputs(row) > 0; }

const clap_plugin_audio_ports AUDIO_PORTS_EXTENSION = {audio_count, audio_get};
const clap_plugin_note_ports NOTE_PORTS_EXTENSION = {note_count, note_get};

}  // namespace plenvor::clap
