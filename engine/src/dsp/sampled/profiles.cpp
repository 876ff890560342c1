/*
 * Turns key presses and releases into voice starts, fades and releases in the pool that Cx
 * carries. Generic finds a zone by key and later finds its voices again by key. FrettedProfile
 * first chooses a string, then plucks it or moves it on by legato; per string it keeps the slot
 * and serial of the voice, the key that sounds and up to four keys held beneath it. Slots are
 * reused, so a stored one has to pass live() before its voice is touched. To fire release noises,
 * both may swap cx.art for a moment and then put it back.
 */
#include "dsp/sampled/profiles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace plenvor::dsp::sampled {

namespace {

// Fade times in seconds for a voice that a new note replaces: the same key again, a string plucked
// again, a string moved by legato.
constexpr float RETRIGGER_FADE_SECONDS = 0.025f;
constexpr float PLUCK_FADE_SECONDS = 0.008f;
constexpr float MOVE_FADE_SECONDS = 0.010f;
constexpr double CHORD_SECONDS = 0.03;

std::optional<uint8_t> string_arg(uint8_t string) {
  return string == NO_STRING ? std::nullopt : std::optional<uint8_t>(string);
}

// Only these kinds are released on key up; a voice of another kind just loses its held flag.
bool sustains(uint8_t kind) { return kind == SUSTAIN || kind == LEGATO; }

float note_amp(float v) { return v / 127.0f * 0.45f + 0.55f; }

}  // namespace

// The state must never be 0, because xorshift would then stay at 0. The upper 24 bits fit a float
// exactly, which keeps the result below 1.0.
float Cx::random() {
  uint32_t x = rng;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  rng = x;
  return static_cast<float>(x >> 8) / 16777216.0f;
}

// The curve is an exponent on velocity / 127: at -1 it is 2, so 64 becomes about 32; at +1 it is
// 0.5, so 64 becomes about 90. Humanize then adds up to 10 either way, and the clamp keeps the sum
// within 1..127.
float Cx::vel(int velocity) {
  const float c = std::max(settings.vel_curve, -1.0f);
  const float exponent = c > 1.0f ? 0.5f : std::exp2(-c);
  float v = std::pow(static_cast<float>(velocity) / 127.0f, exponent) * 127.0f;
  if (settings.humanize > 0.0f) v += settings.humanize * (2.0f * random() - 1.0f) * 10.0f;
  return std::clamp(v, 1.0f, 127.0f);
}

VoiceStart Cx::note_start(size_t zone, float v, uint8_t note, uint8_t string) {
  VoiceStart s;
  s.art = art;
  s.zone = zone;
  s.velocity = v;
  s.amp = note_amp(v);
  if (settings.humanize > 0.0f) {
    // Full humanize at 48 kHz delays the start by less than 288 frames.
    s.delay = static_cast<uint32_t>(settings.humanize * random() * 0.006f * rate());
    s.detune = settings.humanize * (2.0f * random() - 1.0f) * 3.0f;
  }
  s.note = note;
  s.key = note;
  s.string = string;
  return s;
}

// The selected articulation gives the list, so callers set cx.art first. The trigger `on` filters
// noises only; release articulations ignore it.
size_t Cx::fire(List list, On on, int note, uint8_t string, float velocity, float level) {
  if (level <= 0.0005f || art >= inst.arts.size()) return 0;
  const auto& chosen = list == List::RELEASE ? inst.release[art] : inst.noise[art];
  size_t started = 0;
  for (size_t k : chosen) {
    if (list == List::NOISE && inst.arts[k].on != on) continue;
    const auto zone = inst.zone_near(k, note, string_arg(string));
    if (!zone) continue;
    const load::Zone& z = inst.arts[k].zones[*zone];
    VoiceStart s;
    s.art = k;
    s.zone = *zone;
    s.velocity = velocity;
    s.amp = level;
    // zone_near may answer a zone that does not cover the note; the voice then takes the zone's
    // root as its note.
    s.note = static_cast<uint8_t>(note >= z.lo && note <= z.hi ? note : z.root);
    // Key releases look voices up by key, so a noise carries none and is not taken for the note
    // that caused it.
    s.key = NO_KEY;
    s.string = string;
    if (voices.start(inst, s).first) ++started;
  }
  return started;
}

