/*
 * Answers the host's extension queries with static tables whose callbacks find their Instance
 * through the plug-in pointer. Ids known here are tried first and the editor's hooks last. Latency
 * and the active flag are atomics that activation writes, while a render change is kept in the
 * instance and, when active, sent on as a new core.
 */
#include "clap/extensions.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "clap/command_ext.h"
#include "clap/instance.h"
#include "clap/param_callbacks.h"
#include "clap/ports.h"
#include "clap/state.h"

namespace plenvor::clap {
namespace {

const clap_plugin_state STATE_EXTENSION = {state_save, state_load};
const clap_plugin_latency LATENCY_EXTENSION = {latency_get};
const clap_plugin_tail TAIL_EXTENSION = {tail_get};
const clap_plugin_render RENDER_EXTENSION = {render_hard, render_set};

// CLAP reads a tail of INT32_MAX or more as infinite.
constexpr uint32_t ENDLESS_TAIL = INT32_MAX;

std::atomic<const EditorHooks*> editor{nullptr};

}  // namespace

// The release pairs with the acquire in editor_hooks(), so a reader that sees the pointer also
// sees the table behind it.
void install_editor(const EditorHooks* hooks) { editor.store(hooks, std::memory_order_release); }

const EditorHooks* editor_hooks() { return editor.load(std::memory_order_acquire); }

const void* get_extension(const clap_plugin* plugin, const char* id) {
  if (!id) return nullptr;
  const Def& row = Instance::of(plugin).row;
  auto is = [id](const char* known) { return std::strcmp(id, known) == 0; };
  // An id matched here returns at once, even with null, and never reaches the editor.
  if (is(CLAP_EXT_AUDIO_PORTS)) return offers_audio_ports(row) ? &AUDIO_PORTS_EXTENSION : nullptr;
  if (is(CLAP_EXT_NOTE_PORTS)) return offers_note_ports(row) ? &NOTE_PORTS_EXTENSION : nullptr;
  if (is(CLAP_EXT_PARAMS)) return &PARAMS_EXTENSION;
  if (is(CLAP_EXT_STATE)) return &STATE_EXTENSION;
  if (is(CLAP_EXT_LATENCY)) return &LATENCY_EXTENSION;
  if (is(CLAP_EXT_TAIL)) return &TAIL_EXTENSION;
  if (is(CLAP_EXT_RENDER)) return &RENDER_EXTENSION;
  if (is(PLENVOR_EXT_COMMAND)) return &COMMAND_EXTENSION;
  if (const EditorHooks* hooks = editor_hooks()) return hooks->extension(plugin, id);
  return nullptr;
}

uint32_t latency_get(const clap_plugin* plugin) {
  return Instance::of(plugin).shared->latency.load(std::memory_order_acquire);
}

uint32_t tail_get(const clap_plugin* plugin) {
  return Instance::of(plugin).row.kind == KIND_NOTE_EFFECT ? 0 : ENDLESS_TAIL;
}

bool render_hard(const clap_plugin*) { return false; }

bool render_set(const clap_plugin* plugin, clap_plugin_render_mode mode) {
  Instance& inst = Instance::of(plugin);
  const bool offline = mode == CLAP_RENDER_OFFLINE;
  if (offline == inst.offline) return true;
  // Stored before sending, because Instance::build() reads it when making a core.
  inst.offline = offline;
  // Inactive, the next activation builds its core in the new mode.
  if (!inst.shared->active.load(std::memory_order_acquire)) return true;
  // Starts false so that a body that throws partway reports failure.
  bool sent = false;
  inst.guard("changing the render mode", [&] { sent = inst.send_core(false); });
  return sent;
}

}  // namespace plenvor::clap
