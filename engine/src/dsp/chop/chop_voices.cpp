// The slicer's key map, note handling and voice rendering.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/chop/chop.h"

namespace plenvor::dsp::chop {
namespace {

constexpr uint8_t PAD_BASE = 36;  // C2
// Lengths in quarter-note beats, indexed by the stutter parameter: 1/8 is half a beat, 1/8 triplet
// a third. The 0 for "off" gives a period of 0, which render_voice takes as no stutter.
constexpr double STUTTER_BEATS[] = {0.0, 0.5, 0.25, 0.125, 1.0 / 3.0, 1.0 / 6.0};
// The furthest a note may move a slice, in semitones, whatever the stored pitch and tune say.
constexpr float MAX_SHIFT = 96.0f;

}  // namespace

std::optional<Route> Chop::route(uint8_t note) const {
  if (count_ == 0 || !source_) return std::nullopt;
  const int keymap = choice(CHOP_KEYMAP, 2);
  const bool pad = keymap == 1 || (keymap == 0 && note < std::min(v_[CHOP_SPLIT], 255.0));
  const bool lock = on(CHOP_PITCH_LOCK);
  Route r;
  r.pad = pad;
  if (pad) {
    if (note < PAD_BASE || static_cast<size_t>(note - PAD_BASE) >= count_) return std::nullopt;
    r.slice = note - PAD_BASE;
    const Entry& e = table_[r.slice];
    // A pad is only corrected to its nearest semitone: a cut sung at 61.3 shifts by -0.3 and
    // sounds as 61, whichever pad holds it.
    r.shift = lock && e.has_pitch ? std::round(e.pitch) - e.pitch : 0.0f;
  } else {
    r.slice = std::min<uint32_t>(selected_, static_cast<uint32_t>(count_ - 1));
    const Entry& e = table_[r.slice];
    // The pitch at which the cut needs no shift. With the lock on and a cut sung at 57.4, note 60
    // shifts by 2.6.
    const double reference = lock && e.has_pitch ? e.pitch : v_[CHOP_ROOT];
    r.shift = static_cast<float>(note - reference);
  }
  r.shift += static_cast<float>(v_[CHOP_TRANSPOSE]) + table_[r.slice].tune;
  r.shift = std::clamp(r.shift, -MAX_SHIFT, MAX_SHIFT);  // NaN stays NaN: caught below
  if (!std::isfinite(r.shift)) r.shift = 0.0f;
  return r;
}

// Recording frames to advance per output frame. An octave up from a 44.1 kHz recording at a 48 kHz
// output is 2 * 44100 / 48000 = 1.8375.
double Chop::increment_for(const Route& r) const {
  return std::exp2(r.shift / 12.0) * source_->source->pcm.rate / sample_rate_;
}

// Length of one repeat in output frames: 1/16 at 120 bpm and 48 kHz is 0.25 * 60 / 120 * 48000 =
// 6000. The floor of 20 bpm keeps a zero tempo from dividing by zero.
double Chop::stutter_period(double bpm) const {
  const double beats = STUTTER_BEATS[choice(CHOP_STUTTER, 5)];
  return beats * 60.0 / std::max(bpm, 20.0) * sample_rate_;
}

// The last frame of a reversed cut is end - 1, as end is exclusive; render_voice restarts loops
// and stutters at the same place.
double Chop::start_of(const Entry& e) const { return backwards(e) ? e.end - 1.0 : e.start; }

void Chop::handle(const ChannelMessage& m) {
  switch (m.kind) {
    case Message::NOTE_ON: note_on(m.number, m.value); break;
    case Message::NOTE_OFF: note_off(m.number); break;
    case Message::ALL_SOUND_OFF:
      // Any fade below 1 makes render_voice count it down to silence, in about 4 ms. The min
      // leaves a voice that is already fading where it is.
      for (Voice& v : voices_)
        if (v.state != FREE) v.fade = std::min(v.fade, 0.999f);
      held_count_ = 0;
      break;
    case Message::ALL_NOTES_OFF:
      for (Voice& v : voices_)
        if (v.state == PLAYING) {
          v.state = RELEASING;
          v.held = false;
        }
      held_count_ = 0;
      break;
    default: break;
  }
}

void Chop::note_on(uint8_t note, uint8_t velocity) {
  const std::optional<Route> r = route(note);
  if (!r) return;
  if (choice(CHOP_KEYMAP, 2) == 0 && r->pad) selected_ = r->slice;
  const Entry& e = table_[r->slice];
  const double amount = v_[CHOP_VELOCITY];
  const auto gain = static_cast<float>(e.gain * ((1.0 - amount) + amount * std::pow(velocity / 127.0, 1.5)));
  const double target = increment_for(*r), period = stutter_period(bpm_), start = start_of(e);
  ++stamps_;
  tap_->set_meter(SLOT_TRIGGERED, static_cast<float>(r->slice));
  if (on(CHOP_MONO)) {
    // Kept in order of arrival, so the last entry is the newest key. Once the list is full a
    // further key still sounds but is not remembered.
    if (held_count_ < held_.size()) held_[held_count_++] = note;
    if (mono_take_over(note, *r, target, gain, period, start)) return;
  }
  const bool glide = v_[CHOP_GLIDE] > 0.5;
  const Voice* newest = nullptr;
  for (Voice& v : voices_) {
    if (v.state == FREE) continue;
    if (v.note == note) v.fade = std::min(v.fade, 0.999f);
    if (!newest || v.stamp > newest->stamp) newest = &v;
  }
  // The glide starts from the rate the newest voice has right now, read before pick_voice can hand
  // that same voice over to be overwritten.
  const double rate = glide && newest ? newest->rate : target;
  Voice& v = voices_[pick_voice()];
  const double p = std::clamp(v_[CHOP_WIDTH] * ((note % 7) / 6.0 * 0.7 + 0.3) * (note % 2 ? 1.0 : -1.0), -1.0, 1.0);
  // Equal-power pan: -1 to 1 maps to 0 to a quarter turn, and the factor of sqrt 2 below makes
  // both sides 1 in the centre.
  const double angle = (p + 1.0) * std::numbers::pi / 4.0;
  v = Voice{};
  v.slice = r->slice;
  v.pos = start;
  v.rate = rate;
  v.target = target;
  v.pan_l = static_cast<float>(std::cos(angle) * std::numbers::sqrt2);
  v.pan_r = static_cast<float>(std::sin(angle) * std::numbers::sqrt2);
  v.stamp = stamps_;
  v.stutter = period;
  v.period = period;
  v.gain = gain;
  v.note = note;
  v.state = PLAYING;
  v.held = true;
  v.pad = r->pad;
}

// Moves the first playing voice that is not fading to the new note, envelope untouched. False
// means there was none and note_on must start a voice.
bool Chop::mono_take_over(uint8_t note, const Route& r, double target, float gain, double period, double start) {
  for (Voice& v : voices_) {
    if (v.state != PLAYING || v.fade != 1.0f) continue;
    v.note = note;
    v.target = target;
    v.held = true;
    v.pad = r.pad;
    v.gain = gain;
    v.stamp = stamps_;
    if (!(v_[CHOP_GLIDE] > 0.5)) v.rate = target;
    // A melody key on the same cut keeps the position, which makes it legato; a pad restarts its
    // cut even when that cut is already sounding.
    if (v.slice != r.slice || r.pad) {
      v.slice = r.slice;
      v.pos = start;
      v.stutter = period;
      v.period = period;
    }
    return true;
  }
  return false;
}

// A free voice if there is one, otherwise the oldest that is releasing, and only when all are
// playing the oldest of those.
size_t Chop::pick_voice() const {
  size_t best = 0;
  for (size_t i = 0; i < VOICES; ++i) {
    const Voice& v = voices_[i];
    if (v.state == FREE) return i;
    const Voice& b = voices_[best];
    const bool playing = v.state == PLAYING, best_playing = b.state == PLAYING;
    if (playing < best_playing || (playing == best_playing && v.stamp < b.stamp)) best = i;
  }
  return best;
}

void Chop::note_off(uint8_t note) {
  if (on(CHOP_MONO) && held_count_ > 0) {
    // Removes every entry of this key and keeps the order of the rest, so the last one is still
    // the newest.
    const auto end = std::remove(held_.begin(), held_.begin() + held_count_, note);
    held_count_ = static_cast<size_t>(end - held_.begin());
    if (held_count_ > 0) {
      const uint8_t newest = held_[held_count_ - 1];
      const std::optional<Route> r = route(newest);
      for (Voice& v : voices_) {
        // Only the voice sounding the released key goes back to the newest held one; letting go of
        // another key changes nothing audible.
        if (v.state != PLAYING || v.note != note || !r) continue;
        v.note = newest;
        v.target = increment_for(*r);
        if (!(v_[CHOP_GLIDE] > 0.5)) v.rate = v.target;
        v.slice = r->slice;
        break;
      }
      return;
    }
  }
  const bool oneshot = choice(CHOP_PLAY, 2) == 1;
  for (Voice& v : voices_) {
    if (v.state != PLAYING || v.note != note) continue;
    // A one-shot keeps playing to the end of its slice, but no longer counts as held, so its
    // stutter stops.
    v.held = false;
    if (!oneshot) v.state = RELEASING;
  }
}

void Chop::render(size_t from, size_t to) {
  // Without slices there is nothing to read, and render_voice relies on count_ being at least 1
  // when it takes count_ - 1.
  if (!source_ || count_ == 0) {
    for (Voice& v : voices_) v.state = FREE;
    return;
  }
  const Shape s = shape();
  for (Voice& v : voices_)
    if (v.state != FREE) render_voice(v, s, from, to);
}

}  // namespace plenvor::dsp::chop
