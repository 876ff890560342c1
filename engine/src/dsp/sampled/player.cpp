/*
 * Plays a sampled instrument from MIDI into two channels. On the control side, a state text is
 * resolved to a folder and the folder to a load request, and the loaded instrument is offered
 * through the shared slot. Block processing picks up the offer first, then renders the voices
 * piece by piece between events, shapes tone and level per sub-block, and ends by limiting the
 * output and publishing meters to the tap. Two instruments can be in hand at once, the current one
 * and the one whose voices are still fading out.
 */
#include "dsp/sampled/player.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/channel_messages.h"
#include "held/held_samples.h"
#include "dsp/notices.h"
#include "dsp/sampled/library.h"
#include "dsp/sampled/reasons.h"
#include "text/utf8.h"

namespace plenvor::dsp::sampled::player {

namespace {

constexpr float TILT_HZ = 700.0f;
constexpr float TILT_DB = 6.0f;
constexpr float BLEND_SECONDS = 0.03f;
constexpr auto OFFLINE_WAIT = std::chrono::seconds(60);
// Meters are floats, which hold whole numbers exactly up to 2^24, so wrapping here keeps each new
// count distinct from the one before.
constexpr uint32_t NOTE_COUNTER_WRAP = 1'000'000;

float db_gain(float db) { return std::pow(10.0f, db / 20.0f); }

// Compares the text of the paths without touching the disk: "a/./b" matches "a/b", but a link and
// its target count as different folders.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  return a.native() == b.native() || a.lexically_normal() == b.lexically_normal();
}

// Equal-power weights of the first two outputs: blend 0 gives (1, 0), 0.5 gives about 0.707 each,
// 1 gives (0, 1). With fewer than two outputs the first gets everything.
std::pair<float, float> weights_of(const Inst* inst, float blend) {
  if (!inst || inst->outputs < 2) return {1.0f, 0.0f};
  const float b = blend * std::numbers::pi_v<float> / 2.0f;
  return {std::cos(b), std::sin(b)};
}

}  // namespace

Sampler::Sampler() : tap_(std::make_shared<FxTap>(1, 128)) {
  tap_->set_rates(48000.0f, 0.0f);
  voices_->rate = rate_;
  set_params(defaults_of(SAMPLED_PARAMS));
}

// A picked-up holder belongs to the player until it is given back, so the two still in hand are
// freed here.
Sampler::~Sampler() {
  delete inst_;
  delete retiring_;
}

void Sampler::derive() {
  settings_.release_ms = params_[SAMPLED_RELEASE];
  settings_.slide_ms = params_[SAMPLED_SLIDE];
  settings_.release_noise = params_[SAMPLED_RELEASE_NOISE];
  settings_.fret_noise = params_[SAMPLED_FRET_NOISE];
  settings_.humanize = params_[SAMPLED_HUMANIZE];
  settings_.vel_curve = params_[SAMPLED_VEL_CURVE];
  settings_.string_lock = static_cast<uint8_t>(std::clamp(std::lround(params_[SAMPLED_STRING_LOCK]), 0L, 8L));
  settings_.legato = params_[SAMPLED_LEGATO] > 0.5f;
  settings_.chan_strings = params_[SAMPLED_CHAN_STRINGS] > 0.5f;
  // Before the first block there is no sound to smooth, so the ramps start at their targets.
  // Afterwards output_stage moves these values, and setting them here would click.
  if (!running_) {
    gain_ = db_gain(params_[SAMPLED_LEVEL]);
    tone_ = params_[SAMPLED_TONE];
    blend_ = params_[SAMPLED_BLEND];
  }
}

bool Sampler::set_param_real(uint32_t index, double value) {
  if (index >= SAMPLED_PARAM_COUNT) return false;
  const ParamSpec& spec = SAMPLED_PARAMS[index];
  // NaN is held to the lowest value.
  params_[index] = static_cast<float>(value > spec.min ? (value < spec.max ? value : spec.max) : spec.min);
  derive();
  return true;
}

