/*
 * Turns a state text into pad values, mic gains and a kit request, and swaps finished kits in
 * under the playing voices at the start of a block. set_state goes through resolve_state and
 * apply_new_spec to request, which stores the wanted key in the shared slot and offers a ready kit
 * at once; process calls hand_over first, which picks the kit up and sends replaced ones back
 * through the same slot. A kit is requested for one sample rate, so prepare asks again when the
 * rate changes. Offline, the same path blocks until the kit has arrived or the wait runs out.
 */
#include "dsp/tonnell/sampler/sampler.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "held/held_samples.h"
#include "dsp/notices.h"
#include "dsp/tonnell/kit/loading.h"
#include "dsp/tonnell/kit/paths.h"
#include "dsp/tonnell/library/generation.h"
#include "dsp/tonnell/library/install.h"
#include "dsp/tonnell/mod/reasons.h"
#include "text/utf8.h"

namespace plenvor::dsp::tonnell::sampler {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr auto OFFLINE_WAIT = std::chrono::seconds(60);
constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();

// The pad chain's embedded processors keep no display traces: nobody reads their taps.
template <class P>
void quiet(P& p) {
  if (auto t = p.tap()) t->drop_reader();
}

// The rate is left out of the comparison on purpose: request writes the present rate into the
// spec, and prepare asks again by itself when the rate moves.
bool same_spec(const kit::LoadSpec& a, const kit::LoadSpec& b) {
  return kit::components(a.dir) == kit::components(b.dir) && a.assigns == b.assigns && a.muted_mics == b.muted_mics;
}

}  // namespace

// NaN is unequal to everything, itself included, so configure_chain finds the first settings it
// gets different and sends them, whatever their values.
PadChain::PadChain() {
  trans_set.fill(NAN_F);
  comp_set.fill(NAN_F);
  quiet(comp);
  quiet(shaper);
}

Tonnell::Tonnell()
    : slot_(std::make_shared<kit::Slot>()), tap_(std::make_shared<FxTap>(2, 128)) {
  for (auto& b : scratch_) b.assign(CHUNK, 0.0f);
  for (auto& b : room_send_) b.assign(CHUNK, 0.0f);
  for (auto& b : raw_) b.assign(CHUNK, 0.0f);
  where_.assign(CHUNK, 0.0);
  planned_where_.assign(VOICES * PLANNED, 0.0);
  quiet(glue_comp_);
  quiet(room_verb_);
  quiet(par_comp_);
  // coefs_ must follow from pads_ at rate_; whoever changes a pad or the rate has to recompute
  // them, as prepare and apply_pads do.
  const PadRt defaults = PadRt::from(state::pad_defaults());
  pads_.fill(defaults);
  coefs_.fill(PadCoefs::at(defaults, rate_));
  for (auto& row : rr_last_) row.fill(0xFFFF);
  par_comp_.set_params({{"threshold_db", -34.0}, {"ratio", 10.0}, {"attack_ms", 0.8}, {"release_ms", 90.0},
                        {"knee_db", 6.0}, {"makeup_db", 14.0}, {"mix", 1.0}});
  params_ = default_params("tonnell");
  apply_params();
}

// The three holders are owned through raw pointers, and each may be null, which delete accepts.
// The slot is shared with the kit requests, so it may outlive this object.
Tonnell::~Tonnell() {
  delete current_;
  delete old_;
  delete pending_;
  slot_->collect();
}

void Tonnell::apply_params() {
  for (size_t k = 0; k < TONNELL_PARAM_COUNT; ++k) values_[k] = static_cast<float>(base_.param(params_, k));
  // Decibels to gain: -6 dB gives about 0.501, 0 dB gives 1.
  level_target_ = std::pow(10.0f, values_[P_LEVEL_DB] / 20.0f);
  // Before the first processed block the level jumps to its target, so playback does not open with
  // a glide; later changes move only the target.
  if (!started_) level_ = level_target_;
  // A change of the kit-level values may start the bus moving: the next call runs.
  asleep_ = false;
  // One knob drives the whole compressor. At 0.5 the threshold is -13 dB, the ratio 2 and the
  // make-up 2.5 dB; at 1 they are -24 dB, 4 and 5 dB. The ratio switches in one step above 0.6.
  const double g = values_[P_GLUE];
  glue_buf_.fill({{"threshold_db", -22.0 * g - 2.0},
                  {"ratio", g > 0.6 ? 4.0 : 2.0},
                  {"attack_ms", 10.0},
                  {"auto_release", 1.0},
                  {"makeup_db", 5.0 * g},
                  {"mix", 1.0},
                  {"sc_hpf_hz", 60.0}});
  glue_comp_.set_params(glue_buf_.map);
  const double s = values_[P_ROOM_SIZE], d = values_[P_ROOM_DECAY];
  room_buf_.fill({{"algo", 3.0},
                  {"size", s},
                  {"decay_s", d},
                  {"predelay_ms", 16.0 * s + 4.0},
                  {"low_cut", 180.0},
                  {"high_cut", 9000.0},
                  {"damping", 0.45},
                  {"mix", 1.0},
                  {"width", 1.0},
                  {"early", 0.55},
                  {"mod_depth", 0.15}});
  room_verb_.set_params(room_buf_.map);
}

