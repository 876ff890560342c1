/*
 * Turns MIDI notes and cues from other threads into voiced chords, strums, arpeggios and short
 * step sequences. A `Built` table holds the settings; `install` copies it in, and `process_midi`
 * then drains the cues, merges the two event lists by frame and calls `advance` before each event
 * so that whatever is due earlier sounds first. `key_on` and `key_off` keep what a key started in
 * `keys_`, while `counts_` holds how many owners each sounding note has. Times are absolute frames
 * on a clock that `block_start_` carries from call to call. Other threads reach a processor
 * through its `Link`, found by its tap.
 */
#include "dsp/lindell/proc.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/channel_messages.h"
#include "dsp/handover.h"

namespace plenvor::lindell::proc {
namespace {

// Guards the list of links that all processors of the process share; each link has its own mutex
// for sending.
std::mutex links_mutex;
std::vector<std::shared_ptr<Link>>& links() {
  static std::vector<std::shared_ptr<Link>> list;
  return list;
}

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. Infinity and NaN give 0, as
// converting them to an integer is undefined.
int64_t round_away(double v) { return std::isfinite(v) ? int64_t(std::round(v)) : 0; }

// Lies above the 24 slots, so the `slot < 24` tests leave out keys that play no slot.
constexpr uint8_t NO_SLOT = 255;
// Marks the note-offs an arpeggio schedules. No key state has this number, so releasing a key
// leaves them to run.
constexpr uint8_t TICK_KEY = 255;
// Keys 0 to 127 are MIDI notes, 128 to 151 slot cues, 152 a chord cue and 156 to 187 the 32
// sequence steps. Loops over latched keys stop at 192, so new kinds of key must stay below that.
constexpr uint8_t KEY_CHORD_CUE = 152;
constexpr uint8_t KEY_STEP = 156;

bool is_note_off(uint8_t status, uint8_t velocity) {
  return (status & 0xF0) == 0x80 || ((status & 0xF0) == 0x90 && velocity == 0);
}

}  // namespace

// The ring takes a single producer, so the mutex makes senders from several threads take turns.
// The result of the push tells whether the cue was queued.
bool Link::send(const Cue& cue) {
  std::lock_guard lock(mutex);
  Cue copy = cue;
  return producer.push(copy);
}

// Compares the tap's identity, not its contents. A link whose processor is gone no longer locks
// its tap and is passed over; without a match the result is null.
std::shared_ptr<Link> link_for(const std::shared_ptr<dsp::FxTap>& tap) {
  if (!tap) return nullptr;
  std::lock_guard lock(links_mutex);
  for (const auto& l : links())
    if (auto t = l->tap.lock(); t && t == tap) return l;
  return nullptr;
}

Lindell::Lindell() {
  tap_ = std::make_shared<dsp::FxTap>(0, 0);
  auto ring = spsc::make<Cue>(256);
  cues_ = std::move(ring.consumer);
  link_ = std::make_shared<Link>();
  link_->tap = tap_;
  link_->capture = std::make_shared<CaptureRing>();
  link_->producer = std::move(ring.producer);
  {
    // The link is complete before it enters the list, so `link_for` cannot hand out a half-filled
    // one. Links of destroyed processors are swept out here, when the next processor is made.
    std::lock_guard lock(links_mutex);
    auto& list = links();
    std::erase_if(list, [](const std::shared_ptr<Link>& l) { return l->tap.expired(); });
    list.push_back(link_);
  }
  // The state has to be in place first, because `set_params` builds the chord table from it.
  state_ = State::parse(default_state());
  set_params({});
}

void Lindell::prepare(float sample_rate, uint32_t) {
  // NaN is tested apart because `std::max` would return it when it is the first argument.
  sr_ = std::isnan(sample_rate) ? 1000.0f : std::max(sample_rate, 1000.0f);
  // The cap keeps the conversion to 32 bits in range, even for an infinite rate.
  link_->sample_rate.store(uint32_t(std::min(sr_, 4e9f)), std::memory_order_relaxed);
  tap_->set_rates(sr_, 1.0f);
}

void Lindell::set_params(const dsp::ParamMap& params) {
  dsp::assign_params(params_, params);
  install(build(params_, state_));
}

// Changes one value and rebuilds the table. It refuses an index outside the parameter table or a
// name the held map lacks, leaving everything as it was.
bool Lindell::set_param_real(uint32_t index, double value) {
  if (index >= std::size(LINDELL_PARAMS)) return false;
  // The held map has every name once a whole map came: the value changes in place.
  const auto held = params_.find(LINDELL_PARAMS[index].name);
  if (held == params_.end()) return false;
  held->second = value;
  install(build(params_, state_));
  return true;
}

// Stores the state only: the sounding table changes at the next `set_params`, `set_param_real` or
// `install_prebuilt`.
void Lindell::set_state(std::optional<std::string_view> state) { state_ = state_of(state); }

// Returns false when the object holds something other than a `Built`, and the old table then
// stays.
bool Lindell::install_prebuilt(dsp::Prebuilt& object) {
  const Built* built = dsp::handed<Built>(object);
  if (!built) return false;
  install(*built);
  return true;
}

// Copies the chords over the old ones without clearing the rest: after 24 slots, a table of 18
// leaves slots 18 to 23 with their earlier chords. Keys already down keep the notes stored in
// `keys_`, so their release still matches what sounded.
void Lindell::install(const Built& b) {
  const size_t n = std::min<uint64_t>(b.slot_count, 24);
  for (size_t i = 0; i < n; ++i) {
    table_.chords[i] = b.chords[i];
    table_.styles[i] = b.styles[i];
  }
  table_.slot_count = std::max<uint64_t>(table_.slot_count, n);
  // A new arpeggio or rate takes the grid anew from the next call's start: the ticks of the old
  // grid since the press are not replayed.
  if (b.arp != table_.arp || std::fabs(b.arp_rate - table_.arp_rate) > 1e-9) {
    tick_pending_ = false;
    // Between calls `block_start_` is already the start of the next one, as `process_midi` moves
    // it on at its end.
    anchor_ = block_start_;
  }
  table_.arp = b.arp;
  table_.arp_rate = b.arp_rate;
  table_.scale_mask = b.scale_mask;
  table_.cfg = b.cfg;
  table_.pads = b.pads;
  table_.scale_lock_only = b.scale_lock_only;
  table_.latch = b.latch;
  table_.base_note = b.base_note;
  table_.outside = b.outside;
  table_.velocity = b.velocity;
  table_.strum_dir = b.strum_dir;
  table_.accent = b.accent;
  table_.strum_ms = b.strum_ms;
  table_.humanize_ms = b.humanize_ms;
  table_.humanize_vel = b.humanize_vel;
  table_.arp_octaves = b.arp_octaves;
  table_.arp_gate = b.arp_gate;
  table_.pattern = b.pattern;
}

// Forgets what sounds without sending note-offs. The frame clock, the table and the random state
// carry on.
void Lindell::reset() {
  for (auto& k : keys_) k = KeyState{};
  std::fill(std::begin(counts_), std::end(counts_), uint8_t(0));
  sched_count_ = 0;
  held_off_count_ = 0;
  prev_ = {};
  tick_pending_ = false;
  running_ = false;
  step_count_ = 0;
}

// A xorshift generator: a state of zero would stay zero, so `rng_` must start at another value.
// The top 24 bits fit a float exactly, which keeps the result from 0 to just under 1.
float Lindell::draw() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return float(rng_ >> 8) / 16777216.0f;
}