// Parameters missing from the map keep their value and unknown names are ignored. The settings are
// derived once, after the last change.
void Sampler::set_params(const ParamMap& params) {
  for (uint32_t i = 0; i < SAMPLED_PARAM_COUNT; ++i)
    if (const auto found = params.find(SAMPLED_PARAMS[i].name); found != params.end()) {
      const ParamSpec& spec = SAMPLED_PARAMS[i];
      const double v = found->second;
      params_[i] = static_cast<float>(v > spec.min ? (v < spec.max ? v : spec.max) : spec.min);
    }
  derive();
}

void Sampler::prepare(float sample_rate, uint32_t) {
  const float before = rate_;
  rate_ = sample_rate;
  voices_->rate = sample_rate;
  tap_->set_rates(sample_rate, 0.0f);
  // The load request carries the sample rate, so a real change of rate asks again, while a
  // difference of up to half a hertz keeps the instrument.
  if (std::fabs(sample_rate - before) > 0.5f && spec_.path) request();
}

void Sampler::set_state(std::optional<std::string_view> text) {
  // The shortcut needs a resolved folder: repeating a state whose folder was not found looks for
  // it again.
  if (text && state_text_ && *text == *state_text_ && spec_.path) return;
  state_text_ = text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
  const State state = State::parse(text);
  art_hash_ = state.articulation ? name_hash(*state.articulation) : 0;
  // Applies the wish to the instrument now playing, which is enough when only the articulation
  // changed. A new instrument resolves it again when it is taken.
  resolve_art();
  const auto folder = resolve_dir(state);
  if (!folder) {
    // The told state is an optional within an optional, so "told about an absent state" differs
    // from "nothing told yet", and repeats of one state stay quiet.
    if (notices_ && !(told_state_ && *told_state_ == state_text_)) {
      told_state_.emplace(state_text_);
      for (const std::string& line : unplayable(state)) notices_->say(line);
    }
    spec_.path.reset();
    request();
    return;
  }
  if (!spec_.path || !same_folder(*spec_.path, *folder)) {
    spec_.path = *folder;
    request();
  } else if (slot_->want.load(std::memory_order_acquire) == 0) {
    request();
  }
}

void Sampler::request() {
  if (!spec_.path) {
    // Key 0 means no instrument is wanted. The null offer makes the next block fade out whatever
    // is playing.
    slot_->want.store(0, std::memory_order_release);
    slot_->offer(nullptr);
    return;
  }
  spec_.rate = rate_;
  // Set before the load is requested, because tell() and wait_loaded() read their key from here.
  slot_->want.store(spec_.key(), std::memory_order_release);
  const LoadStatus status = load::request(spec_, slot_);
  // A ready instrument is offered at once and a failure offers none. While loading, nothing is
  // offered, so the current instrument plays on.
  if (const auto* ready = std::get_if<Ready>(&status)) slot_->offer(ready->inst);
  else if (std::holds_alternative<Failed>(status)) slot_->offer(nullptr);
  if (offline_) wait_loaded(OFFLINE_WAIT);
  else tell(status);
}

// Speaks once per wanted key. A ready instrument can have problems to report too.
void Sampler::tell(const LoadStatus& status) {
  const uint64_t key = slot_->want.load(std::memory_order_acquire);
  if (!notices_ || key == 0 || key == told_key_) return;
  if (const auto* failed = std::get_if<Failed>(&status)) {
    notices_->say(failed->message);
  } else if (const auto* ready = std::get_if<Ready>(&status)) {
    for (const std::string& line : instrument_problems(*ready->inst)) notices_->say(line);
  } else if (offline_) {
    notices_->say("the instrument " + text::lossy_utf8(spec_.path ? spec_.path->native() : std::string()) +
                  " did not load in time; the rendering plays without it");
  } else {
    return;  // still loading: told when a state or an offline rendering asks again
  }
  told_key_ = key;
}

// True when the wanted instrument is ready or none is wanted, false on failure or timeout. Blocks
// the caller for up to the timeout.
bool Sampler::wait_loaded(std::chrono::milliseconds timeout) {
  const uint64_t want = slot_->want.load(std::memory_order_acquire);
  if (want == 0) return true;
  const LoadStatus status = load::wait(want, timeout);
  tell(status);
  const auto* ready = std::get_if<Ready>(&status);
  // The wanted key may have changed during the wait, and an outdated instrument must not replace a
  // newer offer. One already offered is not offered twice.
  if (ready && slot_->want.load(std::memory_order_acquire) == want && slot_->latest() != ready->inst)
    slot_->offer(ready->inst);
  return ready != nullptr;
}