void Tonnell::prepare(float sample_rate, uint32_t max_block) {
  const float before = rate_;
  rate_ = sample_rate;
  glue_comp_.prepare(rate_, max_block);
  room_verb_.prepare(rate_, max_block);
  par_comp_.prepare(rate_, max_block);
  for (PadChain& c : chains_) {
    c.comp.prepare(rate_, max_block);
    c.shaper.prepare(rate_, max_block);
    c.eq_live = false;
  }
  drive_ready_ = false;
  for (size_t n = 0; n < NOTES; ++n) coefs_[n] = PadCoefs::at(pads_[n], rate_);
  apply_params();
  tap_->set_rates(rate_, 0.0f);
  // The loaded kit belongs to the old rate. The half-hertz margin keeps a repeated prepare at the
  // same rate from requesting it again.
  if (std::fabs(rate_ - before) > 0.5f && spec_) request();
}

void Tonnell::set_params(const ParamMap& params) {
  assign_params(params_, params);
  apply_params();
}

bool Tonnell::set_param_real(uint32_t index, double value) {
  if (index >= TONNELL_PARAM_COUNT) return false;
  // The held map has every name once a whole map came: the value changes in place.
  const auto held = params_.find(TONNELL_PARAMS[index].name);
  if (held == params_.end()) return false;
  held->second = value;
  apply_params();
  return true;
}

// Sends settings to a pad's processors only when they are in use and differ from those sent last.
// A compressor switched off keeps its remembered values, so switching it on again unchanged sends
// nothing.
void Tonnell::configure_chain(uint8_t note) {
  PadChain& c = chains_[note];
  const PadRt& p = pads_[note];
  if (p.comp_on && p.comp != c.comp_set) {
    c.comp_set = p.comp;
    c.comp_buf.fill({{"threshold_db", p.comp[0]}, {"ratio", p.comp[1]}, {"attack_ms", p.comp[2]},
                     {"release_ms", p.comp[3]}, {"makeup_db", p.comp[4]}, {"knee_db", 4.0}, {"mix", 1.0}});
    c.comp.set_params(c.comp_buf.map);
  }
  if ((p.trans[0] != 0.0f || p.trans[1] != 0.0f) && p.trans != c.trans_set) {
    c.trans_set = p.trans;
    c.trans_buf.fill({{"attack_db", p.trans[0]}, {"sustain_db", p.trans[1]}});
    c.shaper.set_params(c.trans_buf.map);
  }
}

void Tonnell::apply_pads(const state::State& s, const Base& b) {
  any_solo_ = false;
  for (size_t n = 0; n < NOTES; ++n) {
    const auto note = static_cast<uint8_t>(n);
    // The state's overrides lie over the base values for the note, so a field the state does not
    // name keeps the base value.
    pads_[n] = PadRt::from(s.pad_over(note, b.pad(note)));
    coefs_[n] = PadCoefs::at(pads_[n], rate_);
    configure_chain(note);
    any_solo_ = any_solo_ || pads_[n].solo;
  }
}

// Collects gains by mic name, independent of the playing kit. Names are stored as hashes, so
// resolve_mics can match them on the audio thread by comparing integers.
void Tonnell::build_mic_table(const state::State& s, const Base& b) {
  std::vector<std::string> names;
  for (const auto& [name, values] : b.mics) names.push_back(name);
  for (const auto& [name, values] : s.mics)
    if (!b.mics.contains(name)) names.push_back(name);
  // More than eight named mics: the first eight (the kit's own first) are kept.
  mic_count_ = std::min(names.size(), MAX_MIC_GAINS);
  for (size_t i = 0; i < mic_count_; ++i) {
    // Whatever the state or the kit says, each value plays within its field's range.
    const state::MicValues v = state::in_range(s.mic_over(names[i], b.mic(names[i])));
    const double g = v[2] > 0.5 ? 0.0 : std::pow(10.0, v[0] / 20.0);
    // Equal-power balance scaled to unity at the centre. Pan 0 gives 45 degrees, where 0.707 times
    // 1.414 is 1 on both sides; pan -1 gives 0 degrees, so the left gets 1.414 and the right 0.
    const double angle = (v[1] + 1.0) * PI / 4.0;
    mic_table_[i] = {kit::name_hash(names[i]), static_cast<float>(g * std::cos(angle) * std::sqrt(2.0)),
                     static_cast<float>(g * std::sin(angle) * std::sqrt(2.0))};
  }
}

