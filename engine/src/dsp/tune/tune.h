// Real-time pitch correction of a monophonic voice: the detector follows the voice, the mark
// tracker places pitch marks one period apart, and the voice is rebuilt by pitch-synchronous
// overlap-add: windowed grains taken around the marks are laid down at the spacing of the
// corrected pitch (and read faster or slower to move the formants). The target is the nearest
// allowed note of the key and scale, of a custom mask, or of the MIDI notes held. Live mode adds
// no latency; mix mode runs the dry signal and the grains a look-ahead of 10 to 20 ms behind.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "dsp/dc_blocker.h"
#include "dsp/param_list.h"
#include "dsp/processor.h"
#include "dsp/tap.h"
#include "dsp/tune/detector.h"
#include "dsp/tune/kernel.h"
#include "dsp/tune/marks.h"
#include "dsp/tune/scales.h"
#include "dsp/tune/tune_params.h"

namespace plenvor::dsp::tune {

// What set_params derives from a parameter map (a fresh tune holds those of its defaults: C major,
// 20 ms retune, humanize 0.3, full vibrato and amount, no tolerance, unity gains).
struct TuneSettings {
  NoteMask mask{};
  float retune_ms = 0.0f;
  float humanize = 0.0f;
  float vibrato_keep = 0.0f;
  float vib_depth = 0.0f;  // cents
  float vib_rate = 0.0f;   // Hz
  float vib_delay = 0.0f;  // ms
  float amount = 0.0f;
  float tolerance = 0.0f;    // semitones
  float transpose = 0.0f;    // semitones
  float grid_offset = 0.0f;  // semitones from A4 = 440 Hz equal temperament
  float formant_ratio = 0.0f;
  float mix = 0.0f;
  float output_gain = 0.0f;
  float range_low = 0.0f, range_high = 0.0f;  // MIDI notes
  bool formant_follow = false;
  bool midi_target = false;
  uint32_t latency = 0;  // samples
};

struct Grain {
  double centre = 0.0;             // output position
  double offset = 0.0;             // the input read at the centre is centre - offset
  float rise = 1.0f, fall = 1.0f;  // samples before and after the centre
  float rate = 1.0f;
  float gain = 1.0f;
  bool active = false;
  bool shifted = false;  // read at another pitch than the input's: its sum passes the DC blockers
};

struct PendingGrain {
  double centre = 0.0;
  float length = 0.0f, rate = 1.0f, gain = 1.0f;
  bool pending = false, exact = false, unity = false;
};

// Where the correction stands for the note being sung.
struct TargetState {
  bool has_target = false;
  int32_t target = 0;             // note number relative to the grid
  float applied = 0.0f;           // correction in semitones
  float note_time = 0.0f;         // seconds
  float sung = 0.0f;              // sung pitch smoothed over 150 ms, relative to the grid
  float slow = 0.0f;              // slow deviation from the target
  float vibrato = 0.0f;           // the singer's vibrato component
  float vib_phase = 0.0f;         // of the added vibrato, 0 ... 1
  std::array<float, 3> recent{};  // the last sung pitches, for the median; NaN when unset
  bool inside = false;            // within the tolerance
};

class Tune final : public Processor {
 public:
  enum Meter : size_t {
    METER_DETECTED = 0,
    METER_TARGET = 1,
    METER_CENTS = 2,
    METER_ACTIVE = 3,
    METER_PEAK = 4,
    METER_LATENCY = 5,
    METER_CORRECTION = 6,
    METER_SUNG_OUT = 7,
    METER_HELD = 8,
    METER_CONFIDENCE = 9,
  };
  enum Trace : size_t { TRACE_DETECTED = 0, TRACE_SUNG_OUT = 1, TRACE_TARGET = 2, TRACE_INPUT = 3 };
  enum MixState : int32_t { DRY = 0, WET = 1, FADING_IN = 2, FADING_OUT = 3 };

  Tune();

  void prepare(float sample_rate, uint32_t max_block) override;
  void set_params(const ParamMap& params) override;
  // One value by list position.
  bool set_param_real(uint32_t index, double value) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  uint32_t latency() const override { return settings_.latency; }
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

  // The mark tracker's two searches, on this tune's mono input.
  void seed(float period);
  std::optional<PeriodFound> period_at(int64_t position, int direction, float period);