void Sampler::set_offline(bool offline) {
  offline_ = offline;
  if (offline) wait_loaded(OFFLINE_WAIT);
}

// The first playable articulation with either hash equal to the wanted one wins, else the first
// playable one, else index 0. Without an instrument the choice waits for take_instrument.
void Sampler::resolve_art() {
  const Inst* inst = instrument();
  if (!inst) return;
  if (art_hash_ != 0)
    for (size_t i : inst->playable)
      if (inst->art_hashes[i][0] == art_hash_ || inst->art_hashes[i][1] == art_hash_) {
        art_ = i;
        return;
      }
  art_ = inst->playable.empty() ? 0 : inst->playable.front();
}

void Sampler::reset() {
  for (Voice& v : voices_->voices) v = Voice{};
  profiles_.reset();
  // With every voice cleared, none reads the retiring instrument any more. If the return ring
  // refuses it, it is kept for a later try.
  if (retiring_ && slot_->give_back(retiring_)) retiring_ = nullptr;
  tilt_state_ = {};
  gain_ = db_gain(params_[SAMPLED_LEVEL]);
}

// The instrument offered since the last block, if any: old voices fade over 12 ms from the
// instrument they started on, which is kept as the retiring one until the next switch.
void Sampler::take_instrument() {
  Slot::Holder* offered = slot_->pick_up();
  if (!offered) return;
  if (offered->inst.get() == instrument()) {
    slot_->give_back(offered);  // the pick-up left a place on the return ring for it
    return;
  }
  // Voices still fading from the previous switch read the instrument about to be given back, so
  // they are cut here. This is heard only when two switches come within one fade.
  if (retiring_)
    for (Voice& v : voices_->voices)
      if (v.active && v.stopping) v.active = false;
  voices_->retire_all(SWITCH_FADE_MS);
  slot_->give_back(retiring_);  // likewise
  retiring_ = inst_;
  inst_ = offered;
  voices_->reset_rr();
  profiles_.reset();
  const Inst* inst = instrument();
  profile_ = inst && inst->strings > 0 ? 1 : 0;
  // Articulation indices belong to one instrument, so the old index means nothing in the new one.
  resolve_art();
}

void Sampler::handle(const ChannelMessage& m) {
  // Both "all off" messages come before the instrument check, so they also reach voices left
  // fading when no instrument is in place.
  if (m.kind == Message::ALL_SOUND_OFF) {
    for (Voice& v : voices_->voices)
      if (v.active) {
        voices_->fade(v, SOUND_OFF_FADE_MS / 1000.0f);
        v.held = false;
      }
    profiles_.reset();
    return;
  }
  if (m.kind == Message::ALL_NOTES_OFF) {
    const float rel = std::max(settings_.release_ms, 1.0f) / 1000.0f;
    for (Voice& v : voices_->voices) {
      if (!v.active) continue;
      v.held = false;
      // Only sustained and legato voices not yet released get a release, of at least 1 ms. Other
      // kinds play to their own end.
      if ((v.kind == SUSTAIN || v.kind == LEGATO) && !v.released) voices_->release(v, rel);
    }
    profiles_.reset();
    return;
  }
  const Inst* inst = instrument();
  if (!inst) return;
  const bool note = m.kind == Message::NOTE_ON || m.kind == Message::NOTE_OFF;
  // A keyswitch key makes no sound: its note-on picks the articulation for later notes, and its
  // note-off is swallowed as well.
  if (note && inst->keyswitch[m.number] >= 0) {
    if (m.kind == Message::NOTE_ON) art_ = static_cast<size_t>(inst->keyswitch[m.number]);
    return;
  }
  Cx cx{*inst, *voices_, settings_, rng_, art_, clock_};
  Profile& profile = profiles_.at(profile_);
  switch (m.kind) {
    case Message::NOTE_ON: profile.note_on(cx, m.channel, m.number, m.value); break;
    case Message::NOTE_OFF: profile.note_off(cx, m.channel, m.number); break;
    case Message::CONTROL:
    case Message::MOD_WHEEL:
    case Message::SUSTAIN:
    case Message::BRIGHTNESS: profile.control(cx, m.channel, m.number, m.value); break;
    default: break;
  }
}