// Maps the table onto the mic order of the playing kit. It must run after either side changes, so
// both resolve_state and hand_over call it. A mic without a table entry plays at unity, and
// without a kit nothing happens until hand_over brings one.
void Tonnell::resolve_mics() {
  const kit::Kit* k = playing();
  if (!k) return;
  for (size_t m = 0; m < MAX_MIC_GAINS; ++m) {
    mic_gains_[m] = {1.0f, 1.0f};
    if (m >= k->mic_hashes.size()) continue;
    for (size_t i = 0; i < mic_count_; ++i)
      if (mic_table_[i].hash == k->mic_hashes[m]) {
        mic_gains_[m] = {mic_table_[i].left, mic_table_[i].right};
        break;
      }
  }
}

void Tonnell::set_state(std::optional<std::string_view> text) {
  resolve_state(text);
  // A bounce of a state whose kit is still being installed waits for the installation.
  if (offline_ && wait_for_install()) {
    // The copy is needed: resolve_state replaces saved_text_ and afterwards still parses the view
    // it was given, which must not point into the old string.
    const std::optional<std::string> again = saved_text_;
    resolve_state(again);
  }
}

bool Tonnell::wait_for_install() {
  // A present spec means the kit was already found, so there is no installation to wait for.
  if (spec_ || !saved_text_) return false;
  const auto id = kit_identifier(state::State::parse(std::string_view(*saved_text_)));
  return id && library::wait_install(*id, OFFLINE_WAIT);
}

// An unchanged text is skipped if it already has a spec, or if the library has not changed since
// the last try. A text whose kit was not found is therefore tried again once the library
// generation moves.
void Tonnell::resolve_state(std::optional<std::string_view> text) {
  slot_->collect();
  if (!text && !saved_text_) return;
  // Read before the kit is looked up, so a library change during the lookup shows as a new
  // generation next time.
  const uint64_t gen = library::generation();
  if (text && saved_text_ && *text == *saved_text_) {
    if (spec_) return;
    if (library_gen_ && *library_gen_ == gen) return;
  }
  library_gen_ = gen;
  saved_text_ = text ? std::optional<std::string>(std::string(*text)) : std::nullopt;

  const state::State s = state::State::parse(text);
  Base next;
  if (const auto dir = resolve_dir(s))
    if (auto m = kit::manifest(*dir)) next = tonnell::base(s, **m);
  raw_mode_ = s.raw;
  next.raw = s.raw;
  apply_pads(s, next);
  build_mic_table(s, next);
  base_ = std::move(next);
  resolve_mics();
  // Has to follow the move into base_, because the effective values are read through it.
  apply_params();
  apply_new_spec(s, spec_for(s, rate_));
}

// Without a playable kit this reports why, starts the download if the state names a kit, and
// empties the slot's request.
void Tonnell::apply_new_spec(const state::State& s, std::optional<kit::LoadSpec> next) {
  if (!next) {
    if (notices_)
      for (const std::string& line : unplayable(s)) notices_->say(line);
    if (auto id = kit_identifier(s)) library::ensure_download(*id);
    if (spec_) {
      spec_.reset();
      request();
    } else if (slot_->want.load() == 0) {
      request();
    }
    return;
  }
  // Edits that leave the kit request the same, such as a pad level, end here: their values are
  // already applied and nothing reloads.
  if (spec_ && same_spec(*spec_, *next) && slot_->want.load() != 0) return;
  spec_ = std::move(next);
  request();
}

// Publishes the wanted key, 0 meaning no kit, before asking the cache. A ready kit or a failure is
// answered in the slot at once; anything else is left to the loader.
void Tonnell::request() {
  if (!spec_) {
    slot_->want.store(0);
    slot_->offer(nullptr);
    return;
  }
  spec_->rate = rate_;
  slot_->want.store(spec_->key());
  const kit::Status status = kit::request(*spec_, slot_);
  if (const auto* ready = std::get_if<kit::Ready>(&status))
    slot_->offer(ready->kit);
  else if (std::holds_alternative<kit::Failed>(status))
    slot_->offer(nullptr);
  // wait_loaded calls tell itself once the waiting is over, so only the other branch needs to.
  if (offline_) wait_loaded(OFFLINE_WAIT);
  else tell(status);
}