// Writes only while `process_midi` has set `out_`, and never past the list's capacity, so the list
// does not grow on the audio thread.
void Lindell::emit(uint64_t time, uint8_t status, uint8_t d1, uint8_t d2) {
  if (!out_) return;
  if (out_->size() >= out_->capacity()) {
    // A note-off that finds no room waits for the next block, so no note is left hanging.
    if (is_note_off(status, d2)) {
      for (size_t i = 0; i < held_off_count_; ++i)
        if (held_offs_[i] == d1) return;
      if (held_off_count_ < std::size(held_offs_)) {
        held_offs_[held_off_count_++] = d1 & 127;
        return;
      }
    }
    ++dropped_;
    return;
  }
  // Something due before this call began goes out at its first frame.
  const uint32_t offset = time > block_start_ ? uint32_t(time - block_start_) : 0;
  out_->push(dsp::MidiEvent{offset, {status, d1, d2}, 3});
  CaptureRing& log = *link_->capture;
  // While the song plays the log holds the host's position, otherwise the processor's own clock;
  // bit 15 tells which. Below the time sit the on flag, velocity and note: 60 struck at velocity
  // 100 while playing has the low 16 bits 32768 + 16384 + 12800 + 60 = 62012.
  const uint64_t when = playing_ ? host_pos_ + offset : time;
  const bool on = (status & 0xF0) == 0x90 && d2 > 0;
  const uint64_t entry = (1ull << 63) | ((when & ((1ull << 47) - 1)) << 16) | (uint64_t(playing_) << 15) |
                         (uint64_t(on) << 14) | (uint64_t(d2 & 127) << 7) | uint64_t(d1 & 127);
  const uint64_t c = log.count.load(std::memory_order_relaxed);
  log.entries[c % CaptureRing::SIZE].store(entry, std::memory_order_relaxed);
  // The count goes up after the entry is stored, with release order, so a reader that loads it
  // with acquire finds the entry written.
  log.count.store(c + 1, std::memory_order_release);
}

