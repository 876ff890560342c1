#include "clap/main_thread.h"

#include "clap/extensions.h"
#include "clap/instance.h"
#include "dsp/factory.h"

namespace plenvor::clap {
namespace {

void request_process(const clap_host* host) {
  if (host && host->request_process) host->request_process(host);
}

// FLAG_RETIRED: frees what the audio thread handed back.
void drain_returned(Instance& inst) {
  if (!inst.ends) return;
  while (inst.ends->retired.pop()) {
  }
  while (inst.ends->returned.pop()) {
  }
}

// FLAG_NOTICE: a prebuilding processor gets its heavy state built here; every other processor is
// handed its whole map by the audio thread.
void serve_notice(Instance& inst) {
  if (inst.prebuilds) {
    PrebuiltBox object = dsp::prebuild(inst.row.id, inst.param_map(), inst.state);
    // Inactive, the object is dropped; with a full ring it is built anew, from the latest
    // values, at the next callback that sees the bit.
    if (object && inst.shared->active.load(std::memory_order_acquire) && !inst.send_prebuilt(object))
      inst.shared->raise(FLAG_NOTICE);
  } else {
    // A table row changed: the wavetable synthesizer gets the tables it now selects before the
    // audio thread applies the map (the prebuilt ring is read first). With a full ring the
    // notice comes back at the next callback and the map waits for it.
    if (PrebuiltBox tables = inst.keep_tables(); tables && inst.shared->active.load(std::memory_order_acquire)) {
      if (!inst.send_prebuilt(tables)) {
        inst.shared->raise(FLAG_NOTICE);
        request_process(inst.host);
        return;
      }
    }
    inst.shared->raise(FLAG_APPLY_MAP);
  }
  request_process(inst.host);
}

}  // namespace

bool Instance::send_core(bool fade) {
  if (!ends || !ends->new_cores || !ends->new_cores.room()) return false;
  CoreBox core = build();
  core->fade = fade;
  return ends->new_cores.push(core);  // a core that found no room is dropped here
}

bool Instance::send_prebuilt(PrebuiltBox& object) {
  if (!object || !ends || !ends->prebuilt) return false;
  return ends->prebuilt.push(object);
}

void Instance::refresh_core() {
  rebuild_pending = shared->active.load(std::memory_order_acquire) && !send_core(false);
}

void Instance::pump_edits(bool force, std::chrono::steady_clock::time_point now) {
  if (!dirty) return;
  if (!shared->active.load(std::memory_order_acquire)) {
    dirty = false;
    return;
  }
  // A clock reading earlier than the last build gives a negative interval: throttled too.
  if (!force && last_edit_build && now - *last_edit_build < EDIT_REBUILD_INTERVAL) return;
  if (!send_core(true)) return;
  dirty = false;
  last_edit_build = now;
  request_process(host);
}

namespace {

// What a main-thread callback does; building a core may run out of memory.
void serve(Instance& inst) {
  Shared& shared = *inst.shared;
  if (inst.rebuild_pending) inst.refresh_core();

  const uint32_t flags = shared.flags.load(std::memory_order_acquire);
  if (flags & FLAG_RETIRED) {
    shared.clear(FLAG_RETIRED);
    drain_returned(inst);
  }
  if (flags & FLAG_NOTICE) {
    shared.clear(FLAG_NOTICE);
    serve_notice(inst);
  }
  if (flags & FLAG_KIT_LIBRARY) {
    shared.clear(FLAG_KIT_LIBRARY);
    // A rebuilt core that finds no room asks again at the next callback.
    if (shared.active.load(std::memory_order_acquire) && !inst.send_core(false)) inst.raise(FLAG_KIT_LIBRARY);
  }
  // The bit stays set until the next activation; one restart is asked for per activation.
  if ((flags & FLAG_LATENCY) && inst.host && !inst.restart_requested) {
    inst.restart_requested = true;
    if (inst.host->request_restart) inst.host->request_restart(inst.host);
  }
}

}  // namespace

void on_main_thread(const clap_plugin* plugin) {
  Instance& inst = Instance::of(plugin);
  inst.guard("main-thread work", [&] { serve(inst); });
  if (const EditorHooks* hooks = editor_hooks(); hooks && inst.gui)
    inst.guard("editor frame", [&] { hooks->on_main_thread(inst); });
}

}  // namespace plenvor::clap
