/*
 * Runs the synthesizer's calls around the voice, turning settings into terms for the generator and
 * the note logic and playing each block in pieces. process sets up the generator, places its step
 * grid from the transport, then walks the host events. Before each one it lets out the generator's
 * due events and renders the frames between them, so both kinds take effect inside the block. Both
 * event paths meet in notes_, whose answers drive the envelopes through apply_envelopes. clock_ is
 * the shared time base: it moves once, at the end of a block, and the generator's times are
 * measured on it.
 */
#include "dsp/kavra/synth.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "dsp/channel_messages.h"
#include "dsp/denormals.h"
#include "dsp/kavra/vocabulary.h"
#include "tempo/tempo_map.h"

namespace plenvor::dsp::kavra::synth {
namespace {

// Beats per step for the rate choices 1/4, 1/8d, 1/8, 1/8t, 1/16, 1/16t, 1/32.
constexpr double STEP_BEATS[7] = {1.0, 0.75, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125};
constexpr size_t STEP_FIELDS = 5;  // note, on, tie, accent, glide

// Held to its range (NaN gives the minimum); stepped, switch and choice values rounded.
float cleaned(size_t i, double v) {
  const ParamSpec& spec = KAVRA_PARAMS[i];
  v = v > spec.min ? (v < spec.max ? v : spec.max) : spec.min;
  if (kind(i) != CONTINUOUS) v = std::round(v);
  return static_cast<float>(v);
}

}  // namespace

Kavra::Kavra() : traces_(0, 1) {
  for (size_t i = 0; i < PARAM_COUNT; ++i) values_[i] = static_cast<float>(KAVRA_PARAMS[i].def);
}

void Kavra::prepare(float sample_rate, uint32_t /*max_block*/) {
  // The floor of 1 keeps a rate of 0 from reaching the divisions by sr_, such as the load sum in
  // process.
  sr_ = std::max(sample_rate, 1.0f);
  // What was worked out for the old rate is made afresh.
  tuned_exponent_ = NAN_VALUE;
  call_stale_ = true;
  increments_ = IncrementMemo{};
  drive_memo_ = DriveMemo{};
  out_memo_ = Memo{};
  delay_.prepare(sr_);
  spring_.prepare(sr_);
  traces_.prepare(sr_);
  reset();
}

void Kavra::set_params(const ParamMap& params) {
  const ParamValues given(params, KAVRA_PARAMS);
  for (size_t i = 0; i < PARAM_COUNT; ++i) values_[i] = cleaned(i, given[i]);
  call_stale_ = true;
  // Until something has primed them, the smoothers jump to the given values; later calls let them
  // glide from where they are.
  if (!primed_) prime();
}

bool Kavra::set_param_real(uint32_t index, double value) {
  if (index < PARAM_COUNT) values_[index] = cleaned(index, value);
  // A smoothed setting moves its own target alone; any other makes the call's terms afresh.
  const size_t j = index < PARAM_COUNT ? smoothed_by(index) : SMOOTHED;
  // An index past the table changes no value and takes the second branch. While the terms are
  // stale no target is patched, since the whole set is due to be remade.
  if (j < SMOOTHED && !call_stale_) call_.targets[j] = smoothing_target(j);
  else call_stale_ = true;
  return true;
}

// Puts both smoothing stages on their targets, so no setting glides in from an old value. All 19
// bits of gliding_ are set (0x7FFFF), one for each smoothed value.
void Kavra::prime() {
  stage1_ = stage2_ = smoothing_targets();
  gliding_ = (uint32_t{1} << SMOOTHED) - 1;
  primed_ = true;
}

void Kavra::reset() {
  ladder_.reset();
  filter_env_.reset();
  amp_env_.reset();
  first_.reset();
  second_.reset();
  if (delay_.prepared()) delay_.reset();
  spring_.reset();
  // The note that stop hands back can be dropped, because notes_ is cleared next. clock_ is left
  // alone: it counts on across a reset.
  gen_.stop();
  notes_.clear();
  notes_.has_pitch = false;
  bend_ = wheel_cc_ = aftertouch_ = feedback_ = 0.0f;
  asleep_ = true;
  idle_samples_ = 0;
  prime();
}

notes::Settings Kavra::note_settings() const {
  notes::Settings s;
  s.duo = v(param_at("voicing")) == 1.0f;
  s.priority = static_cast<int>(v(param_at("priority")));
  s.glide_ms = v(param_at("glide_ms"));
  s.glide_always = v(param_at("glide_mode")) < 0.5f;
  s.exponential = v(param_at("glide_curve")) > 0.5f;
  s.env_legato = v(param_at("env_trigger")) > 0.5f;
  s.sample_rate = sr_;
  return s;
}

void Kavra::apply_envelopes(notes::Envelopes e) {
  if (e == notes::RELEASE) {
    filter_env_.release();
    amp_env_.release();
  } else if (e == notes::TRIGGER) {
    filter_env_.trigger();
    amp_env_.trigger();
    if (on(param_at("lfo1_retrig"))) lfo1_.retrigger();
    if (on(param_at("lfo2_retrig"))) lfo2_.retrigger();
  }
}

void Kavra::all_notes_off() {
  stop_generator();
  notes_.clear();
  filter_env_.release();
  amp_env_.release();
}

// The generator forgets its note when it stops, so the note has to leave the held list here, or it
// would count as held with nothing left to end it.
void Kavra::stop_generator() {
  if (const auto sounding = gen_.stop()) notes_.held.remove(*sounding);
}

void Kavra::configure_generator() {
  // The sequencer wins when both are on: rate, gate and swing then come from its own settings.
  const bool seq = on(KAVRA_SEQ_ON);
  const size_t rate_at = seq ? param_at("seq_rate") : param_at("arp_rate");
  gen_.step_beats = STEP_BEATS[std::clamp(static_cast<int>(v(rate_at)), 0, 6)];
  gen_.gate = v(seq ? param_at("seq_gate") : param_at("arp_gate"));
  gen_.swing = v(seq ? param_at("seq_swing") : param_at("arp_swing"));
  gen_.mode = static_cast<uint64_t>(std::max(v(param_at("arp_mode")), 0.0f));
  // Held at 0 or above first, since converting a negative float to an unsigned type is undefined.
  gen_.octaves = static_cast<uint64_t>(std::max(v(param_at("arp_octaves")), 1.0f));
  gen_.length = static_cast<uint64_t>(std::clamp(v(param_at("seq_length")), 1.0f, 16.0f));
  for (size_t s = 0; s < 16; ++s) {
    // A step's five settings lie in a row: for s = 2 the note is at offset 10 and on, tie, accent
    // and glide at 11 to 14.
    const size_t at = KAVRA_SEQ_S1_NOTE + STEP_FIELDS * s;
    seq::Step& step = gen_.pattern[s];
    step.note = static_cast<int8_t>(std::clamp(v(at), -128.0f, 127.0f));
    step.on = on(at + 1);
    step.tie = on(at + 2);
    step.accent = on(at + 3);
    step.glide = on(at + 4);
  }
  gen_.arp_on = on(KAVRA_ARP_ON);
  gen_.seq_on = seq;
  gen_.arp_latch = on(param_at("arp_latch"));
  gen_.seq_latch = on(param_at("seq_latch"));
  const bool now = gen_.arp_on || gen_.seq_on;
  // Reached when the last generator goes off; a change from arpeggiator to sequencer keeps `now`
  // true. No generator is left to send the note-off, so the notes are ended here.
  if (generator_was_on_ && !now) {
    stop_generator();
    notes_.clear();
    filter_env_.release();
    amp_env_.release();
  }
  generator_was_on_ = now;
}

// Turns the metre bounds from beats into frames on the clock. With origin 0 and song.step 1/24000
// beat a frame, beat 4 falls on frame 96000. The origin must be up to date, so this runs after
// follow_transport.
void Kavra::align_to_meter(const ProcessCtx& ctx, const BeatSpan& song) {
  const tempo::TempoMap* map = ctx.tempo_map;
  if (!ctx.playing || map == nullptr || map->metres().size() < 2) {
    gen_.set_meter_starts(false, false, 0.0, 0.0);
    return;
  }
  const tempo::MeterBounds b = map->meter_bounds(song.start);
  const double start = gen_.origin + b.start / song.step;
  const double next = b.next ? gen_.origin + *b.next / song.step : 0.0;
  gen_.set_meter_starts(true, b.next.has_value(), start, next);
}

void Kavra::follow_transport(TransportEdge edge, const BeatSpan& song, bool playing) {
  // While the song plays, step k lies on song beat k x step: the grid is placed on the clock from
  // the call's beat position, so it follows the host's tempo changes.
  if (playing) gen_.origin = static_cast<double>(clock_) - song.start / song.step;
  // The origin is placed even for an idle generator, so a key pressed later in the block finds the
  // song's grid.
  if (!gen_.running) return;
  // From beat 1.1 with steps of 0.25, 4.4 rounds up to step 5, on beat 1.25. The small amount
  // taken off keeps a start on beat 1 at step 4 when rounding error lifts the quotient just above
  // 4.
  if (edge == TransportEdge::STARTED || edge == TransportEdge::JUMPED) {
    // A start, a loop or a seek takes the song's next grid step, at once when the call starts on
    // one: the grid neither waits for the old position nor catches up on the steps it skipped.
    gen_.next_step = static_cast<int64_t>(std::ceil(song.start / gen_.step_beats - 0.000001));
  } else if (edge == TransportEdge::STOPPED) {
    gen_.origin = static_cast<double>(clock_);
    gen_.next_step = 0;
  }
}

void Kavra::apply_generated(const seq::GenEvent& e) {
  const notes::Settings s = note_settings();
  if (e.kind == seq::NOTE_OFF) {
    apply_envelopes(notes::note_end(notes_, s, e.note));
  } else {
    apply_envelopes(notes::generated_on(notes_, s, e, amp_env_.stage == env::IDLE));
  }
  wake();
}

// With a generator on, host keys go to gen_ alone and sound later as events from pop_due. A
// note-off then ends a note of the voice just when key_off names one.
void Kavra::apply_host(const ChannelMessage& m, uint64_t time, bool playing) {
  const bool generating = gen_.arp_on || gen_.seq_on;
  switch (m.kind) {
    case Message::NOTE_ON:
      ++notes_started_;
      last_key_ = m.number;
      if (generating) {
        gen_.key_on(m.number, m.value, time, playing);
        wake();
      } else {
        apply_envelopes(notes::host_on(notes_, note_settings(), m.number, m.value, amp_env_.stage == env::IDLE));
        wake();
      }
      break;
    case Message::NOTE_OFF:
      if (!generating) {
        apply_envelopes(notes::note_end(notes_, note_settings(), m.number));
      } else if (const auto ended = gen_.key_off(m.number)) {
        apply_envelopes(notes::note_end(notes_, note_settings(), *ended));
      }
      break;
    case Message::MOD_WHEEL: wheel_cc_ = m.amount(); break;
    case Message::ALL_SOUND_OFF:
    case Message::ALL_NOTES_OFF: all_notes_off(); break;
    case Message::CHANNEL_PRESSURE: aftertouch_ = m.amount(); break;
    case Message::PITCH_BEND: bend_ = m.bend_amount(); break;
    default: break;  // the sustain pedal and other controllers too
  }
}

void Kavra::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  const auto started = std::chrono::steady_clock::now();
  FlushDenormals no_denormals;
  const size_t n = std::min(left.size(), right.size());
  const auto bpm = static_cast<float>(ctx.bpm);