// A note gains an owner and starts only when it had none: a note that chords sounding together
// share sounds once, from the first of them to the last. Ending and starting it again at one tick
// would leave a note of no length, which a host that orders note-ons first turns into a hung note.
void Lindell::note_on(uint64_t time, uint8_t note, int velocity) {
  note &= 127;
  if (counts_[note] > 0) {
    // Stops at 255, since wrapping to 0 would make a sounding note look silent.
    counts_[note] = uint8_t(std::min(counts_[note] + 1, 255));
    return;
  }
  counts_[note] = 1;
  // At least 1, because a note-on of velocity 0 means note-off.
  emit(time, 0x90, note, uint8_t(std::clamp(velocity, 1, 127)));
}

// An arpeggio's tick strikes its note even while it sounds: ended, then started anew.
void Lindell::strike(uint64_t time, uint8_t note, int velocity) {
  note &= 127;
  if (counts_[note] == 0) return note_on(time, note, velocity);
  emit(time, 0x80, note, 0);
  // The strike adds an owner although the note restarts, as each strike schedules its own
  // note-off. With one strike still sounding the count goes to 2; the older note-off brings it to
  // 1 and sends nothing, and the newer one ends the note.
  counts_[note] = uint8_t(std::min(counts_[note] + 1, 255));
  emit(time, 0x90, note, uint8_t(std::clamp(velocity, 1, 127)));
}

void Lindell::note_off(uint64_t time, uint8_t note) {
  note &= 127;
  if (counts_[note] == 0) return;
  if (--counts_[note] == 0) emit(time, 0x80, note, 0);
}

// Appends without sorting, as `advance` searches for the earliest entry. A full list refuses the
// entry and counts it as dropped.
bool Lindell::schedule(uint64_t time, uint8_t note, uint8_t velocity, uint8_t key, bool on) {
  if (sched_count_ >= std::size(sched_)) {
    ++dropped_;
    return false;
  }
  sched_[sched_count_++] = {time, note, velocity, key, on};
  return true;
}