void Sampler::render(float* left, float* right, size_t frames) {
  // Happens when an event falls at the very start or end of a piece.
  if (frames == 0) return;
  const Inst* inst = instrument();
  const Inst* old = retiring();
  const auto w_in_use = weights_of(inst, blend_);
  const auto w_old = weights_of(old, blend_);
  for (size_t i = 0; i < VOICES; ++i) {
    Voice& v = voices_->voices[i];
    if (!v.active) continue;
    // A stopping voice reads the retiring instrument, since its sample data lives there and not in
    // the new one.
    if (v.stopping) voices_->render(i, old, w_old, left, right, frames);
    else voices_->render(i, inst, w_in_use, left, right, frames);
    // Keeps the loudest level per pitch over all pieces of the block, until publish_block writes
    // and clears them.
    note_levels_[v.pitch % 128] = std::max(note_levels_[v.pitch % 128], v.level);
  }
}

void Sampler::output_stage(float* left, float* right, size_t n) {
  const float tone_target = params_[SAMPLED_TONE];
  const float gain_target = db_gain(params_[SAMPLED_LEVEL]);
  const float inv_n = 1.0f / static_cast<float>(n);
  float peak = 0.0f;
  // Also true while the tone is still moving back to zero, so the filter stays in until that ramp
  // ends.
  const bool tilting = std::fabs(tone_target) > 0.0001f || std::fabs(tone_) > 0.0001f;
  if (!tilting) tilt_state_ = {};
  // One-pole low-pass coefficient, about 0.088 at 48 kHz. The filtered part is the low band and
  // the remainder the high band, so equal gains on both give back the input.
  const float a = 1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * TILT_HZ / rate_);
  const bool tone_moves = tone_target != tone_;
  float low = db_gain(-TILT_DB * tone_), high = db_gain(TILT_DB * tone_);
  for (size_t i = 0; i < n; ++i) {
    // Runs from 1/n to exactly 1, so the last sample reaches the target and the next sub-block
    // continues without a step.
    const float t = static_cast<float>(i + 1) * inv_n;
    float l = left[i], r = right[i];
    if (tilting) {
      if (tone_moves) {
        const float tone_i = tone_ + (tone_target - tone_) * t;
        low = db_gain(-TILT_DB * tone_i);
        high = db_gain(TILT_DB * tone_i);
      }
      // The tiny offset keeps the filter state from decaying into denormal numbers during silence,
      // which are slow on many processors.
      tilt_state_[0] += (l - tilt_state_[0]) * a + 1e-20f;
      tilt_state_[1] += (r - tilt_state_[1]) * a + 1e-20f;
      l = tilt_state_[0] * low + (l - tilt_state_[0]) * high;
      r = tilt_state_[1] * low + (r - tilt_state_[1]) * high;
    }
    const float g = gain_ + (gain_target - gain_) * t;
    l *= g;
    r *= g;
    left[i] = l;
    right[i] = r;
    peak = std::max(peak, std::max(std::fabs(l), std::fabs(r)));
  }
  gain_ = gain_target;
  tone_ = tone_target;
  // Moves a share of the remaining way: 144 frames at 48 kHz cover 144/1440, a tenth. The cap at 1
  // prevents overshoot.
  blend_ += (params_[SAMPLED_BLEND] - blend_) * std::min(static_cast<float>(n) / (BLEND_SECONDS * rate_), 1.0f);
  if (peak > tap_->meter(TAP_PEAK)) tap_->set_meter(TAP_PEAK, peak);
}

