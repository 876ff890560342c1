// Drives a plug-in instance in this process the way a host does, one block at a time, with
// host events given in any order and buffers the test can read.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "clap/instance.h"
#include "clap_abi/clap_abi.h"

namespace plenvor::test {

union AnyEvent {
  clap_event_header header;
  clap_event_note note;
  clap_event_param_value param;
  clap_event_param_gesture gesture;
  clap_event_midi midi;
};

// Host input events, kept in the order they were added (a test may add them out of order).
class HostEvents {
 public:
  HostEvents();
  HostEvents& note(uint16_t type, uint32_t time, int16_t key, int16_t channel, double velocity);
  HostEvents& param(uint32_t time, clap_id id, double value);
  HostEvents& midi(uint32_t time, uint8_t status, uint8_t d1, uint8_t d2);
  HostEvents& add(const AnyEvent& e);
  const clap_input_events* queue() const { return &queue_; }
  void clear() { events_.clear(); }

 private:
  std::vector<AnyEvent> events_;
  clap_input_events queue_{};
};

// What the plug-in sent the host; storage is reserved up front so pushing never allocates.
class HostOutput {
 public:
  HostOutput();
  const clap_output_events* queue() const { return &queue_; }
  std::vector<AnyEvent> events;

 private:
  clap_output_events queue_{};
};

struct LogLine {
  clap_log_severity severity;
  std::string message;
};

// A host record that counts the plug-in's requests, keeps its log and offers latency, params and
// state.
struct TestHost {
  TestHost();
  // A copy of what the plug-in logged so far.
  std::vector<LogLine> log_lines();

  clap_host record{};
  std::mutex log_mutex;
  std::vector<LogLine> log;
  std::atomic<uint32_t> callbacks{0};
  std::atomic<uint32_t> restarts{0};
  std::atomic<uint32_t> processes{0};
  std::atomic<uint32_t> latency_changes{0};
  // Parameter rescans the plug-in asked for, and the flags of the last one.
  std::atomic<uint32_t> rescans{0};
  std::atomic<uint32_t> last_rescan_flags{0};
};

// One instance of a row, created and initialised; activate() before running blocks.
class Driver {
 public:
  static constexpr uint32_t MAX_FRAMES = 4096;

  explicit Driver(std::string_view row_id);
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  bool activate(double rate = 48000.0, uint32_t max_frames = MAX_FRAMES);
  void deactivate();

  // One block of n frames from the input buffers; mono_out gives the host a one-channel output.
  clap_process_status run(uint32_t n, const HostEvents* events = nullptr,
                          const clap_event_transport* transport = nullptr);

  clap::Instance& inst() { return clap::Instance::of(plugin); }
  clap::Rt& rt() { return *inst().runtime; }
  clap::Shared& shared() { return *inst().shared; }
  // Queues an editor event.
  void editor(const clap::GuiEv& ev) { inst().gui_producer.push(clap::GuiEv(ev)); }
  // Sends a core built from the present state; `fade` as for an editor edit.
  bool send_core(bool fade);
  // Pops every retired core; answers how many there were.
  int drain_retired();

  TestHost host;
  const clap_plugin* plugin = nullptr;
  std::vector<float> in_left, in_right, sc_left, sc_right, out_left, out_right;
  bool sidechain_bus = false;
  bool mono_out = false;
  HostOutput output;

 private:
  bool active_ = false;
};

}  // namespace plenvor::test