// Without a chord the key plays one note, snapped into the scale if asked. With one, the chord is
// voiced from the previous voicing, then either left to the arpeggio's ticks or struck and
// strummed here. `key` names the holder, `slot` only what the meters show.
void Lindell::key_on(uint8_t key, int velocity, uint64_t time, std::optional<ChordArg> chord, uint8_t slot) {
  KeyState& k = keys_[key];
  // Forced, as a latched key would otherwise stay active and have its notes overwritten below,
  // leaving no record to release them by.
  if (k.active) key_off(key, time, true);
  if (!chord) {
    int note = key & 127;
    if (table_.scale_lock_only || table_.outside == 2) {
      // Bit 0 of the mask is pitch class C. The search widens a semitone at a time, trying down
      // first: with only the white keys in the mask, 61 becomes 60 and not 62. Six steps each way
      // reach every pitch class; an empty mask leaves the note alone.
      auto in = [&](int n) { return (table_.scale_mask >> (n % 12)) & 1; };
      if (!in(note))
        for (int d = 1; d <= 6; ++d) {
          const int down = std::max(note - d, 0), up = std::min(note + d, 127);
          if (in(down)) {
            note = down;
            break;
          }
          if (in(up)) {
            note = up;
            break;
          }
        }
    }
    note_on(time, uint8_t(note), velocity);
    // Keeps the snapped note, so the release ends what sounded and not the key's own number.
    k = KeyState{true, false, false, {uint8_t(note)}, 1, NO_SLOT};
    return;
  }
  // A new chord ends the latched ones but not those whose keys are still down. Single notes have
  // returned above, so a melody leaves the latched chord sounding.
  if (table_.latch)
    for (uint8_t i = 0; i < 192 && i < std::size(keys_); ++i)
      if (keys_[i].active && keys_[i].latched) key_off(i, time, true);
  voicing::VoiceCfg cfg = table_.cfg;
  cfg.style = chord->style;
  const voicing::Voiced v = voicing::voice(*chord->chord, cfg, prev_);
  prev_ = {};
  // The bass is left out of what the next chord leads on from, while `all` below includes it for
  // playing.
  std::copy_n(v.notes, v.count, prev_.notes);
  prev_.count = v.count;
  const voicing::Notes all = v.all();
  ++chord_counter_;
  if (slot < 128) last_slot_ = slot;
  k = KeyState{};
  k.active = true;
  k.rhythmic = table_.arp != 0;
  std::copy_n(all.notes, all.count, k.notes);
  k.count = all.count;
  k.slot = slot;
  if (table_.arp != 0) {
    // The first key starts the grid at its own time; keys that join a pending tick follow the grid
    // already running.
    if (!tick_pending_) {
      anchor_ = time;
      tick_index_ = 0;
    }
    return;
  }
  const int m = all.count;
  if (m == 0) return;
  const int b = v.bass != 0 ? 1 : 0;
  const int base = table_.velocity ? table_.velocity : velocity;
  bool down = false;
  if (table_.strum_dir == 1) {
    down = true;
  } else if (table_.strum_dir == 2) {
    down = alt_;
    alt_ = !alt_;
  }
  const double step = double(table_.strum_ms) * sr_ / 1000.0;
  const float a = table_.accent;
  for (int i = 0; i < m; ++i) {
    float factor = 1;
    double offset = 0;
    // The first note is the bass if there is one, the last the top. At accent 1 and velocity 100
    // the bass gets 90, inner voices 80 and the top 118; a lone note without a bass counts as the
    // top.
    if (a > 0) {
      if (i == 0)
        factor = b ? 1 - 0.1f * a : m == 1 ? 1 + 0.18f * a : 1 - 0.2f * a;
      else
        factor = i == m - 1 ? 1 + 0.18f * a : 1 - 0.2f * a;
    }
    // The bass is not strummed. With a bass and four voices, 20 ms at 48 kHz is 960 frames a step:
    // upward the voices fall at 0, 960, 1920 and 2880, downward the lowest comes last, at 2880.
    if (step > 0 && !(i == 0 && b)) offset = down ? step * (m - 1 - i) : step * (i - b);
    int64_t at = round_away(offset);
    // Only ever adds lateness, so no voice falls before the key.
    if (table_.humanize_ms > 0) at += int64_t(double(sr_) * table_.humanize_ms * draw() / 1000.0);
    double vel = base * factor;
    if (table_.humanize_vel > 0) vel += table_.humanize_vel * (2 * draw() - 1) * 20;
    const int velocity_out = int(std::clamp<int64_t>(round_away(vel), 1, 127));
    if (at > 0)
      schedule(time + uint64_t(at), all.notes[i], uint8_t(velocity_out), key, true);
    else
      note_on(time, all.notes[i], velocity_out);
  }
}

void Lindell::key_off(uint8_t key, uint64_t time, bool force) {
  KeyState& k = keys_[key];
  if (!k.active) return;
  // Latch holds chords and arpeggio keys, including a slot's chord of a single note, but lets
  // plain passed notes end. `force` gets past it.
  if (table_.latch && !force && (k.rhythmic || k.count > 1 || k.slot != NO_SLOT)) {
    k.latched = true;
    return;
  }
  const KeyState was = k;
  k = KeyState{};
  // Arpeggio notes have their own scheduled ends, so the key owns none of them.
  if (was.rhythmic) return;
  for (uint8_t i = 0; i < was.count; ++i) {
    bool unscheduled = false;
    // A voice still waiting in the strum loses its start instead of getting a note-off, which
    // could take an owner from another chord on the same note. The last entry fills the gap, as
    // order in the list does not matter.
    for (size_t s = 0; s < sched_count_; ++s)
      if (sched_[s].on && sched_[s].key == key && sched_[s].note == was.notes[i]) {
        sched_[s] = sched_[--sched_count_];
        unscheduled = true;
        break;
      }
    if (!unscheduled) note_off(time, was.notes[i]);
  }
}

