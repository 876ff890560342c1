// One plug-in instance as the host sees it: its CLAP record and lifecycle callbacks, its
// parameter values and state text, and, while active, the audio thread's runtime.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "clap/bridge.h"
#include "dsp/notices.h"
#include "model/plugin.h"
#include "dsp/ulvo/kept.h"
#include "clap_abi/clap_abi.h"
#include "clap/desc.h"
#include "clap/guard.h"
#include "clap/params.h"
#include "result/result.h"

namespace plenvor::clap {

namespace gui {
struct Gui;
}

// The rate a processor runs at for a host's sample rate: the rate as a 32-bit float, refused
// unless finite and at least 1 Hz.
Result<float> processing_rate(double sample_rate);

struct Instance {
  Instance(uint32_t row_index, const clap_plugin_descriptor* desc, const clap_host* host);
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // [main-thread] The CLAP record of a new instance of row `row_index` (0 to 44).
  static const clap_plugin* create(uint32_t row_index, const clap_plugin_descriptor* desc,
                                   const clap_host* host);
  static Instance& of(const clap_plugin* plugin) { return *static_cast<Instance*>(plugin->plugin_data); }

  // [main-thread] A processing core built from the present state, prepared for the instance's
  // sample rate and blocks of up to 1024 frames; its tap becomes the editor's.
  CoreBox build();
  // [main-thread] The processor's own parameters with their present values.
  dsp::ParamMap param_map() const;
  // [main-thread] The instance as the engine's commands see it: kind, parameters, state text and
  // whether the host's sidechain keys it.
  model::Plugin snapshot() const;

  // Sending rebuilt cores to the audio thread (main_thread.cpp). The new-core ring holds 8; a
  // full ring never blocks and nothing is built while it has no room.

  // [main-thread] Builds a core from the present state and pushes it onto the new-core ring;
  // `fade` marks a core sent for editor edits, whose predecessor then rings out. Answers false,
  // having built nothing, while inactive or when the ring is full.
  bool send_core(bool fade);
  // [main-thread] Hands a heavy object built here (dsp/handover.h) to the processor on the audio
  // thread, which sends it back here to be freed; the caller then asks the host for a process
  // call. Answers false, leaving the object with the caller, while inactive or when the prebuilt
  // ring is full.
  bool send_prebuilt(PrebuiltBox& object);
  // [main-thread] After the whole state changed (a state load): while active, sends a core
  // without the fade mark, and rebuild pending records that one is still due when the ring was
  // full; inactive, nothing is due, since the next activation builds from the present state.
  void refresh_core();
  // [main-thread] Sends a core for pending editor edits: at most one per 40 ms on the monotonic
  // clock `now` unless forced; a throttled or unsent edit stays dirty for a later call.
  void pump_edits(bool force, std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

  // [main-thread] The wavetable synthesizer's recently selected factory tables: keeps the tables
  // the present parameters select (at most 12) and answers a snapshot to hand to the processor;
  // null for every other row.
  PrebuiltBox keep_tables();

  // [thread-safe] Raises flag bits and asks the host for a main-thread callback.
  void raise(uint32_t bits) const;

  // [main-thread] Runs a callback's body; an exception it throws is logged as the failure of
  // `what` and the body's effects stop there. Answers whether the body returned.
  template <class Body>
  bool guard(const char* what, Body&& body) const noexcept {
    return guarded(host, host_log, what, body);
  }
  // [thread-safe] A line in the host's log, when the host offers one.
  void log(clap_log_severity severity, const char* what, const char* detail) const noexcept {
    log_to_host(host, host_log, severity, what, detail);
  }

  const Def& row;
  const uint32_t row_index;
  const Table& table;
  std::shared_ptr<Shared> shared;
  clap_plugin plugin{};
  const clap_host* host;
  const clap_host_latency* host_latency = nullptr;
  const clap_host_params* host_params = nullptr;
  const clap_host_state* host_state = nullptr;
  const clap_host_log* host_log = nullptr;  // taken first at init, before anything can fail
  dsp::NoticesRef notices;                   // made at init; closed when the instance goes
  std::optional<std::string> state;
  uint64_t state_revision = 1;
  double sample_rate = 48000.0;
  bool offline = false;
  bool prebuilds = false;
  std::unique_ptr<dsp::ulvo::TableKeeper> kept_tables;  // "ulvo" only
  bool dirty = false;
  bool rebuild_pending = false;
  bool restart_requested = false;
  std::optional<std::chrono::steady_clock::time_point> last_edit_build;
  std::optional<MainEnds> ends;  // present while active
  spsc::Producer<GuiEv> gui_producer;
  spsc::Consumer<GuiEv> gui_consumer;
  std::unique_ptr<Rt> runtime;  // present while active
  // The open editor, from the GUI extension's create to its destroy. Its deleter comes from the
  // editor library, which the boundary does not link; declared last, so it closes first.
  std::unique_ptr<gui::Gui, void (*)(gui::Gui*)> gui{nullptr, nullptr};
};

}  // namespace plenvor::clap
