// The note side of the drum-kit sampler: the block cut into chunks around its events, and what
// note-on, note-off and the two "all off" controllers do to the voices.
#include <algorithm>
#include <cmath>

#include "dsp/channel_messages.h"
#include "dsp/tonnell/sampler/sampler.h"

namespace plenvor::dsp::tonnell::sampler {

// Turns a block's MIDI events into voice changes at their exact frames, rendering up to each event
// before handling it and running the kit bus once per chunk. Events must come in frame order; late
// ones are taken at the chunk's start, and those past the block's end in its last chunk. A note-on
// finds its pad, chokes and thins the voices already sounding, claims a slot, then fills it and
// its row of sample reads. Voices are mostly ended by setting a fade rate or a release stage that
// rendering acts on, so they do not stop with a click.
void Tonnell::process_impl(float* left, float* right, size_t frames, const ProcessCtx& ctx) {
  std::fill_n(left, frames, 0.0f);
  std::fill_n(right, frames, 0.0f);
  size_t next_event = 0;
  for (size_t c0 = 0; c0 < frames; c0 += CHUNK) {
    const size_t n = std::min(CHUNK, frames - c0);
    const bool last = c0 + n >= frames;
    std::fill_n(room_send_[0].data(), n, 0.0f);
    std::fill_n(room_send_[1].data(), n, 0.0f);
    size_t done = 0;
    while (next_event < ctx.midi.size()) {
      const MidiEvent& e = ctx.midi[next_event];
      if (e.frame >= c0 + n && !last) break;
      const size_t at = std::min<size_t>(e.frame > c0 ? e.frame - c0 : 0, n);
      if (at > done) {
        render(left + c0, right + c0, done, at - done);
        done = at;
      }
      handle(e);
      ++next_event;
    }
    if (n > done) render(left + c0, right + c0, done, n - done);
    kit_bus(left + c0, right + c0, n);
  }
  meters();
}

void Tonnell::handle(const MidiEvent& e) {
  const ChannelMessage m = read_message(e);
  switch (m.kind) {
    case Message::NOTE_ON: note_on(m.number, m.value); break;
    case Message::NOTE_OFF: note_off(m.number); break;
    case Message::ALL_SOUND_OFF: {
      // The fade lasts 4 ms, 192 frames at 48 kHz. Taking the larger rate below never slows a
      // voice that is already fading faster.
      const float fade = 1.0f / (rate_ * 0.004f);
      for (Voice& v : voices_)
        if (v.active) v.fade_rate = std::max(v.fade_rate, fade);
      break;
    }
    case Message::ALL_NOTES_OFF:
      for (Voice& v : voices_)
        if (v.active && pads_[v.note].gated && v.stage != 3) {
          // The same release as in note_off. Voices already in stage 3 are passed over, because
          // resetting the counter would start their release again.
          v.stage = 3;
          v.counter = 0;
        }
      break;
    default: break;
  }
}

// The kit's own mapping wins and the related drum is tried only when the note has no pad. The
// pad's own note can therefore differ from the one played, and callers must go on with pad->note.
const kit::Pad* Tonnell::pad_for(uint8_t note) const {
  const kit::Kit* k = playing();
  if (!k || note >= NOTES) return nullptr;
  uint16_t index = k->note_map[note];
  if (index == kit::NO_PAD)
    if (const auto related = gm_fallback(note)) index = k->note_map[*related];
  if (index == kit::NO_PAD || index >= k->pads.size()) return nullptr;
  return &k->pads[index];
}

// Matches voices by the pad's note, since that is what start_voice stores: if key 35 fell back to
// the pad of note 36, releasing 35 must find voices marked 36. Pads that are not gated ring on.
void Tonnell::note_off(uint8_t note) {
  const kit::Pad* pad = pad_for(note);
  if (!pad || !pads_[pad->note].gated) return;
  for (Voice& v : voices_)
    if (v.active && v.note == pad->note && v.stage != 3) {
      v.stage = 3;
      v.counter = 0;
    }
}

// A xorshift step whose result drops the low 8 bits, leaving 24 that a float holds exactly, so the
// value lies in [0, 1). The state must never be 0, as it would then stay 0.
float Tonnell::uniform() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

// A pad's choke group: the user's (0 none), else the kit's (absent none, 0 group 100); 0 = none.
int32_t Tonnell::choke_group(const kit::Kit& k, const Voice& v) const {
  const int32_t user = pads_[v.note].choke;
  if (user != -1) return user;
  if (v.pad >= k.pads.size()) return 0;
  const auto& own = k.pads[v.pad].choke;
  if (!own) return 0;
  // The kit's group 0 is a real group, but 0 means none in the result, so it is moved to 100.
  return *own == 0 ? 100 : static_cast<int32_t>(std::clamp<int64_t>(*own, INT32_MIN, INT32_MAX));
}

// Must run before take_voice, so that the new hit is not among the voices counted or choked.
void Tonnell::choke_and_limit(const kit::Pad& pad, uint8_t note) {
  const kit::Kit& k = *playing();
  Voice probe;
  probe.note = note;
  probe.pad = static_cast<uint16_t>(k.note_map[note]);
  const int32_t group = choke_group(k, probe);
  if (group != 0) {
    const float fade = 1.0f / std::max(1.0f, rate_ * 0.0025f);
    for (Voice& v : voices_)
      if (v.active && !v.retired && v.note != note && choke_group(k, v) == group)
        v.fade_rate = std::max(v.fade_rate, fade);
  }
  (void)pad;
  // At most three unfaded voices of a note, the new one included.
  std::array<uint8_t, VOICES> list{};
  size_t count = 0;
  for (size_t i = 0; i < VOICES; ++i) {
    const Voice& v = voices_[i];
    if (v.active && !v.retired && v.note == note && v.fade_rate == 0.0f) list[count++] = static_cast<uint8_t>(i);
  }
  if (count >= 3) {
    std::sort(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(count), [&](uint8_t a, uint8_t b) {
      return voices_[a].age != voices_[b].age ? voices_[a].age < voices_[b].age : a < b;
    });
    const float fade = 1.0f / std::max(1.0f, rate_ * 0.004f);
    // Fades the oldest and spares the newest two, which with the new hit makes three: a count of 3
    // fades one voice.
    for (size_t i = 0; i + 2 < count; ++i) voices_[list[i]].fade_rate = std::max(voices_[list[i]].fade_rate, fade);
  }
}

// Returns the slot for a new voice. A stolen voice keeps its own slot while it fades, so more
// voices than the limit can be active for a moment.
size_t Tonnell::take_voice() {
  // Polyphony: the quietest unfaded voice is stolen with a 4 ms fade once the limit is reached.
  const auto limit = static_cast<size_t>(values_[P_POLYPHONY]);
  size_t unfaded = 0, quietest = VOICES;
  for (size_t i = 0; i < VOICES; ++i) {
    const Voice& v = voices_[i];
    if (!v.active || v.fade_rate != 0.0f) continue;
    ++unfaded;
    if (quietest == VOICES) {
      quietest = i;
      continue;
    }
    const Voice& q = voices_[quietest];
    const float a = v.env * v.vel_gain, b = q.env * q.vel_gain;
    if (a < b || (a == b && v.age < q.age)) quietest = i;
  }
  if (unfaded >= limit && quietest < VOICES)
    voices_[quietest].fade_rate = std::max(voices_[quietest].fade_rate, 1.0f / std::max(1.0f, rate_ * 0.004f));
  for (size_t i = 0; i < VOICES; ++i)
    if (!voices_[i].active) return i;
  // With every slot taken, the one that is quietest right now is handed over and start_voice
  // overwrites it without a fade.
  size_t pick = 0;
  for (size_t i = 1; i < VOICES; ++i)
    if (voices_[i].env * voices_[i].fade < voices_[pick].env * voices_[pick].fade) pick = i;
  return pick;
}

// Chooses which of a layer's count samples plays and remembers it, also in the fixed and cycling
// modes, so a switch to random avoids the last one. Layers beyond the last slot share that slot's
// counters.
uint16_t Tonnell::pick_rr(uint8_t note, size_t layer, size_t count, float u) {
  const size_t slot = std::min(layer, RR_SLOTS - 1);
  uint16_t& next = rr_next_[note][slot];
  uint16_t& last = rr_last_[note][slot];
  size_t index = 0;
  if (count < 2) {
    index = 0;
  } else if (pads_[note].hit > 0) {
    // hit counts from 1, and one beyond the layer's samples plays the last.
    index = std::min<size_t>(pads_[note].hit - 1, count - 1);
  } else if (values_[P_RR_MODE] <= 0.5f) {
    // The remainder guards against a counter left by a layer with more samples.
    index = next % count;
    next = static_cast<uint16_t>(index + 1 == count ? 0 : index + 1);
  } else {
    const size_t r = static_cast<size_t>(u * static_cast<float>(count - 1)) % (count - 1);
    const size_t p = std::min<size_t>(last, count);
    // Skips over the last choice so it is not repeated. With count 4 and u = 0.5, r is 1: if 1
    // played last the result is 2, if 2 played last it is 1. With two samples this simply
    // alternates.
    index = r >= p ? std::min(r + 1, count - 1) : r;
  }
  last = static_cast<uint16_t>(index);
  return last;
}

void Tonnell::note_on(uint8_t in_note, uint8_t in_vel) {
  const kit::Pad* pad = pad_for(in_note);
  if (!pad || pad->layers.empty()) return;
  const uint8_t note = pad->note;
  const PadRt& p = pads_[note];
  uint32_t delay = 0;
  // Hits are only ever delayed, never advanced: at 48 kHz, 10 ms and a draw of 0.5 the voice waits
  // 240 frames.
  if (values_[P_HUMANIZE_MS] > 0.0f)
    delay = static_cast<uint32_t>(std::floor(rate_ * values_[P_HUMANIZE_MS] * uniform() * 0.001f));
  double vel = in_vel;
  // Shifts the velocity by up to 24 steps either way. An amount of 0.5 and a draw of 0.75 turn 100
  // into 106; the clamp then keeps at least 1, so a soft hit is not lost.
  if (values_[P_HUMANIZE_VEL] > 0.0f) vel = std::round(vel + 24.0 * values_[P_HUMANIZE_VEL] * (2.0 * uniform() - 1.0));
  const auto v8 = static_cast<uint8_t>(std::clamp(vel, 1.0, 127.0));
  const size_t layer = pad->layer_for(v8);
  // Checked before choking, so a hit that has nothing to play does not silence others.
  if (layer >= pad->layers.size() || pad->layers[layer].rrs.empty()) return;
  choke_and_limit(*pad, note);
  Voice& v = voices_[take_voice()];
  start_voice(v, *pad, note, v8, delay);
  (void)p;
}

void Tonnell::start_voice(Voice& v, const kit::Pad& pad, uint8_t note, uint8_t vel, uint32_t delay) {
  const PadRt& p = pads_[note];
  const auto layer = static_cast<uint16_t>(pad.layer_for(vel));
  const kit::Layer& main = pad.layers[layer];
  v = Voice{};
  v.layer_a = layer;
  v.layer_count = 1;
  const float w = values_[P_LAYER_XFADE];
  if (w > 0.5f) {
    float d = 0.0f;
    int partner = -1;
    // d is the distance to the layer's edge, half a step outside its velocity range. For a layer
    // starting at 64, velocity 65 and a width of 10, d is 1.5, which is under 5, so the layer
    // below joins in. The lower edge is tried first.
    if (layer > 0 && (d = static_cast<float>(vel) - (static_cast<float>(main.vel.first) - 0.5f)) < w / 2.0f)
      partner = layer - 1;
    else if (layer + 1u < pad.layers.size() &&
             (d = (static_cast<float>(main.vel.second) + 0.5f) - static_cast<float>(vel)) < w / 2.0f)
      partner = layer + 1;
    if (partner >= 0 && !pad.layers[static_cast<size_t>(partner)].rrs.empty()) {
      // Equal-power weights: a d of 1.5 over a width of 10 gives x = 0.65 and gains of about 0.81
      // and 0.59, whose squares add up to 1.
      const float x = std::clamp(d / w + 0.5f, 0.0f, 1.0f);
      v.layer_b = static_cast<uint16_t>(partner);
      v.layer_count = 2;
      v.xfade_a = std::sqrt(x);
      v.xfade_b = std::sqrt(1.0f - x);
    }
  }
  const bool random = values_[P_RR_MODE] > 0.5f && p.hit == 0;
  const size_t n_a = main.rrs.size();
  v.rr_a = pick_rr(note, layer, n_a, random && n_a >= 2 ? uniform() : 0.0f);
  double length = main.rrs[v.rr_a].seconds;
  if (v.layer_count == 2) {
    const kit::Layer& other = pad.layers[v.layer_b];
    const size_t n_b = other.rrs.size();
    v.rr_b = pick_rr(note, v.layer_b, n_b, random && n_b >= 2 ? uniform() : 0.0f);
    length = std::max(length, other.rrs[v.rr_b].seconds);
  }
  const float hi = std::max<float>(main.vel.second, 1.0f);
  // Velocity is judged against the top of its own layer, so that layer's hardest hit plays at full
  // gain. Velocity 50 of 100 at sensitivity 1 gives about 0.44; sensitivity 0 gives 1 throughout.
  v.vel_gain = std::pow(std::min(static_cast<float>(vel) / hi, 1.0f), 1.2f * p.vel_sens);
  // A muted or soloed-out pad still starts a voice at zero gain, so choking, sample rotation and
  // the hit meters carry on.
  const float gain = p.mute || (any_solo_ && !p.solo) ? 0.0f : p.gain;
  v.gain_l = p.pan_l * gain;
  v.gain_r = p.pan_r * gain;
  // The limit of 0.45 of the sample rate keeps the tangent away from its pole at half the rate.
  v.lp_g = std::tan(static_cast<float>(M_PI) * std::min(p.lowpass_hz, 0.45f * rate_) / rate_);
  v.hp_g = std::tan(static_cast<float>(M_PI) * std::min(p.highpass_hz, 0.45f * rate_) / rate_);
  v.pos = p.start_s;
  // Position runs in seconds of the sample, not frames, so samples recorded at different rates can
  // share one voice.
  v.step = p.pitch / rate_;
  v.length = std::max(0.0, length);
  v.age = ++serial_;
  v.delay = delay;
  v.fade = 1.0f;
  // Pointer arithmetic, so pad must be an element of the playing kit's own list and not a copy.
  v.pad = static_cast<uint16_t>(&pad - playing()->pads.data());
  v.note = note;
  v.active = true;
  resolve_reads(v, pad);
  hits_ = (hits_ + 1) % 1000000;
  tap_->set_meter(SLOT_LAST_NOTE, note);
  tap_->set_meter(SLOT_LAST_LAYER, v.layer_a);
  tap_->set_meter(SLOT_LAST_RR, v.rr_a);
  tap_->set_meter(SLOT_HITS, static_cast<float>(hits_));
}

// Flattens the voice's one or two layers and their mics into the row of its slot, leaving out
// absent or empty samples. v must be an element of voices_. The row holds plain pointers into the
// kit's samples, so they must outlive its use.
void Tonnell::resolve_reads(Voice& v, const kit::Pad& pad) {
  auto& row = reads_[static_cast<size_t>(&v - voices_.data())];
  v.reads = 0;
  for (size_t l = 0; l < v.layer_count; ++l) {
    const size_t layer = l == 0 ? v.layer_a : v.layer_b;
    const size_t rr_index = l == 0 ? v.rr_a : v.rr_b;
    if (layer >= pad.layers.size() || rr_index >= pad.layers[layer].rrs.size()) continue;
    const kit::Rr& rr = pad.layers[layer].rrs[rr_index];
    const float g = (l == 0 ? v.xfade_a : v.xfade_b) * rr.gain;
    const size_t mics = std::min(rr.pcms.size(), MAX_MIC_GAINS);
    for (size_t mi = 0; mi < mics; ++mi) {
      const Pcm* pcm = rr.pcms[mi].get();
      if (!pcm || pcm->chans == 0) continue;
      const bool stereo = pcm->chans >= 2;
      const int16_t* d0 = pcm->data.data();
      const float* s0 = pcm->scales.data();
      // The mic index is stored because skipped samples make it differ from the place in the row.
      // A one-channel sample points both sides at the same data.
      row[v.reads++] = {pcm,   d0, stereo ? d0 + pcm->frames : d0, s0, stereo ? s0 + pcm->blocks : s0,
                        static_cast<int64_t>(pcm->frames), rr.seconds, pcm->rate, g, static_cast<uint8_t>(mi), stereo};
    }
  }
}

}  // namespace plenvor::dsp::tonnell::sampler