// Sends one note-off per sounding note however many owners it has, then forgets the keys and
// pending events so that none acts on the cleared counts.
void Lindell::all_off(uint64_t time) {
  for (uint8_t n = 0; n < 128; ++n)
    if (counts_[n] > 0) {
      counts_[n] = 0;
      emit(time, 0x80, n, 0);
    }
  for (auto& k : keys_) k = KeyState{};
  sched_count_ = 0;
  tick_pending_ = false;
  running_ = false;
}

void Lindell::stop_seq(uint64_t time) {
  for (uint8_t i = 0; i < 32; ++i) key_off(uint8_t(KEY_STEP + i), time, true);
  step_count_ = 0;
  running_ = false;
  tap_->set_meter(12, 0);
}

// Uses the tempo held at the sequence's start, so later tempo changes do not move its steps. Beat
// 2 at 120 BPM and 48 kHz lies 48000 frames after the start.
uint64_t Lindell::step_time(double beats) const {
  return seq_start_ + uint64_t(std::max<int64_t>(round_away(beats * 60.0 / std::max(seq_tempo_, 1.0) * sr_), 0));
}

bool Lindell::any_rhythmic() const {
  for (const auto& k : keys_)
    if (k.active && k.rhythmic) return true;
  return false;
}

// Works from the index, not the last tick, so rounding does not add up. Stopped, ticks count from
// the anchor: at rate 0.25, 120 BPM and 48 kHz they are 6000 frames apart. Playing, they count
// from the song's beat 0.
uint64_t Lindell::tick_time(uint64_t index) const {
  const double r = table_.arp_rate;
  if (!playing_at_tick_)
    return anchor_ + uint64_t(std::max<int64_t>(round_away(r / song_.step * double(index)), 0));
  // Where the song reaches the tick's beat, read from this call's beat position.
  const int64_t t = round_away(song_.frame_of(double(index) * r)) + int64_t(block_start_);
  return uint64_t(std::max<int64_t>(t, 0));
}

void Lindell::compute_tick(uint64_t until) {
  const dsp::ProcessCtx& ctx = *ctx_;
  playing_at_tick_ = ctx.playing;
  uint64_t t;
  if (ctx.playing) {
    const double beats = song_.at(double(anchor_ > block_start_ ? anchor_ - block_start_ : 0));
    // Takes the first grid line at or after the anchor: at rate 0.25, beat 1.1 gives index 5, beat
    // 1.25. The small tolerance lets a press a hair late still take its own line.
    const double index = std::ceil(beats / table_.arp_rate - 1e-6);
    tick_index_ = std::isfinite(index) && index > 0 ? uint64_t(std::min(index, 1e15)) : 0;
    t = tick_time(tick_index_);
  } else {
    tick_index_ = 0;
    t = anchor_;
  }
  // A line taken by that tolerance may lie just before the press; the tick then plays at the
  // press.
  next_tick_ = std::max(t, std::min(anchor_, until));
  tick_pending_ = true;
}