  const TuneSettings& settings() const { return settings_; }
  const Detector& detector() const { return detector_; }
  const MarkTracker& marks() const { return marks_; }
  bool running() const { return running_; }

 private:
  static constexpr size_t CHUNK = 256;

  RingView mono_view() const { return {mono_.data(), mask_}; }
  void apply_midi(std::span<const MidiEvent> events);
  void schedule();
  void start_engine();
  void plan_next();
  void place_pending();
  size_t take_slot();
  bool allowed(int note, bool midi_mode) const;
  // How many of the next frames (up to `limit`) need none of the per-frame control: no analysis
  // ends, no mark is due and no grain is planned or placed. 0 when the next frame needs it.
  size_t quiet_frames(size_t limit) const;
  // The grains' sum over the n frames from position `start`, per channel: the unshifted grains
  // added to wet_l and wet_r, the shifted ones to shifted_l and shifted_r; `sounding` is set where
  // any grain sounds. Answers whether a shifted grain sounded.
  bool render_grains(uint64_t start, size_t n, float* wet_l, float* wet_r, float* shifted_l, float* shifted_r,
                     uint8_t* sounding);
  // Both channels' input at a fractional position, with `now` the newest sample (the sinc kernel;
  // linear next to the newest sample).
  void read(double position, int64_t now, float& left, float& right) const;
  // The n frames from the newest position into the input rings; `magnitude` takes |mono|.
  void store(const float* in_l, const float* in_r, size_t n, float* magnitude);
  // The outputs of the n frames from `start`: the dry path delayed by the latency, the grains' sums
  // mixed in, the output gain.
  void mix(uint64_t start, size_t n, float* io_l, float* io_r, const float* wet_l, const float* wet_r,
           const uint8_t* sounding);
  // A grain's input over the m frames from `at` where it reads at a rate other than the voice's.
  void read_moving(const Grain& g, uint64_t at, size_t m, float* in_l, float* in_r) const;
  // The dry path's weight at frame `now` as the grains fade in or out.
  float dry_weight(uint64_t now);
  void publish_meters(float block_peak);

  // The settings from the values in force, with the latency the map gave.
  void apply_values(uint32_t latency);

  // The voice, the note mask and the latency from the key map.
  void apply_key_map();

  LastValues<TUNE_PARAM_COUNT> values_{TUNE_PARAMS};
  // The values the voice, the key, the scale and the latency are read from, as the map gave them
  // (its own rows, then the project's key and scale, NaN when the map has none): made once with
  // every name, then overwritten in place, so that a change allocates nothing.
  ParamMap key_map_;
  std::array<double*, TUNE_PARAM_COUNT + 2> key_slots_{};
  unsigned voice_ = 1;  // as the map gave it
  TuneSettings settings_;
  float sample_rate_ = 48000.0f;

  std::vector<float> left_, right_, mono_;  // circular input buffers
  uint64_t mask_ = 0;
  uint64_t t_ = 0;  // position of the newest input sample
  Detector detector_;
  SincKernel kernel_;
  Traces traces_{4, 0};

  std::array<bool, 128> held_{};
  std::array<uint8_t, 12> held_classes_{};
  uint16_t held_count_ = 0;

  TargetState target_;
  float detected_note_ = 0.0f, target_note_ = 0.0f, total_shift_ = 0.0f;

  int32_t mix_state_ = DRY;
  float fade_length_ = 1.0f;
  double fade_start_ = 0.0;

  std::array<Grain, 4> grains_{};
  // Shifted grains taken around pitch marks all hold the same stretch of the wave, and at a spacing
  // other than the period their sum keeps that stretch's mean: a DC offset, removed from their
  // sum (left, right) before it joins the wet signal.
  DcBlocker shifted_dc_[2];
  float shifted_dc_pole_ = dc_pole(10.0f, 48000.0f);
  size_t last_slot_ = 0;
  double last_centre_ = 0.0, last_offset_ = 0.0;
  PendingGrain pending_;

  MarkTracker marks_;

  float analysis_period_ = 100.0f, synthesis_step_ = 100.0f;
  float smoothed_mix_ = 1.0f, smoothed_gain_ = 1.0f;
  bool gains_started_ = false;
  bool running_ = false;
};

}  // namespace plenvor::dsp::tune