  configure_generator();
  const BeatSpan song = song_beats(ctx, sr_, std::max(ctx.bpm, 1.0));
  const TransportEdge edge = transport_.next(ctx, song, n);
  // Comes before follow_transport: a new length can move the origin of a running grid, and while
  // the song plays its own origin must have the last word.
  gen_.set_step_len(gen_.step_beats / song.step);
  // The generator's clock counts every frame played, whatever the song does: its times stay
  // in order across a loop or a seek.
  const uint64_t clock = clock_;
  follow_transport(edge, song, ctx.playing);
  align_to_meter(ctx, song);

  size_t pos = 0;
  // Plays up to frame h, cutting at each generated event. With clock 1000, h 64 and an event at
  // 1020, it renders 20 frames, applies the event and renders the other 44. A late event is
  // applied at pos, and one due exactly at h waits until the host event there is applied.
  const auto run_to = [&](size_t h) {
    h = std::max(h, pos);
    while (const auto e = gen_.pop_due(clock + h)) {
      const size_t frame = std::clamp<size_t>(e->time > clock ? e->time - clock : 0, pos, h);
      render(left.subspan(pos, frame - pos), right.subspan(pos, frame - pos), bpm);
      apply_generated(*e);
      pos = frame;
    }
    render(left.subspan(pos, h - pos), right.subspan(pos, h - pos), bpm);
    pos = h;
  };
  for (const MidiEvent& e : ctx.midi) {
    // A frame past the block counts as its end and one behind pos as pos, so time does not run
    // backwards.
    const size_t h = std::max<size_t>(std::min<size_t>(e.frame, n), pos);
    run_to(h);
    apply_host(read_message(e), clock + h, ctx.playing);
  }
  run_to(n);