void Lindell::play_tick(uint64_t t) {
  uint8_t notes[64];
  size_t n = 0;
  for (const auto& k : keys_) {
    if (!k.active || !k.rhythmic) continue;
    // Notes shared by several held keys enter once, so a tick strikes them once.
    for (uint8_t i = 0; i < k.count && n < 64; ++i)
      if (std::find(notes, notes + n, k.notes[i]) == notes + n) notes[n++] = k.notes[i];
  }
  std::sort(notes, notes + n);
  const uint64_t k = tick_index_;
  ++tick_index_;
  // A grid finer than a sample still moves on by one.
  next_tick_ = std::max(tick_time(tick_index_), t + 1);
  if (n == 0) return;
  const uint64_t dur = next_tick_ - t;
  const uint64_t length = uint64_t(std::max<int64_t>(round_away(table_.arp_gate * double(dur)), 1));
  const int base = table_.velocity ? table_.velocity : 100;
  const uint8_t mode = table_.arp;
  if (mode >= 1 && mode <= 4) {
    const uint64_t big = uint64_t(n) * table_.arp_octaves;
    uint64_t i = 0;
    switch (mode) {
      case 1: i = k % big; break;
      case 2: i = big - 1 - k % big; break;
      case 3:
        // Up and down over a single note has no period to fold over: it stays on that note.
        if (big >= 2) {
          // The fold leaves out the repeated ends: three notes have a period of 4 and play 0, 1,
          // 2, 1, then 0 again.
          const uint64_t period = 2 * big - 2, x = k % period;
          i = x < big ? x : period - x;
        }
        break;
      default: i = uint64_t(draw() * float(big)) % big; break;
    }
    // Past the held notes the index climbs an octave: with three notes, index 4 is the second note
    // 12 semitones up.
    const uint8_t note = uint8_t(std::min<uint64_t>(notes[i % n] + 12 * (i / n), 127));
    strike(t, note, std::min(base, 127));
    if (!schedule(t + length, note, 0, TICK_KEY, false)) return;
    return;
  }
  uint64_t len = length;
  int velocity = std::min(base, 127);
  if (mode == 6) {
    const library::Rhythm& rhythm = library::RHYTHMS[std::min<uint64_t>(table_.pattern, 19)];
    // Patterns repeat every 4 beats. A hit belongs to the tick within half a step: at rate 0.25,
    // tick 6 stands at 1.5 and takes a hit from 1.375 up to but not including 1.625. The first
    // match wins, and a tick without one stays silent.
    const double r = table_.arp_rate, bar = std::fmod(r * double(k), 4.0);
    const library::Hit* hit = nullptr;
    for (const auto& h : rhythm.hits) {
      const double d = double(h.start) - bar;
      if (d >= -r / 2 - 1e-9 && d < r / 2 - 1e-9) {
        hit = &h;
        break;
      }
    }
    if (!hit) return;
    // Turns the hit's length in beats into frames: with a tick of 6000 frames at rate 0.25, half a
    // beat lasts 12000. It may outlast later ticks; the owner counts keep the ends apart.
    len = uint64_t(std::max<int64_t>(round_away(double(dur) * hit->length / r), 1));
    velocity = int(std::clamp<int64_t>(round_away(hit->velocity * base), 1, 127));
  }
  for (size_t i = 0; i < n; ++i) {
    strike(t, notes[i], velocity);
    schedule(t + len, notes[i], 0, TICK_KEY, false);
  }
}

// Plays everything due strictly before `until`, earliest first, and leaves the rest for a later
// call. On a tie scheduled notes go before the tick and the tick before the steps, so a note of
// full gate ends before the next strike.
void Lindell::advance(uint64_t until) {
  for (;;) {
    uint64_t best = until;
    enum { NONE, SCHED, TICK, START, END } kind = NONE;
    size_t which = 0;
    for (size_t s = 0; s < sched_count_; ++s)
      if (sched_[s].time < best) {
        best = sched_[s].time;
        kind = SCHED;
        which = s;
      }
    if (table_.arp != 0 && any_rhythmic()) {
      if (!tick_pending_) compute_tick(until);
      if (next_tick_ < best) {
        best = next_tick_;
        kind = TICK;
      }
    } else {
      tick_pending_ = false;
    }
    if (running_)
      for (size_t i = 0; i < step_count_; ++i) {
        if (started_[i] && !ended_[i]) {
          const uint64_t end = step_time(double(steps_[i].start) + double(steps_[i].length));
          if (end < best) {
            best = end;
            kind = END;
            which = i;
          }
        } else if (!started_[i]) {
          const uint64_t start = step_time(steps_[i].start);
          if (start < best) {
            best = start;
            kind = START;
            which = i;
          }
        }
      }
    switch (kind) {
      case NONE: return;
      case SCHED: {
        const Scheduled s = sched_[which];
        // Taken out before it is played, with the last entry moved into its place.
        sched_[which] = sched_[--sched_count_];
        if (s.on)
          note_on(s.time, s.note, std::max<int>(s.velocity, 1));
        else
          note_off(s.time, s.note);
        break;
      }
      case TICK: play_tick(best); break;
      case START: {
        started_[which] = true;
        const SeqStep& st = steps_[which];
        key_on(uint8_t(KEY_STEP + which), st.velocity, best, ChordArg{&st.chord, table_.cfg.style}, NO_SLOT);
        // Counts from 1, as 0 means that no sequence is running.
        tap_->set_meter(12, float(which + 1));
        tap_->set_meter(22, float(st.chord.root + 1));
        break;
      }
      case END: {
        ended_[which] = true;
        key_off(uint8_t(KEY_STEP + which), best, true);
        bool all = true;
        for (size_t i = 0; i < step_count_; ++i) all &= ended_[i];
        if (all) {
          running_ = false;
          tap_->set_meter(12, 0);
        }
        break;
      }
    }
  }
}

