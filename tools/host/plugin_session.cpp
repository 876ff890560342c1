/*
 * Implements the host's side of CLAP and drives one plug-in instance through its life. The
 * plug-in's calls arrive as plain C functions that find their Host through host_data and mostly
 * just count; a callback request also wakes the main thread. Session creates, activates, runs and
 * destroys the instance. While run_audio processes on a thread of its own, the calling thread
 * stays in Host::serve to answer main-thread callbacks, and an atomic wake counter links the two.
 */
#include "host/plugin_session.h"

#include <cstdio>
#include <cstring>

#include "host/block_io.h"
#include "host/event_loop.h"

namespace plenvor::host {
namespace {

// Relies on host_data being set to the Host's own address in its constructor; Host cannot be
// copied, so that address stays right.
Host& of(const clap_host* h) { return *static_cast<Host*>(h->host_data); }

bool is_main_thread(const clap_host* h) { return of(h).main_thread.load() == std::this_thread::get_id(); }
bool is_audio_thread(const clap_host* h) { return of(h).audio_thread.load() == std::this_thread::get_id(); }
const clap_host_thread_check THREAD_CHECK = {is_main_thread, is_audio_thread};

void latency_changed(const clap_host* h) { ++of(h).latency_changes; }
const clap_host_latency LATENCY = {latency_changed};

// [main-thread] The plug-in's saved state changed (an edit in its editor).
void mark_dirty(const clap_host* h) { ++of(h).dirty_marks; }
const clap_host_state STATE = {mark_dirty};

void params_rescan(const clap_host*, clap_param_rescan_flags) {}
void params_clear(const clap_host*, clap_id, clap_param_clear_flags) {}
void params_request_flush(const clap_host*) {}
const clap_host_params PARAMS = {params_rescan, params_clear, params_request_flush};

// What the plug-in logs goes to standard error, one line each.
void log_line(const clap_host* h, clap_log_severity severity, const char* message) {
  if (severity >= CLAP_LOG_WARNING) ++of(h).warnings_logged;
  std::fprintf(stderr, "plenvor-host: the plug-in logs: %s\n", message ? message : "");
}
const clap_host_log LOG = {log_line};

// [main-thread] Offered only with an event loop.
bool register_timer(const clap_host* h, uint32_t period_ms, clap_id* id) {
  // `loop` is used unchecked because get_extension hands this table out only with a loop set, so
  // the loop must stay set while the plug-in lives.
  return of(h).loop->register_timer(period_ms, id);
}
bool unregister_timer(const clap_host* h, clap_id id) { return of(h).loop->unregister_timer(id); }
const clap_host_timer_support TIMERS = {register_timer, unregister_timer};

bool register_fd(const clap_host* h, int fd, clap_posix_fd_flags flags) {
  return of(h).loop->register_fd(fd, flags);
}
bool modify_fd(const clap_host* h, int fd, clap_posix_fd_flags flags) {
  return of(h).loop->modify_fd(fd, flags);
}
bool unregister_fd(const clap_host* h, int fd) { return of(h).loop->unregister_fd(fd); }
const clap_host_posix_fd_support FDS = {register_fd, modify_fd, unregister_fd};

const void* get_extension(const clap_host* h, const char* id) {
  if (!id) return nullptr;
  const bool timers = of(h).loop && of(h).offer_timers;
  if (timers && std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &TIMERS;
  if (timers && std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return &FDS;
  if (std::strcmp(id, CLAP_EXT_LOG) == 0) return &LOG;
  if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0) return &THREAD_CHECK;
  if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &LATENCY;
  if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &PARAMS;
  if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &STATE;
  return nullptr;
}

// The plug-in may call these from any thread, the audio thread included: they only count and
// wake, never lock.
void request_restart(const clap_host* h) { ++of(h).restarts_requested; }
void request_process(const clap_host* h) { ++of(h).processes_requested; }
void ask_callback(const clap_host* h) { of(h).request_callback(); }

}  // namespace

Host::Host() {
  record_.clap_version = CLAP_VERSION;
  record_.host_data = this;
  record_.name = "plenvor-host";
  record_.vendor = "Plenvor";
  record_.url = "https://plenvor.audio";
  record_.version = PLENVOR_VERSION;
  record_.get_extension = get_extension;
  record_.request_restart = request_restart;
  record_.request_process = request_process;
  record_.request_callback = ask_callback;
  // The constructing thread becomes the main thread, so the Host must be built on the thread that
  // will create and serve the plug-in, or the thread check answers false there.
  main_thread = std::this_thread::get_id();
}

void Host::request_callback() {
  ++callbacks_requested;
  // The flag is set before the wake so that the woken thread finds it. Several requests before it
  // is served merge into one on_main_thread call, though each is counted.
  callback_pending_.store(true);
  wake();
}

void Host::wake() {
  // The counter must change before the notify: an atomic wait goes back to sleep if the value is
  // still the one it saw.
  wakes_.fetch_add(1);
  wakes_.notify_all();
  if (loop) loop->wake();
}

void Host::serve(const clap_plugin* plugin, const std::atomic<bool>& done) {
  for (;;) {
    // Read before the two checks so that no wake is lost. If `seen` is 4 and a request arrives
    // after the checks, the counter is 5 and wait(4) returns at once. With `done` already set, a
    // pending callback is served once and the call returns without waiting.
    uint32_t seen = wakes_.load();
    if (callback_pending_.exchange(false) && plugin->on_main_thread) plugin->on_main_thread(plugin);
    if (done.load()) return;
    wakes_.wait(seen);
  }
}

Session::~Session() {
  if (!plugin_) return;
  deactivate();
  plugin_->destroy(plugin_);
}

Status Session::create(const Bundle& bundle) {
  auto* factory = static_cast<const clap_plugin_factory*>(bundle.factory(CLAP_PLUGIN_FACTORY_ID));
  if (!factory) return Error{"the bundle has no plug-in factory"};
  if (factory->get_plugin_count(factory) < 1) return Error{"the bundle offers no plug-in"};
  const clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, 0);
  if (!d || !d->id) return Error{"the bundle's first descriptor is missing"};
  plugin_ = factory->create_plugin(factory, host_.record(), d->id);
  if (!plugin_) return Error{std::string("the factory did not create ") + d->id};
  if (!plugin_->init(plugin_)) {
    // Destroyed and cleared here so that the destructor does not destroy it a second time.
    plugin_->destroy(plugin_);
    plugin_ = nullptr;
    return Error{std::string(d->id) + ": init failed"};
  }
  return {};
}

Status Session::activate(double rate, uint32_t min_frames, uint32_t max_frames) {
  if (!plugin_->activate(plugin_, rate, min_frames, max_frames))
    return Error{"the plug-in refused to activate"};
  active_ = true;
  return {};
}

void Session::deactivate() {
  // Makes a second call harmless: render deactivates explicitly and the destructor calls this
  // again.
  if (!active_) return;
  plugin_->deactivate(plugin_);
  active_ = false;
  // Whatever the plug-in asked for while it was active is served before it goes.
  std::atomic<bool> done{true};
  host_.serve(plugin_, done);
}

Status Session::flush(const clap_input_events* events) {
  auto* params = static_cast<const clap_plugin_params*>(extension(CLAP_EXT_PARAMS));
  if (!params || !params->flush) return Error{"the plug-in offers no parameter flush"};
  OutputSink sink;
  params->flush(plugin_, events, sink.queue());
  return {};
}

// `blocks` reports its own failures; the status covers only start_processing. stop_processing
// follows even when `blocks` returns early. `started` needs no atomic, as it is read only after
// join.
Status Session::run_audio(const std::function<void(const clap_plugin*)>& blocks) {
  std::atomic<bool> done{false};
  bool started = false;
  std::thread audio([&] {
    // Set before start_processing so that the plug-in's thread check already answers true inside
    // it.
    host_.audio_thread = std::this_thread::get_id();
    started = plugin_->start_processing(plugin_);
    if (started) {
      blocks(plugin_);
      plugin_->stop_processing(plugin_);
    }
    // A default id matches no running thread, so the audio-thread check is false again before
    // `done` releases the main thread.
    host_.audio_thread = std::thread::id();
    done.store(true);
    host_.wake();
  });
  host_.serve(plugin_, done);
  audio.join();
  if (!started) return Error{"the plug-in refused to start processing"};
  return {};
}

// Needs a successful create first, since plugin_ is null until then.
const void* Session::extension(const char* id) const {
  return plugin_->get_extension ? plugin_->get_extension(plugin_, id) : nullptr;
}

}  // namespace plenvor::host