void Tonnell::tell(const kit::Status& status) {
  const uint64_t key = slot_->want.load(std::memory_order_acquire);
  // Remembering the key limits each request to one report. Without a notices target nothing is
  // marked as told, so a later call can still report.
  if (!notices_ || key == 0 || key == told_key_) return;
  if (const auto* failed = std::get_if<kit::Failed>(&status)) {
    notices_->say(failed->message);
  } else if (const auto* ready = std::get_if<kit::Ready>(&status)) {
    for (const std::string& line : kit_problems(*ready->kit)) notices_->say(line);
  } else if (offline_) {
    notices_->say("the kit " + text::lossy_utf8(spec_->dir.native()) + " did not load within " +
                  std::to_string(OFFLINE_WAIT.count()) + " s; the rendering plays without it");
  } else {
    return;  // still loading: told when a state or an offline rendering asks again
  }
  told_key_ = key;
}

bool Tonnell::wait_loaded(std::chrono::milliseconds deadline) {
  const uint64_t key = slot_->want.load(std::memory_order_acquire);
  if (key == 0) return true;
  const kit::Status status = kit::wait(key, deadline);
  tell(status);
  const auto* ready = std::get_if<kit::Ready>(&status);
  if (!ready) return false;
  // The request may have changed during the wait, so the kit is offered only if its key is still
  // wanted, and not a second time if the slot already has it.
  if (slot_->want.load(std::memory_order_acquire) == key && slot_->latest() != ready->kit) slot_->offer(ready->kit);
  return true;
}

void Tonnell::set_offline(bool offline) {
  // Set first, because request reads it to decide whether to block. The installation is then
  // awaited before the load, which needs the installed files to form a spec.
  offline_ = offline;
  if (!offline_) return;
  if (wait_for_install()) {
    const std::optional<std::string> again = saved_text_;
    resolve_state(again);
  }
  wait_loaded(OFFLINE_WAIT);
}

void Tonnell::reset() {
  for (Voice& v : voices_) {
    v.active = false;
    v.filter_state.fill(0.0f);
  }
  for (PadChain& c : chains_) {
    c.comp.reset();
    c.shaper.reset();
    c.eq_live = false;
  }
  par_comp_.reset();
  glue_comp_.reset();
  drive_ready_ = false;
  release_old();
  room_verb_.reset();
  room_tail_ = 0;
  level_ = level_target_;
  quiet_ = 0;
  asleep_ = false;
}

// ---------------------------------------------------------------------------------------------
// Kit hand-over (audio thread)

void Tonnell::release_old() {
  if (!old_) return;
  for (Voice& v : voices_)
    if (v.retired) v.active = false;
  if (!pending_) {
    if (!slot_->give_back(old_)) pending_ = old_;
    old_ = nullptr;
  }
}

void Tonnell::hand_over() {
  if (pending_ && slot_->give_back(pending_)) pending_ = nullptr;
  // A new kit is taken only while nothing waits to be given back, so the kit it replaces always
  // finds its way back.
  if (pending_) return;
  kit::Slot::Holder* next = slot_->pick_up();
  if (!next) return;
  const kit::Kit* now = playing();
  if (next->kit.get() == now) {
    // The same kit again: keep playing it, and hand the new holder straight back.
    if (!slot_->give_back(next)) pending_ = next;
    return;
  }
  // A further kit arrived while the last one was still fading. Only one old kit can be held, so
  // its voices are cut short.
  if (old_) {
    for (Voice& v : voices_)
      if (v.retired) v.active = false;
    // pick_up answered only because the place for giving back was free.
    slot_->give_back(old_);
  }
  // An 8 ms fade: at 48000 Hz that is 384 frames, or 1/384 per frame. A voice already fading
  // faster keeps its own rate.
  const float fade = 1.0f / std::max(1.0f, rate_ * 0.008f);
  for (Voice& v : voices_)
    if (v.active) {
      v.retired = true;
      v.fade_rate = std::max(v.fade_rate, fade);
    }
  old_ = current_;
  current_ = next;
  // The new kit may list its mics in another order, so the gains are matched again once current_
  // points to it.
  resolve_mics();
}

void Tonnell::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  hand_over();
  const size_t frames = std::min(left.size(), right.size());
  // Asleep, a call without events outputs what running would: silence. A kit taken in place of
  // another wakes it, so that the call that runs lets the old one go.
  if (asleep_ && ctx.midi.empty() && !old_) {
    std::fill_n(left.data(), frames, 0.0f);
    std::fill_n(right.data(), frames, 0.0f);
    // Metering goes on while asleep, although no audio code runs.
    kit_meter();
    return;
  }
  asleep_ = false;
  out_peak_ = room_peak_ = 0.0f;
  process_impl(left.data(), right.data(), frames, ctx);
  // A kit's gains may reach far past full scale; the host never hears more than the ceiling.
  held::hold_samples(left.data(), frames, held::OUTPUT_LIMIT);
  held::hold_samples(right.data(), frames, held::OUTPUT_LIMIT);
  started_ = true;
  settle(frames);
}

}  // namespace plenvor::dsp::tonnell::sampler
