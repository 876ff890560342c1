/*
 * Turns key presses, releases and generated notes into pitch targets for two glides and an
 * instruction for the envelopes. Each event updates the held keys, kept oldest to newest, and
 * `retarget` then chooses both voices' notes from them. The returned TRIGGER, KEEP or RELEASE
 * tells the caller what to do with the envelopes.
 */
#include "dsp/kavra/notes.h"

#include <algorithm>
#include <cmath>

namespace plenvor::dsp::kavra::notes {
namespace {

// ln(100): an exponential glide covers 40 dB of the distance in the glide time.
constexpr double GLIDE_CONSTANT = 4.60517;
constexpr float GENERATED_GLIDE_MS = 70.0f;

void aim(Glide& g, float note, bool glide, double frames, bool exponential) {
  g.target = note;
  if (!glide) {
    g.pitch = note;
    g.remaining = 0;
    return;
  }
  g.exponential = exponential;
  if (exponential) {
    // Applied `frames` times, this factor leaves 1% of the distance.
    g.coef = static_cast<float>(std::exp(-GLIDE_CONSTANT / frames));
  } else {
    // Starting from the current pitch lets a new target interrupt a running glide without a jump.
    g.start = g.pitch;
    g.total = g.remaining = static_cast<uint32_t>(std::llround(frames));
  }
}

// Triggered unless a legato envelope is still sounding for an overlapping note.
Envelopes start_envelopes(const Settings& s, bool had, bool amp_idle) {
  return had && s.env_legato && !amp_idle ? KEEP : TRIGGER;
}

}  // namespace

bool Held::remove(uint8_t note) {
  for (size_t i = 0; i < count; ++i) {
    if (entries[i].note != note) continue;
    // Closing the gap preserves playing order, which last-note priority and duo read from the end.
    std::copy(entries.begin() + static_cast<ptrdiff_t>(i) + 1, entries.begin() + static_cast<ptrdiff_t>(count),
              entries.begin() + static_cast<ptrdiff_t>(i));
    --count;
    return true;
  }
  return false;
}

void Held::push(seq::Key k) {
  // Removing first keeps each note unique and makes a repeated key the newest; a full list gives
  // up its oldest key.
  remove(k.note);
  if (count == CAPACITY) remove(entries[0].note);
  entries[count++] = k;
}

uint8_t Held::lowest() const {
  uint8_t v = 127;
  for (size_t i = 0; i < count; ++i) v = std::min(v, entries[i].note);
  return v;
}

uint8_t Held::highest() const {
  uint8_t v = 0;
  for (size_t i = 0; i < count; ++i) v = std::max(v, entries[i].note);
  return v;
}

void retarget(Notes& n, const Settings& s, bool glide_allowed, float glide_ms) {
  // With no key held the pitches stay put, and the `count - 1` indexing below needs at least one
  // entry.
  if (n.held.empty()) return;
  uint8_t a = 0, b = 0;
  // Duo ignores the priority and takes the two newest keys, lower one first: 60, 67, 64 gives 64
  // and 67.
  if (s.duo && n.held.count >= 2) {
    const uint8_t x = n.held.entries[n.held.count - 2].note, y = n.held.entries[n.held.count - 1].note;
    a = std::min(x, y);
    b = std::max(x, y);
  } else {
    a = s.priority == LOW ? n.held.lowest() : s.priority == HIGH ? n.held.highest() : n.held.entries[n.held.count - 1].note;
    b = a;
  }
  n.key_note = a;
  // The first note has no earlier pitch to glide from, so it jumps.
  const bool glide = glide_allowed && glide_ms > 0.0f && n.has_pitch;
  // 70 ms at 48000 Hz is 3360 frames; the minimum of 1 protects the division in `aim`.
  const double frames = std::max(static_cast<double>(glide_ms) * 0.001 * s.sample_rate, 1.0);
  aim(n.voice1, a, glide, frames, s.exponential);
  aim(n.voice2, b, glide, frames, s.exponential);
  n.has_pitch = true;
}

Envelopes host_on(Notes& n, const Settings& s, uint8_t note, uint8_t velocity, bool amp_idle) {
  // Read before the push, after which the list is never empty.
  const bool had = !n.held.empty();
  n.held.push({note, velocity});
  n.velocity = static_cast<float>(velocity) / 127.0f;
  n.accent = 0.0f;
  retarget(n, s, s.glide_ms > 0.0f && (had || s.glide_always), s.glide_ms);
  return start_envelopes(s, had, amp_idle);
}

Envelopes note_end(Notes& n, const Settings& s, uint8_t note) {
  if (!n.held.remove(note)) return KEEP;
  // Returning before `retarget` lets the release sound at the last pitch.
  if (n.held.empty()) return RELEASE;
  retarget(n, s, s.glide_ms > 0.0f, s.glide_ms);
  return KEEP;
}

Envelopes generated_on(Notes& n, const Settings& s, const seq::GenEvent& e, bool amp_idle) {
  const bool legato = e.kind == seq::LEGATO_ON;
  if (legato) n.clear();
  const bool had = !legato && !n.held.empty();
  n.held.push({e.note, e.velocity});
  n.velocity = static_cast<float>(e.velocity) / 127.0f;
  n.accent = e.accent ? 1.0f : 0.0f;
  if (e.glide) {
    // An event that asks for a glide gets one even when the setting is under 1 ms.
    retarget(n, s, true, s.glide_ms >= 1.0f ? s.glide_ms : GENERATED_GLIDE_MS);
  } else {
    retarget(n, s, s.glide_ms > 0.0f && (legato || s.glide_always || had), s.glide_ms);
  }
  // Generated legato keeps a sounding envelope whatever `env_legato` says.
  if (legato) return amp_idle ? TRIGGER : KEEP;
  return start_envelopes(s, had, amp_idle);
}

}  // namespace plenvor::dsp::kavra::notes
