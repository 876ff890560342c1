// Processors that exist only in the test program, made through the factory's test seam: an
// effect that logs what the boundary asks of it, a constant-tone instrument and a pass-through
// note effect. They allocate nothing after construction.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dsp/handover.h"
#include "dsp/processor.h"
#include "dsp/tap.h"

namespace plenvor::test {

// Processors of this file alive in the process, for leak checks; how many were ever made, and
// how many were alive just before the latest one was made.
inline std::atomic<int> processors_alive{0};
inline std::atomic<int> processors_made{0};
inline std::atomic<int> alive_before_last_made{0};

// What the next Probe or Tone is built with.
struct NextBuild {
  float gain = 1.0f;         // Probe: output = input x gain
  float level = 0.25f;       // Tone: the constant output while sounding
  uint32_t latency = 0;      // Probe
  bool accepts_real = true;  // Probe: the answer of set_param_real
};
inline NextBuild next_build;

struct Call {
  enum Kind : uint8_t { PREPARE, PROCESS, REAL, MAP, RESET, OFFLINE } kind;
  uint32_t a = 0;          // PREPARE: max block; PROCESS: frames; REAL: index; OFFLINE: on
  double value = 0.0;      // PREPARE: sample rate; REAL: value; MAP: "threshold_db" or NaN
  bool sidechain = false;  // PROCESS: a sidechain was given
};

class Counted : public dsp::Processor {
 public:
  Counted() : tap_(std::make_shared<dsp::FxTap>(0, 0)) {
    alive_before_last_made = processors_alive++;
    ++processors_made;
  }
  ~Counted() override { --processors_alive; }
  std::shared_ptr<dsp::FxTap> tap() const override { return tap_; }

 private:
  std::shared_ptr<dsp::FxTap> tap_;
};

// An audio effect that scales its input and logs every call, up to a fixed capacity.
class Probe final : public Counted {
 public:
  Probe() : gain(next_build.gain), accepts_real(next_build.accepts_real) { latency_now = next_build.latency; }

  void prepare(float sample_rate, uint32_t max_block) override {
    log({Call::PREPARE, max_block, sample_rate});
  }
  void set_params(const dsp::ParamMap& params) override;
  bool set_param_real(uint32_t index, double value) override {
    log({Call::REAL, index, value});
    return accepts_real;
  }
  void process(std::span<float> left, std::span<float> right, const dsp::ProcessCtx& ctx) override;
  void reset() override { log({Call::RESET}); }
  uint32_t latency() const override { return latency_now.load(); }
  void set_state(std::optional<std::string_view> text) override {
    if (text) state = std::string(*text);
  }
  void set_offline(bool on) override { log({Call::OFFLINE, on}); }

  std::span<const Call> calls() const { return {calls_.data(), count_}; }
  void forget() { count_ = 0; }

  const float gain;
  const bool accepts_real;
  std::atomic<uint32_t> latency_now{0};
  std::string state;  // the state text it was built with

 private:
  void log(const Call& c) {
    if (count_ < calls_.size()) calls_[count_++] = c;
  }
  std::array<Call, 1024> calls_{};
  size_t count_ = 0;
};

// An instrument that sounds a constant level from construction until a note-off, all notes off
// or all sound off, and again after a note-on. Counts MIDI it could not place in its block.
class Tone final : public Counted {
 public:
  Tone() : level(next_build.level) {}
  void prepare(float, uint32_t) override {}
  void set_params(const dsp::ParamMap&) override {}
  void process(std::span<float> left, std::span<float> right, const dsp::ProcessCtx& ctx) override;
  void reset() override {}

  const float level;
  bool sounding = true;
  uint32_t note_ons = 0;
  uint32_t misplaced = 0;  // offsets beyond the block or out of time order
};

// A prebuilder for "lindell" through the factory's test seam: its objects carry the state text
// they were built from, which it also keeps here with a count of its calls; the objects freed are
// counted too.
struct TestPrebuilt {
  std::string state;
  ~TestPrebuilt();
};
inline std::atomic<int> prebuilts_freed{0};

// A note effect with the interface's default MIDI pass-through; keeps the objects of
// prebuild_test_object.
class PassNotes final : public Counted {
 public:
  void prepare(float, uint32_t) override {}
  void set_params(const dsp::ParamMap&) override {}
  void process(std::span<float>, std::span<float>, const dsp::ProcessCtx&) override {}
  void reset() override {}
  bool install_prebuilt(dsp::Prebuilt& object) override;

  uint32_t installed = 0;
  dsp::Kept<TestPrebuilt> kept;  // the last object installed
};
inline std::atomic<int> prebuilds_made{0};
inline std::string last_prebuild_state;
std::unique_ptr<dsp::Prebuilt> prebuild_test_object(std::string_view id, const dsp::ParamMap& params,
                                                    std::optional<std::string_view> state);

// The factory's test seam: "synth" gives a Tone, "lindell" PassNotes, any other id a Probe.
dsp::ProcessorBox make_test_processor(std::string_view id);

// Installs the seam and resets what the next processor is built with.
void use_test_processors();

}  // namespace plenvor::test