void Lindell::handle_event(const dsp::MidiEvent& e, uint64_t t, uint8_t thru) {
  // Only well-formed channel messages get any further: no raw byte indexes the key states or the
  // note counts.
  if (!dsp::well_formed(e)) return;
  const dsp::ChannelMessage m = dsp::read_message(e);
  const bool note_msg = m.kind == dsp::Message::NOTE_ON || m.kind == dsp::Message::NOTE_OFF;
  const bool on = m.kind == dsp::Message::NOTE_ON;
  const uint8_t note = m.number, vel = m.value;
  if (note_msg && m.channel == 15) {
    // Notes on channel index 15 skip the chord map and the scale lock.
    if (thru)
      emit(t, on ? 0x90 : 0x80, note, vel);
    else if (on)
      note_on(t, note, vel);
    else
      note_off(t, note);
    return;
  }
  if (m.ends_all()) {
    // The processor's own notes end before the message itself is passed on.
    all_off(t);
    emit(t, e.data[0], e.data[1], e.data[2]);
    return;
  }
  if (note_msg && thru) {
    if (on) {
      if (keys_[note].active) key_off(note, t, true);
      note_on(t, note, vel);
      keys_[note] = KeyState{true, false, false, {note}, 1, NO_SLOT};
    } else {
      key_off(note, t, true);
    }
    return;
  }
  if (!note_msg) {
    dsp::MidiEvent copy = e;
    copy.frame = uint32_t(t - block_start_);
    copy.len = dsp::message_length(e.data[0]);
    out_->push(copy);
    return;
  }
  if (!on) {
    // Released by the key alone, so a change of layout or base note while it is down does not
    // matter.
    key_off(note, t, false);
    return;
  }
  if (table_.scale_lock_only) {
    key_on(note, vel, t, std::nullopt, NO_SLOT);
    return;
  }
  const uint8_t slot = slot_of_note(note, table_.pads, table_.base_note);
  if (slot < 24) {
    key_on(note, vel, t, ChordArg{&table_.chords[slot], table_.styles[slot]}, slot);
  } else if (table_.outside != 0) {
    key_on(note, vel, t, std::nullopt, NO_SLOT);
  }
}