  clock_ += n;
  publish_block(left.first(n), right.first(n));
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The share of the block's playing time spent on it, smoothed by a twentieth a call: from 0, a
  // load of 0.4 shows as 0.02.
  const double load = elapsed > 0.0 ? elapsed / (static_cast<double>(std::max<size_t>(n, 1)) / sr_) : 0.0;
  cpu_load_ += (static_cast<float>(load) - cpu_load_) * 0.05f;
  traces_.set_meter(SLOT_CPU, cpu_load_);
}

void Kavra::publish_block(std::span<const float> left, std::span<const float> right) {
  if (!traces_.reading()) return;
  if (!left.empty() && !asleep_) {
    // The mono mix goes out in pieces from a fixed buffer, so no block size needs an allocation:
    // 130 frames make 64, 64 and 2.
    float mid[64];
    for (size_t at = 0; at < left.size(); at += 64) {
      const size_t m = std::min<size_t>(64, left.size() - at);
      for (size_t i = 0; i < m; ++i) mid[i] = 0.5f * (left[at + i] + right[at + i]);
      traces_.push_audio_block(0, std::span<const float>(mid, m));
    }
  }
  const bool held = !notes_.held.empty();
  const bool duo = v(param_at("voicing")) == 1.0f;
  traces_.set_meter(SLOT_AMP_ENV, amp_env_.level);
  traces_.set_meter(SLOT_FILTER_ENV, filter_env_.level);
  traces_.set_meter(SLOT_STEP, static_cast<float>(gen_.running ? gen_.shown_step : -1));
  traces_.set_meter(SLOT_NOTES_STARTED, static_cast<float>(notes_started_));
  traces_.set_meter(SLOT_LAST_KEY, static_cast<float>(last_key_));
  traces_.set_meter(SLOT_HELD, held ? 1.0f : 0.0f);
  traces_.set_meter(SLOT_ASLEEP, asleep_ ? 1.0f : 0.0f);
  // Three keys held in duo still show 2, and in mono any number shows 1.
  traces_.set_meter(SLOT_VOICES, !held ? 0.0f : (duo && notes_.held.count >= 2 ? 2.0f : 1.0f));
  traces_.set_meter(SLOT_GENERATOR, gen_.running ? 1.0f : 0.0f);
}

}  // namespace plenvor::dsp::kavra::synth