// The serial tells the voice that was started from a later one in the same slot. A voice that is
// already fading out counts as gone.
bool Cx::live(uint16_t slot, uint64_t serial) const {
  if (slot >= VOICES) return false;
  const Voice& v = voices.voices[slot];
  return v.active && !v.stopping && v.serial == serial && v.fade_rate == 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Generic

void Generic::note_on(Cx& cx, uint8_t, uint8_t note, uint8_t velocity) {
  // Looked up before anything is faded, so a key without a zone leaves the sounding voices alone.
  const auto zone = cx.inst.zone_for(cx.art, note, std::nullopt, std::nullopt);
  if (!zone) return;
  for (Voice& v : cx.voices.voices)
    if (v.active && !v.stopping && v.key == note) {
      cx.voices.fade(v, RETRIGGER_FADE_SECONDS);
      // Without this the next key release would match the fading voice as well as its replacement.
      v.held = false;
    }
  const float v = cx.vel(velocity);
  cx.voices.start(cx.inst, cx.note_start(*zone, v, note, NO_STRING));
}

void Generic::note_off(Cx& cx, uint8_t, uint8_t note) {
  const float rel = std::max(cx.settings.release_ms, 1.0f) / 1000.0f;
  bool fired = false;
  for (Voice& v : cx.voices.voices) {
    if (!v.active || v.stopping || !v.held || v.key != note) continue;
    v.held = false;
    if (!sustains(v.kind)) continue;
    if (!v.released) cx.voices.release(v, rel);
    if (fired) continue;
    // Several voices may share the key, but one key release fires the release noises once.
    fired = true;
    const size_t selected = cx.art;
    // The selection may have changed while the key was down, so the noise comes from the voice's
    // own articulation if that has release articulations, otherwise from the selected one.
    if (v.art < cx.inst.release.size() && !cx.inst.release[v.art].empty()) cx.art = v.art;
    cx.fire(List::RELEASE, ON_NONE, v.pitch, NO_STRING, 64.0f, cx.settings.release_noise);
    cx.art = selected;
  }
}

// ---------------------------------------------------------------------------------------------
// Fretted

namespace {

// The fret that gives the note on string s: with the open string at 40, note 45 is fret 5. Empty
// below the open string, above the last fret or for a string the instrument lacks.
std::optional<int> fret_on(const Inst& inst, size_t s, int note) {
  if (s >= inst.strings) return std::nullopt;
  const int fret = note - inst.open[s];
  if (fret < 0 || fret > inst.frets) return std::nullopt;
  return fret;
}

}  // namespace

void FrettedProfile::reset() {
  strings_.fill(String{});
  hand_ = 3.0f;
  last_ = 0;
}

void FrettedProfile::follow(String& s, std::pair<bool, size_t> started, const Voices& voices) {
  s.voice = started.first ? static_cast<uint16_t>(started.second) : uint16_t{0xFFFF};
  s.serial = started.first ? voices.voices[started.second].serial : 0;
}

// A string forced by channel or lock wins if it reaches the note; otherwise the cheapest string is
// taken, the lower index on a tie. Channel 0 and lock 1 both mean index n - 1.
std::optional<size_t> FrettedProfile::choose(Cx& cx, uint8_t channel, uint8_t note, bool chord) const {
  const Inst& inst = cx.inst;
  const size_t n = inst.strings;
  if (n == 0) return std::nullopt;
  std::optional<size_t> forced;
  if (cx.settings.chan_strings && channel < n) forced = n - 1 - channel;
  else if (cx.settings.string_lock >= 1 && cx.settings.string_lock <= n) forced = n - cx.settings.string_lock;
  if (forced && fret_on(inst, *forced, note)) return forced;
  std::optional<size_t> best;
  float best_cost = 0.0f;
  for (size_t s = 0; s < n; ++s) {
    const auto fret = fret_on(inst, s, note);
    if (!fret) continue;
    // With the hand at 3, fret 5 costs 0.6 + 2 = 2.6 and an open string 1.0, so the open string
    // wins.
    float cost = 0.12f * static_cast<float>(*fret) + (*fret == 0 ? 1.0f : std::fabs(static_cast<float>(*fret) - hand_));
    const String& st = strings_[s];
    if (live(cx, st)) {
      // Within a chord a held string is nearly ruled out, so the notes spread over the strings.
      // Otherwise a held string within 5 semitones attracts the note when legato is on, and one
      // further away repels it.
      if (chord) cost += st.held ? 50.0f : 0.5f;
      else if (st.held)
        cost += std::abs(int(note) - int(st.sounding)) <= 5 && cx.settings.legato && st.key != note ? -2.0f : 6.0f;
      else cost += 0.5f;
    }
    if (!best || cost < best_cost) {
      best = s;
      best_cost = cost;
    }
  }
  return best;
}

void FrettedProfile::note_on(Cx& cx, uint8_t channel, uint8_t note, uint8_t velocity) {
  // A note less than 30 ms after the previous one, 1440 frames at 48 kHz, belongs to a chord and
  // is plucked even where legato would be possible.
  const bool chord = last_ != 0 && static_cast<double>(cx.now - last_) < CHORD_SECONDS * cx.rate();
  last_ = std::max<uint64_t>(cx.now, 1);
  const auto j = choose(cx, channel, note, chord);
  if (!j) {
    // No string reaches the note, so it plays without one; the last loop of note_off() releases
    // such voices.
    const auto zone = cx.inst.zone_for(cx.art, note, std::nullopt, std::nullopt);
    if (!zone) return;
    const float v = cx.vel(velocity);
    cx.voices.start(cx.inst, cx.note_start(*zone, v, note, NO_STRING));
    return;
  }
  String& s = strings_[*j];
  const bool kind_ok = cx.art < cx.inst.arts.size() && sustains(cx.inst.arts[cx.art].kind);
  const bool legato = kind_ok && note != s.key && std::abs(int(note) - int(s.sounding)) <= 5 && cx.settings.legato &&
                      live(cx, s) && s.held && cx.art == s.art && !chord;
  if (!legato) {
    pluck(cx, *j, note, velocity);
    return;
  }
  // With the stack full the oldest key is dropped to make room.
  if (s.count == s.stack.size()) {
    std::move(s.stack.begin() + 1, s.stack.end(), s.stack.begin());
    --s.count;
  }
  // Must come before legato_to(), which overwrites the key and velocity saved here.
  s.stack[s.count++] = {s.key, s.velocity};
  legato_to(cx, *j, note, velocity);
}

void FrettedProfile::pluck(Cx& cx, size_t j, uint8_t note, uint8_t velocity) {
  String& s = strings_[j];
  s.count = 0;
  if (live(cx, s)) {
    Voice& v = cx.voices.voices[s.voice];
    cx.voices.fade(v, PLUCK_FADE_SECONDS);
    v.held = false;
  }
  const auto zone = cx.inst.zone_for(cx.art, note, static_cast<uint8_t>(j), std::nullopt);
  if (!zone) {
    s = String{};
    return;
  }
  const int fret = fret_on(cx.inst, j, note).value_or(0);
  // Measured before the hand moves below. From hand 3 to fret 8 the distance is 5, so a fret_noise
  // of 0.4 gives 0.4 * 0.6 * 5 / 7, about 0.17.
  const float distance = std::fabs(static_cast<float>(fret) - hand_);
  if (fret > 0 && distance >= 3.0f)
    cx.fire(List::NOISE, ON_SHIFT, note, static_cast<uint8_t>(j), 64.0f,
            cx.settings.fret_noise * 0.6f * std::min(distance / 7.0f, 1.0f));
  const float v = cx.vel(velocity);
  follow(s, cx.voices.start(cx.inst, cx.note_start(*zone, v, note, static_cast<uint8_t>(j))), cx.voices);
  s.key = s.sounding = note;
  s.velocity = velocity;
  s.held = true;
  s.art = static_cast<uint16_t>(cx.art);
  // An open string needs no finger, so the hand stays where it is.
  if (fret > 0) hand_ = static_cast<float>(fret);
}

// Tries three ways in turn: a recorded transition, a glide of the sounding voice, a restart that
// skips the attack. s.art stays the plucked articulation throughout, so the next legato test and
// the release noises still refer to it.
void FrettedProfile::legato_to(Cx& cx, size_t j, uint8_t note, uint8_t velocity) {
  String& s = strings_[j];
  const Inst& inst = cx.inst;
  const int d = int(note) - int(s.sounding);
  // From 52, note 54 is a hammer-on and 55 a slide; from 54 back to 52 is a pull-off.
  const Via wanted = std::abs(d) >= 3 ? SLIDE : d > 0 ? HAMMER : PULL;
  std::optional<std::pair<size_t, size_t>> best;  // articulation, zone
  int best_rank = 0;
  if (s.art < inst.legato.size())
    for (size_t k : inst.legato[s.art]) {
      const auto zone = inst.zone_for(k, note, static_cast<uint8_t>(j), int(s.sounding));
      if (!zone) continue;
      const Via via = inst.arts[k].via;
      // The wanted technique ranks first, a transition that names none second, a different one
      // last; the first listed wins a tie.
      const int rank = via == wanted ? 0 : via == NO_VIA ? 1 : 2;
      if (!best || rank < best_rank) {
        best = std::pair{k, *zone};
        best_rank = rank;
      }
    }
  if (const auto fret = fret_on(inst, j, note); fret && *fret > 0) hand_ = static_cast<float>(*fret);
  const float slide_noise = cx.settings.fret_noise * 0.5f;
  const auto string = static_cast<uint8_t>(j);
  if (best) {
    if (live(cx, s)) {
      cx.voices.fade(cx.voices.voices[s.voice], MOVE_FADE_SECONDS);
      cx.voices.voices[s.voice].held = false;
    }
    const float v = cx.vel(velocity);
    VoiceStart start;
    start.art = best->first;
    start.zone = best->second;
    start.velocity = v;
    start.amp = note_amp(v);
    start.fade_in_ms = 2.0f;
    start.note = start.key = note;
    start.string = string;
    follow(s, cx.voices.start(inst, start), cx.voices);
    if (std::abs(d) >= 3) cx.fire(List::NOISE, ON_SLIDE, note, string, 64.0f, slide_noise);
  } else if (live(cx, s) && cx.settings.slide_ms >= 1.0f) {
    Voice& v = cx.voices.voices[s.voice];
    const int old = v.pitch;
    v.pitch = note;
    v.target = v.step * std::exp2((int(note) - old) / 12.0);
    // The factor which, applied once per frame, covers the interval in slide_ms: 2 semitones in
    // 100 ms at 48 kHz are a ratio of 1.122 over 4800 frames, about 1.000024 each.
    v.glide = std::pow(v.target / v.step, 1.0 / (std::max(cx.settings.slide_ms, 1.0f) / 1000.0 * cx.rate()));
    // The same voice goes on under the new key, so its slot and serial in the string stay valid.
    v.key = note;
    if (std::abs(d) >= 3) cx.fire(List::NOISE, ON_SLIDE, note, string, 64.0f, slide_noise);
  } else {
    if (live(cx, s)) {
      cx.voices.fade(cx.voices.voices[s.voice], MOVE_FADE_SECONDS);
      cx.voices.voices[s.voice].held = false;
    }
    const auto zone = inst.zone_for(s.art, note, string, std::nullopt);
    if (!zone) return;
    const float v = cx.vel(velocity);
    VoiceStart start;
    start.art = s.art;
    start.zone = *zone;
    start.velocity = v;
    start.amp = note_amp(v) * 0.8f;
    start.skip_ms = 25.0f;
    start.fade_in_ms = 8.0f;
    start.note = start.key = note;
    start.string = string;
    follow(s, cx.voices.start(inst, start), cx.voices);
  }
  s.key = s.sounding = note;
  s.velocity = velocity;
  s.held = true;
}

void FrettedProfile::release_string(Cx& cx, size_t d) {
  String& s = strings_[d];
  if (s.count > 0 && cx.settings.legato) {
    // The key held last before this one sounds again: with 52 held under 54, letting 54 go pulls
    // off to 52.
    const auto [k, w] = s.stack[--s.count];
    if (live(cx, s) && fret_on(cx.inst, d, k)) {
      legato_to(cx, d, k, w);
      return;
    }
  }
  s.count = 0;
  s.held = false;
  if (!live(cx, s)) return;
  Voice& v = cx.voices.voices[s.voice];
  v.held = false;
  if (!sustains(v.kind)) return;
  if (!v.released) cx.voices.release(v, std::max(cx.settings.release_ms, 1.0f) / 1000.0f);
  const size_t selected = cx.art;
  cx.art = s.art;
  cx.fire(List::RELEASE, ON_NONE, s.sounding, static_cast<uint8_t>(d), s.velocity, cx.settings.release_noise);
  cx.art = selected;
}

void FrettedProfile::note_off(Cx& cx, uint8_t, uint8_t note) {
  for (size_t i = 0; i < strings_.size(); ++i) {
    String& s = strings_[i];
    if (s.held && s.key == note) {
      release_string(cx, i);
      return;
    }
    const auto end = s.stack.begin() + s.count;
    const auto found = std::find_if(s.stack.begin(), end, [&](const auto& e) { return e.first == note; });
    // A key held beneath the sounding one makes no sound, so it only leaves the stack, and the
    // order of the rest is kept.
    if (found != end) {
      std::move(found + 1, end, found);
      --s.count;
      return;
    }
  }
  const float rel = std::max(cx.settings.release_ms, 1.0f) / 1000.0f;
  for (Voice& v : cx.voices.voices) {
    if (!v.active || v.stopping || !v.held || v.key != note || v.string != NO_STRING) continue;
    v.held = false;
    if (sustains(v.kind) && !v.released) cx.voices.release(v, rel);
  }
}

}  // namespace plenvor::dsp::sampled
