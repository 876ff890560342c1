/*
 * Plays the part of a CLAP host for one plug-in inside the test's own process. The C callbacks
 * find their object through a pointer stored at construction, ctx for the event queues and
 * host_data for the host record, so these objects must stay at the address where they were built.
 * Driver creates and initialises the plug-in; activate() has to succeed before run(), which hands
 * over the audio buffers, input events and output queue for one block. Output events pile up
 * across blocks until the test clears them.
 */
#include "clap/driver.h"

#include <cstring>

#include "clap/desc.h"
#include "clap/entry.h"
#include "support/alloc_guard.h"

namespace plenvor::test {
namespace {

uint32_t events_size(const clap_input_events* q) {
  return static_cast<uint32_t>(static_cast<const std::vector<AnyEvent>*>(q->ctx)->size());
}
const clap_event_header* events_get(const clap_input_events* q, uint32_t i) {
  const auto& v = *static_cast<const std::vector<AnyEvent>*>(q->ctx);
  return i < v.size() ? &v[i].header : nullptr;
}

// Refuses an event once the reserved storage is full, because push_back would then reallocate, and
// one larger than the union, because the copy would run past its end.
bool output_push(const clap_output_events* q, const clap_event_header* e) {
  auto& v = *static_cast<std::vector<AnyEvent>*>(q->ctx);
  if (v.size() == v.capacity() || e->size > sizeof(AnyEvent)) return false;
  AnyEvent copy{};
  std::memcpy(&copy, e, e->size);
  v.push_back(copy);
  return true;
}

TestHost& of(const clap_host* h) { return *static_cast<TestHost*>(h->host_data); }
void count_callback(const clap_host* h) { ++of(h).callbacks; }
void count_restart(const clap_host* h) { ++of(h).restarts; }
void count_process(const clap_host* h) { ++of(h).processes; }
void ignore(const clap_host*) {}
void latency_changed(const clap_host* h) { ++of(h).latency_changes; }
const clap_host_latency LATENCY = {latency_changed};
void rescan(const clap_host* h, clap_param_rescan_flags flags) {
  ++of(h).rescans;
  of(h).last_rescan_flags = flags;
}
// Clear and flush requests are accepted and dropped; only a rescan leaves a trace.
const clap_host_params PARAMS = {rescan,
                                 [](const clap_host*, clap_id, clap_param_clear_flags) {}, ignore};
const clap_host_state STATE = {ignore};
void log_line(const clap_host* h, clap_log_severity severity, const char* message) {
  AllowAllocScope keeping;  // the plug-in may be testing its failing allocations
  // push_back may move the stored lines, so log_lines() takes the same lock before copying them.
  std::lock_guard lock(of(h).log_mutex);
  of(h).log.push_back({severity, message});
}
const clap_host_log LOG = {log_line};
const void* host_extension(const clap_host*, const char* id) {
  if (std::strcmp(id, CLAP_EXT_LOG) == 0) return &LOG;
  if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &LATENCY;
  if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &PARAMS;
  if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &STATE;
  return nullptr;
}

clap_event_header header(uint32_t size, uint32_t time, uint16_t type) {
  return {size, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
}

}  // namespace

// The queue holds the address of the vector, not of its storage, so events added later are seen
// even after the vector has grown.
HostEvents::HostEvents() {
  queue_.ctx = &events_;
  queue_.size = events_size;
  queue_.get = events_get;
}

HostEvents& HostEvents::add(const AnyEvent& e) {
  events_.push_back(e);
  return *this;
}

// The event struct puts channel before key, the reverse of the parameters here; the note id is -1,
// unspecified, and the port 0.
HostEvents& HostEvents::note(uint16_t type, uint32_t time, int16_t key, int16_t channel, double velocity) {
  AnyEvent e{};
  e.note = {header(sizeof(clap_event_note), time, type), -1, 0, channel, key, velocity};
  return add(e);
}

HostEvents& HostEvents::param(uint32_t time, clap_id id, double value) {
  AnyEvent e{};
  // The cookie is null, so the plug-in has to find the parameter by id. The four -1 stand for
  // note, port, channel and key: the value is for the whole parameter, not one voice.
  e.param = {header(sizeof(clap_event_param_value), time, CLAP_EVENT_PARAM_VALUE),
             id,
             nullptr,
             -1,
             -1,
             -1,
             -1,
             value};
  return add(e);
}

HostEvents& HostEvents::midi(uint32_t time, uint8_t status, uint8_t d1, uint8_t d2) {
  AnyEvent e{};
  e.midi = {header(sizeof(clap_event_midi), time, CLAP_EVENT_MIDI), 0, {status, d1, d2}};
  return add(e);
}

HostOutput::HostOutput() {
  events.reserve(8192);
  queue_.ctx = &events;
  queue_.try_push = output_push;
}

std::vector<LogLine> TestHost::log_lines() {
  std::lock_guard lock(log_mutex);
  return log;
}

TestHost::TestHost() {
  record.clap_version = CLAP_VERSION;
  record.host_data = this;
  record.name = "driver";
  record.version = "1";
  record.get_extension = host_extension;
  record.request_restart = count_restart;
  record.request_process = count_process;
  record.request_callback = count_callback;
}

Driver::Driver(std::string_view row_id)
    : in_left(MAX_FRAMES),
      in_right(MAX_FRAMES),
      sc_left(MAX_FRAMES),
      sc_right(MAX_FRAMES),
      out_left(MAX_FRAMES),
      out_right(MAX_FRAMES) {
  // An id that matches no row leaves plugin null, which the destructor accepts but activate() and
  // run() do not.
  for (uint32_t i = 0; i < clap::ROW_COUNT; ++i)
    if (clap::defs()[i].id == row_id) plugin = clap::Instance::create(i, clap::descriptor(i), &host.record);
  if (plugin) plugin->init(plugin);
}

Driver::~Driver() {
  if (!plugin) return;
  deactivate();
  // The members outlive this body, so the plug-in can still call the host record while it is
  // destroyed.
  plugin->destroy(plugin);
}

bool Driver::activate(double rate, uint32_t max_frames) {
  active_ = plugin->activate(plugin, rate, 1, max_frames);
  return active_;
}

void Driver::deactivate() {
  // Passed on only after a successful activation, so a test may deactivate by itself and the
  // destructor can call this again.
  if (active_) plugin->deactivate(plugin);
  active_ = false;
}

// n may exceed neither MAX_FRAMES, the length of the buffers, nor the max_frames given to
// activate().
clap_process_status Driver::run(uint32_t n, const HostEvents* events, const clap_event_transport* transport) {
  static const HostEvents none;
  float* ins[2] = {in_left.data(), in_right.data()};
  float* scs[2] = {sc_left.data(), sc_right.data()};
  float* outs[2] = {out_left.data(), out_right.data()};
  clap_audio_buffer in_buses[2] = {{ins, nullptr, 2, 0, 0}, {scs, nullptr, 2, 0, 0}};
  // The output's constant mask goes in with every bit set, so the plug-in cannot count on finding
  // it cleared.
  clap_audio_buffer out_bus = {outs, nullptr, mono_out ? 1u : 2u, 0, ~uint64_t{0}};
  clap_process p{};
  // In CLAP, -1 means that the host has no steady time to offer.
  p.steady_time = -1;
  p.frames_count = n;
  p.transport = transport;
  p.audio_inputs = in_buses;
  // Both buses are filled in above; this count alone decides whether the plug-in sees the second.
  p.audio_inputs_count = sidechain_bus ? 2 : 1;
  p.audio_outputs = &out_bus;
  p.audio_outputs_count = 1;
  p.in_events = (events ? events : &none)->queue();
  p.out_events = output.queue();
  return plugin->process(plugin, &p);
}

bool Driver::send_core(bool fade) { return inst().send_core(fade); }

int Driver::drain_retired() {
  int n = 0;
  while (inst().ends->retired.pop()) ++n;
  return n;
}

}  // namespace plenvor::test