void Lindell::process_midi(uint32_t frames, const dsp::ProcessCtx& ctx, std::span<const dsp::MidiEvent> incoming,
                           uint8_t thru, dsp::MidiOut& out) {
  ctx_ = &ctx;
  out_ = &out;
  playing_ = ctx.playing;
  host_pos_ = ctx.position;
  const uint64_t t0 = block_start_;
  // Note-offs held back from the last block go first.
  const size_t held = held_off_count_;
  // `emit` may hold a note back again into this same array. It adds at most one per pass, so it
  // never overwrites an entry still to be read.
  held_off_count_ = 0;
  for (size_t i = 0; i < held; ++i) emit(t0, 0x80, held_offs_[i], 0);

  const bool thru_on = thru != 0;
  // Switching pass-through settles what is pending: scheduled ends happen now, and starts are
  // dropped. A dropped note also leaves its key's list, or the key's release would take away an
  // owner that was never counted.
  if (thru_on != last_thru_) {
    while (sched_count_ > 0) {
      const Scheduled s = sched_[--sched_count_];
      if (s.on) {
        if (s.key < 192) {
          KeyState& k = keys_[s.key];
          for (uint8_t i = 0; i < k.count; ++i)
            if (k.notes[i] == s.note) {
              k.notes[i] = k.notes[--k.count];
              break;
            }
        }
      } else {
        note_off(t0, s.note);
      }
    }
    for (auto& k : keys_)
      if (k.rhythmic) k = KeyState{};
    tick_pending_ = false;
    last_thru_ = thru_on;
  }
  // `install` only changes the flag, so the chords that latch was holding are released here, at
  // the start of the next call.
  if (last_latch_ && !table_.latch)
    for (uint8_t i = 0; i < 192; ++i)
      if (keys_[i].active && keys_[i].latched) key_off(i, t0, true);
  last_latch_ = table_.latch;
  song_ = dsp::song_beats(ctx, sr_, std::max(ctx.bpm, 1.0));
  const dsp::TransportEdge edge = transport_.next(ctx, song_, frames);
  // A start, a stop or a jump of the song (a loop, a seek) takes the grid anew at the call's start.
  if (tick_pending_ && (ctx.playing != playing_at_tick_ || edge != dsp::TransportEdge::STEADY)) {
    tick_pending_ = false;
    anchor_ = t0;
  }
  // While the song plays, the pending tick's place is read again from this call's position: the
  // host's tempo may have changed since it was worked out.
  if (tick_pending_ && playing_at_tick_ && next_tick_ >= t0) next_tick_ = std::max(tick_time(tick_index_), t0);

  while (auto cue = cues_.pop()) {
    switch (cue->tag) {
      case Cue::SLOT: {
        const uint8_t slot = std::min<uint8_t>(cue->slot, 23);
        // Adding 128 keeps a cued slot apart from the MIDI key of the same chord, so either can be
        // released without ending the other.
        if (cue->on)
          key_on(uint8_t(128 + slot), std::max<int>(cue->velocity, 1), t0,
                 ChordArg{&table_.chords[slot], table_.styles[slot]}, slot);
        else
          key_off(uint8_t(128 + slot), t0, false);
        break;
      }
      case Cue::CHORD:
        if (cue->on) {
          key_on(KEY_CHORD_CUE, std::max<int>(cue->velocity, 1), t0, ChordArg{&cue->chord, table_.cfg.style}, NO_SLOT);
          tap_->set_meter(22, float(cue->chord.root + 1));
        } else {
          key_off(KEY_CHORD_CUE, t0, false);
        }
        break;
      case Cue::STEP:
        // Steps are queued first and START then runs them. A step that comes during a run ends it
        // and begins a new list.
        if (running_) stop_seq(t0);
        if (step_count_ < 32) steps_[step_count_++] = {cue->chord, cue->start, cue->length, cue->velocity};
        break;
      case Cue::START:
        running_ = true;
        seq_start_ = t0;
        seq_tempo_ = ctx.bpm;
        std::fill(std::begin(started_), std::end(started_), false);
        std::fill(std::begin(ended_), std::end(ended_), false);
        break;
      default:
        stop_seq(t0);
        // Releases all that cues started, even if latched; chords held by MIDI keys sound on.
        for (int key = 128; key < 192; ++key)
          if (keys_[key].active) key_off(uint8_t(key), t0, true);
        break;
    }
  }

  // The context's events and the incoming ones, merged by frame (the context's first on ties).
  size_t a = 0, b = 0;
  // Frames beyond the call are pulled back to its last frame.
  const uint32_t last = frames > 0 ? frames - 1 : 0;
  while (a < ctx.midi.size() || b < incoming.size()) {
    const bool from_ctx = b >= incoming.size() || (a < ctx.midi.size() && ctx.midi[a].frame <= incoming[b].frame);
    const dsp::MidiEvent& e = from_ctx ? ctx.midi[a++] : incoming[b++];
    const uint64_t t = t0 + std::min(e.frame, last);
    advance(t);
    handle_event(e, t, thru);
  }
  advance(t0 + frames);
  out.sort_by_frame();
  block_start_ += frames;
  write_meters();
  // Both belong to the caller and are not kept past the call.
  ctx_ = nullptr;
  out_ = nullptr;
}

// Packs 16 notes into a meter, few enough bits for a float to hold exactly: note 60 is bit 12 of
// the fourth meter. The 24 slots are split into two halves of 12 for the same reason.
void Lindell::write_meters() {
  for (size_t k = 0; k < 8; ++k) {
    uint32_t sounding = 0, held = 0;
    for (size_t j = 0; j < 16; ++j) {
      sounding |= uint32_t(counts_[16 * k + j] > 0) << j;
      held |= uint32_t(keys_[16 * k + j].active) << j;
    }
    tap_->set_meter(METER_SOUNDING + k, float(sounding));
    tap_->set_meter(METER_HELD + k, float(held));
  }
  uint32_t slots = 0;
  for (const auto& k : keys_)
    if (k.active && k.slot < 24) slots |= 1u << k.slot;
  tap_->set_meter(METER_SLOTS_LOW, float(slots & 0xFFF));
  tap_->set_meter(METER_SLOTS_HIGH, float(slots >> 12));
  tap_->set_meter(METER_LAST_SLOT, float(last_slot_ + 1));
  tap_->set_meter(11, float(chord_counter_ % 1000000));
  tap_->set_meter(21, float(dropped_));
}

// Builds the table ahead of time for `install_prebuilt`, reading the state text as `set_state`
// does.
std::unique_ptr<dsp::Prebuilt> prebuild(const dsp::ParamMap& params, std::optional<std::string_view> state) {
  return dsp::hand_over(std::make_unique<Built>(build(params, state_of(state))));
}

}  // namespace plenvor::lindell::proc