void Sampler::publish_newest(uint64_t serial_before) {
  const Voice* newest = nullptr;
  // A serial above the one before the event marks a voice that event started. The highest wins,
  // and voices without a key are passed over.
  for (const Voice& v : voices_->voices)
    if (v.active && v.key != NO_KEY && v.serial > serial_before && (!newest || v.serial > newest->serial)) newest = &v;
  if (!newest) return;
  tap_->set_meter(TAP_NEWEST, newest->art);
  tap_->set_meter(TAP_NEWEST + 1, newest->zone);
  tap_->set_meter(TAP_NEWEST + 2, newest->layer_a);
  tap_->set_meter(TAP_NEWEST + 3, newest->rr_a);
  note_counter_ = (note_counter_ + 1) % NOTE_COUNTER_WRAP;
  tap_->set_meter(TAP_NOTES, static_cast<float>(note_counter_));
  const Inst* inst = instrument();
  if (inst && newest->string < inst->strings) {
    // Pitch 45 on a string open at 40 is fret 5. An open string leaves the last fret shown.
    const int fret = int(newest->pitch) - int(inst->open[newest->string]);
    if (fret > 0) tap_->set_meter(TAP_FRET, static_cast<float>(fret));
  }
}

void Sampler::publish_block() {
  tap_->ring(0).write_block(note_levels_);
  note_levels_.fill(0.0f);
  const Inst* inst = instrument();
  std::array<float, MAX_STRINGS> fret{}, level{};
  size_t active = 0;
  for (const Voice& v : voices_->voices) {
    if (!v.active) continue;
    ++active;
    if (v.stopping || v.key == NO_KEY || !inst || v.string >= inst->strings || v.fade < 1.0f) continue;
    // The loudest voice on a string is the one shown, and on a tie the first found stays.
    if (v.level + 1e-30f <= level[v.string] && level[v.string] > 0.0f) continue;
    // Stored one higher than the fret, so 0 means an idle string, 1 an open string and 6 the fifth
    // fret.
    fret[v.string] = static_cast<float>(std::max(0, int(v.pitch) - int(inst->open[v.string])) + 1);
    level[v.string] = std::max(v.level, 0.000001f);
  }
  for (size_t s = 0; s < MAX_STRINGS; ++s) {
    tap_->set_meter(TAP_STRING_FRETS + s, fret[s]);
    tap_->set_meter(TAP_STRING_LEVELS + s, level[s]);
  }
  tap_->set_meter(TAP_VOICES, static_cast<float>(active));
  tap_->set_meter(TAP_ART, static_cast<float>(art_));
  const uint64_t want = slot_->want.load(std::memory_order_acquire);
  // 0 when nothing is wanted, 1 when the wanted instrument is in place, 0.5 until then.
  const float load = want == 0 ? 0.0f : (inst && inst->key == want ? 1.0f : 0.5f);
  tap_->set_meter(TAP_LOAD, load);
}

void Sampler::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  running_ = true;
  const size_t frames = std::min(left.size(), right.size());
  std::fill(left.begin(), left.end(), 0.0f);
  std::fill(right.begin(), right.end(), 0.0f);
  take_instrument();
  size_t e = 0;
  for (size_t b0 = 0; b0 < frames; b0 += SUB_BLOCK) {
    const size_t n = std::min(SUB_BLOCK, frames - b0);
    const bool last = b0 + n >= frames;
    float* l = left.data() + b0;
    float* r = right.data() + b0;
    size_t done = 0;
    // The last sub-block also takes events stamped past the end of the block, so none is dropped
    // when there are frames to render.
    for (; e < ctx.midi.size() && (last || ctx.midi[e].frame < b0 + n); ++e) {
      const MidiEvent& ev = ctx.midi[e];
      // Offset within the sub-block: frame 100 with b0 64 and n 64 gives 36. Rendering up to it
      // before handling the event makes the note start on its exact frame.
      const size_t at = std::clamp<size_t>(ev.frame, b0, b0 + n) - b0;
      if (at > done) {
        render(l + done, r + done, at - done);
        done = at;
      }
      clock_ = ctx.position + ev.frame;
      const uint64_t serial_before = voices_->serial;
      handle(read_message(ev));
      if (voices_->serial > serial_before) publish_newest(serial_before);
    }
    render(l + done, r + done, n - done);
    output_stage(l, r, n);
  }
  // An instrument's gains may reach far past full scale; the host never hears more than the ceiling.
  held::hold_samples(left.data(), frames, held::OUTPUT_LIMIT);
  held::hold_samples(right.data(), frames, held::OUTPUT_LIMIT);
  clock_ = ctx.position + frames;
  publish_block();
}

}  // namespace plenvor::dsp::sampled::player
