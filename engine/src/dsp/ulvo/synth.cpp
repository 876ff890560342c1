/*
 * Turns MIDI messages and parameter changes into stereo audio. process() renders the stretches
 * between messages, and render() cuts each into control blocks of at most block_ frames; within
 * one, parameters and controllers glide, LFOs and chaos advance, voices sound, and then the
 * effects, the mono filter and the output level follow. A parameter has a raw and a working value,
 * and modulation destinations also a normalised target and position that carry the glide.
 * compile() condenses the modulation matrix into row lists, which go stale when a structural
 * parameter changes until it runs again. Once idle, rendering is skipped until the next note.
 */
#include "dsp/ulvo/synth.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "dsp/beat_grid.h"
#include "dsp/channel_messages.h"
#include "dsp/denormals.h"
#include "dsp/run_largest.h"
#include "dsp/ulvo/patch.h"

namespace plenvor::dsp::ulvo::synth {
namespace {

using voice::Voice;

constexpr size_t OSC_TABLE_ROWS[3] = {OSC1_TABLE, OSC1_TABLE + OSC_STRIDE, OSC1_TABLE + 2 * OSC_STRIDE};
// Table choices from here up are user slots; those below are factory tables.
constexpr size_t USER_FIRST = tables::FACTORY_TABLES;
constexpr size_t FX_COUNT = PARAM_COUNT - FX_FIRST;
constexpr size_t CHAOS_RATE = param_index(ULVO_PARAMS, "chaos_rate");
constexpr size_t FX_DELAY_ON = param_index(ULVO_PARAMS, "fx_delay_on");
constexpr size_t FX_REVERB_ON = param_index(ULVO_PARAMS, "fx_reverb_on");
constexpr size_t FX_SHIMMER_ON = param_index(ULVO_PARAMS, "fx_shimmer_on");
constexpr size_t FX_SHIMMER_FREEZE = param_index(ULVO_PARAMS, "fx_shimmer_freeze");
constexpr size_t FX_RESONATOR_ON = param_index(ULVO_PARAMS, "fx_resonator_on");
constexpr size_t MONO_BELOW = param_index(ULVO_PARAMS, "mono_below");
constexpr size_t SOFT_CLIP = param_index(ULVO_PARAMS, "soft_clip");

bool is_dest(size_t row) { return dest_id(row).has_value(); }

// Whole numbers for the stepped, switch and choice units, halves away from zero.
bool whole(size_t row) { return kind(row) != CONTINUOUS; }

// Clamps in double before narrowing, so a huge or infinite value lands on a limit.
float held_to(size_t row, double v) {
  const ParamSpec& p = ULVO_PARAMS[row];
  v = v > p.min ? (v < p.max ? v : p.max) : p.min;  // NaN gives the minimum
  return static_cast<float>(v);
}

// FNV-1a over the tables' names and data, plus their frame counts.
uint64_t hash_of(const std::array<std::optional<recipes::UserTable>, patch::USER_SLOTS>& slots) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (const auto& t : slots) {
    if (!t) continue;
    for (char c : t->name) h = (h ^ static_cast<uint8_t>(c)) * 0x100000001b3ull;
    for (char c : t->data) h = (h ^ static_cast<uint8_t>(c)) * 0x100000001b3ull;
    h += t->frames;
  }
  return h;
}

// Casting a negative, NaN or oversized float to an unsigned integer is undefined, so those are
// settled before the cast: the first two give 0, the last gives hi. With hi 15, 3.9 gives 3 and 20
// gives 15.
uint32_t trunc_u(float v, uint32_t hi) {
  if (!(v > 0.0f)) return 0;
  return v >= static_cast<float>(hi) ? hi : static_cast<uint32_t>(v);
}

}  // namespace

Ulvo::Ulvo() : traces_(0, 1), fallback_(tables::get(0)) {
  warm();
  (void)voice::meta();
  for (size_t r = 0; r < PARAM_COUNT; ++r) {
    const float d = static_cast<float>(ULVO_PARAMS[r].def);
    params_.raw[r] = params_.working[r] = d;
    params_.target[r] = params_.position[r] = to_norm(r, d);
  }
  // Key 0 is what resolve_tables() computes for table 0, so keys and pointers agree from the
  // start.
  osc_table_.fill(fallback_.get());
  osc_key_.fill(0);
  lfo_p_.fill({});
  reset();
  compile();
  lfo_params();
}

// Fading voices are not counted, so they do not use up the limit that note_on() checks.
size_t Ulvo::sounding() const {
  size_t n = 0;
  for (const Voice& v : voices_) n += v.state() == voice::HELD || v.state() == voice::RELEASED;
  return n;
}

void Ulvo::prepare(float sample_rate, uint32_t max_block) {
  sample_rate_ = sample_rate > 1.0f ? sample_rate : 48000.0f;
  // The control block grows with the sample rate to keep its duration similar: 44100 and 48000
  // give 16 frames, 96000 gives 32, and 64 is the ceiling.
  const double n = std::max(1.0, std::round(sample_rate_ / 48000.0));
  block_ = static_cast<uint64_t>(std::min(64.0, 16.0 * n));
  traces_.prepare(sample_rate_);
  for (Voice& v : voices_) v.prepare(sample_rate_);
  rack_.prepare(sample_rate_, max_block);
  rack_.configure(params_.raw, fx::fx_order(params_.raw), false);
  mono_ = MonoBelow{};
  reset();
}

// A destination row moves its target alone; control_block() then carries position and working
// after it. Other rows take effect at once.
void Ulvo::apply_raw(size_t row, float v) {
  params_.raw[row] = v;
  if (is_dest(row)) {
    params_.target[row] = to_norm(row, v);
    smoothing_ = true;
  } else {
    params_.working[row] = v;
  }
}

// Ends all glides. Working values are copied from raw rather than converted back from the
// position, so they are exact.
void Ulvo::snap() {
  for (uint16_t r : dests()) {
    params_.position[r] = params_.target[r];
    params_.working[r] = params_.raw[r];
  }
  for (size_t i = 0; i < 4; ++i) macros_[i] = params_.raw[MACRO1 + i];
  gain_ = gain_target_ = std::pow(10.0f, params_.raw[LEVEL_DB] / 20.0f);
  smoothing_ = false;
}

void Ulvo::resolve_tables() {
  wants_tables_ = false;
  for (size_t k = 0; k < 3; ++k) {
    const uint32_t i = trunc_u(params_.raw[OSC_TABLE_ROWS[k]], static_cast<uint32_t>(TABLE_CHOICES - 1));
    // A user choice folds the hash of the user set into its key, so a changed set forces a new
    // lookup even when the chosen slot stays the same.
    const uint64_t key = i >= USER_FIRST ? i + 31 * user_hash_ : i;
    if (key == osc_key_[k]) continue;
    const tables::Table* table = nullptr;
    if (i >= USER_FIRST) {
      const TableRef& slot = user_[i - USER_FIRST];
      // An empty user slot plays the fallback table, so it never counts as missing.
      table = slot ? slot.get() : fallback_.get();
    } else if (i == 0) {
      table = fallback_.get();
    } else if (kept_) {
      table = kept_.get()->find(i);
    }
    if (!table) {
      wants_tables_ = true;  // keeps its table until the main thread hands this one over
      continue;
    }
    osc_table_[k] = table;
    osc_key_[k] = key;
  }
}

// The map is taken as complete: a row it does not name returns to its default, and unknown names
// are ignored.
void Ulvo::set_params(const ParamMap& map) {
  std::array<float, PARAM_COUNT> v;
  for (size_t r = 0; r < PARAM_COUNT; ++r) v[r] = static_cast<float>(ULVO_PARAMS[r].def);
  for (const auto& [name, value] : map)
    if (const auto row = index(name)) v[*row] = held_to(*row, value);
  // Table rows are written and resolved ahead of the early return, so a table that was missing is
  // looked for again even when the map brings no change.
  for (size_t r : OSC_TABLE_ROWS) params_.raw[r] = params_.working[r] = v[r];
  resolve_tables();
  // A map that differs in table rows alone also ends here, since those rows are already in raw.
  // The first map is applied in full.
  if (seen_ && std::equal(v.begin(), v.end(), params_.raw.begin())) return;
  for (size_t r = 0; r < PARAM_COUNT; ++r)
    if (v[r] != params_.raw[r] || !seen_) apply_raw(r, v[r]);
  // With no voice sounding there is no note to glide under, so the new values apply immediately.
  if (std::all_of(voices_.begin(), voices_.end(), [](const Voice& x) { return x.state() == voice::FREE; })) snap();
  compile();
  rack_.configure(params_.raw, fx::fx_order(params_.raw), !idle_);
  seen_ = true;
}

// False means the row was declined; a value equal to the present one still returns true.
bool Ulvo::set_param_real(uint32_t row, double value) {
  // A row outside the table is declined like the control-rate rows: the whole map follows, which
  // holds no such row.
  if (row >= PARAM_COUNT || control_rate(row)) return false;
  float v = held_to(row, value);
  if (whole(row)) v = std::round(v);
  if (v == params_.raw[row]) return true;
  params_.raw[row] = v;
  if (is_dest(row)) {
    params_.target[row] = to_norm(row, v);
    smoothing_ = true;
  } else {
    params_.working[row] = v;
    // compile() reads such rows from raw, so its lists are now out of date; process() rebuilds
    // them once before rendering, however many rows changed in between.
    structure_ = true;
  }
  return true;
}

void Ulvo::set_state(std::optional<std::string_view> state) {
  const auto slots = patch::user_tables(state);
  const uint64_t h = hash_of(slots);
  // An unchanged set returns here, which avoids rebuilding tables and leaves the oscillator keys
  // valid.
  if (h == user_hash_) return;
  user_hash_ = h;
  for (size_t i = 0; i < patch::USER_SLOTS; ++i) user_[i] = slots[i] ? tables::get_user(*slots[i]) : nullptr;
  // Oscillators on a user slot find their new table at the next parameter update.
  for (size_t k = 0; k < 3; ++k)
    if (osc_key_[k] >= USER_FIRST) osc_key_[k] = NO_KEY;
}

// Returns false when the object holds no table snapshot. The rescue of playing tables must come
// before take(), while both snapshots can still be reached; resolve_tables() then serves
// oscillators that were waiting for a table.
bool Ulvo::install_prebuilt(Prebuilt& object) {
  KeptTables* incoming = handed<KeptTables>(object);
  if (!incoming) return false;
  // Tables the oscillators play that the new snapshot lacks move into its held places, out of
  // the snapshot that goes back.
  KeptTables* outgoing = kept_.get();
  for (size_t k = 0; k < 3 && outgoing; ++k) {
    const tables::Table* t = osc_table_[k];
    if (incoming->owner_of(t)) continue;
    TableRef* from = outgoing->owner_of(t);
    // A table the outgoing snapshot does not own is not lost with it.
    if (!from) continue;
    for (TableRef& h : incoming->held)
      if (!h) {
        // h is empty, so the swap moves ownership without destroying a table here.
        h.swap(*from);
        break;
      }
  }
  kept_.take(object);
  resolve_tables();
  return true;
}

// Reads the matrix as slots of four rows: source, destination, amount and via. Slots without
// effect are dropped here, so the block loops walk only active rows.
void Ulvo::compile() {
  std::array<uint8_t, SOURCE_COUNT> used{};
  voice_rows_.count = global_rows_.count = 0;
  const auto& raw = params_.raw;
  for (size_t s = 0; s < MOD_SLOTS; ++s) {
    const size_t r = MOD1_SRC + 4 * s;
    const float d = std::round(raw[r + 1]);
    // Destinations count from 1, and 0 means none. The negated test also rejects NaN before the
    // cast to an index below.
    if (!(d >= 1.0f && d <= static_cast<float>(DEST_COUNT))) continue;
    const float amount = raw[r + 2];
    const uint32_t src = trunc_u(raw[r], 255);
    if (amount == 0.0f || src < 1 || src >= SOURCE_COUNT) continue;
    const uint32_t via = trunc_u(raw[r + 3], SOURCE_COUNT - 1);
    // A via of 0 marks used[0], which nothing below reads.
    used[src] = used[via] = 1;
    const uint16_t dest = dests()[static_cast<size_t>(d) - 1];
    // global_sources() treats a row in the global list as either the level or an effect and
    // subtracts FX_FIRST for the latter, so any destination sent there must be one of the two.
    voice::Rows& list = dest >= 1 && dest < FX_FIRST ? voice_rows_ : global_rows_;
    list.rows[list.count++] = {amount, dest, static_cast<uint8_t>(src), static_cast<uint8_t>(via)};
  }
  // The first envelope is marked used even when unrouted; note_on() ranks voices by its level.
  env_used_ = {1, used[2], used[3], used[4]};
  lfo_used_ = {used[5], used[6], used[7], used[8]};
  warp_mod_ = {};
  for (size_t k = 0; k < 3; ++k) {
    const size_t base = OSC1_ON + k * OSC_STRIDE;
    const uint32_t warp = trunc_u(raw[OSC1_WARP - OSC1_ON + base], 255);
    // Only warp kinds 6 and 7 on a switched-on oscillator mark their source.
    if (raw[base] > 0.5f && (warp == 6 || warp == 7))
      warp_mod_[trunc_u(raw[OSC1_WARP_SRC - OSC1_ON + base], 3)] = 1;
  }
  structure_ = false;
}

// Runs in each control block because the tempo and the gliding free rate can change. The free rate
// comes from working and so glides; the other settings come from raw and jump.
void Ulvo::lfo_params() {
  for (size_t i = 0; i < 4; ++i) {
    const size_t r = LFO1_SHAPE + i * LFO_STRIDE;
    const auto& raw = params_.raw;
    voice::LfoSettings& s = lfo_p_[i];
    s.shape = trunc_u(raw[r], 255);
    s.steps = trunc_u(raw[r + 8], 255);
    const uint32_t sync = trunc_u(raw[r + 2], 15);
    // Synced rate is beats per second over beats per cycle: at 120 bpm a cycle of 4 beats gives 2
    // / 4 = 0.5 cycles per second.
    s.rate = sync != 0 ? static_cast<float>(tempo_ / 60.0) / voice::BEATS[sync] : params_.working[r + 1];
    s.phase = raw[r + 5];
    s.fade = raw[r + 6];
    s.smooth = raw[r + 7];
  }
}

// Settings are refreshed first because a note can arrive between control blocks, and the restart
// should use present values.
void Ulvo::retrigger_lfos() {
  lfo_params();
  for (size_t i = 0; i < 4; ++i)
    if (params_.raw[LFO1_SHAPE + i * LFO_STRIDE + 3] > 0.5f) lfo_[i].restart(lfo_p_[i], random_);
}

// Shared arrays are lent by pointer and the smoothed controllers copied by value, so a context is
// for immediate use: kept past the next control block, its copies would be stale.
voice::Context Ulvo::context() const {
  voice::Context c;
  c.params = &params_;
  c.voice_rows = &voice_rows_;
  c.lfo = &lfo_p_;
  c.global_lfo = &lfo_out_;
  c.bend = &bend_;
  c.pressure = &pressure_;
  c.slide = &slide_;
  c.macros = &macros_;
  c.env_used = &env_used_;
  c.lfo_used = &lfo_used_;
  c.tables = &osc_table_;
  c.sub_table = fallback_.get();
  c.warp_mod = &warp_mod_;
  c.aftertouch = aftertouch_s_;
  c.mod_wheel = wheel_s_;
  c.pitch_bend = bend_s_;
  c.chaos = chaos_out_;
  c.follower = follower_;
  c.sample_rate = sample_rate_;
  return c;
}

// Parameters survive; notes, controllers, modulation state and effects do not. snap() ends it so
// that no glide is left over.
void Ulvo::reset() {
  for (Voice& v : voices_) v.kill();
  pedal_ = false;
  sustained_.fill(0);
  bend_in_ = wheel_in_ = aftertouch_in_ = 0.0f;
  bend_.fill(0.0f);
  pressure_.fill(0.0f);
  slide_.fill(0.0f);
  bend_s_ = wheel_s_ = aftertouch_s_ = chaos_out_ = follower_ = 0.0f;
  stack_count_ = 0;
  held_ = 0;
  // x and y must not both start at 0: the chaos steps in control_block() would then leave them
  // there for good.
  chaos_x_ = 0.1f;
  chaos_y_ = 0.0f;
  chaos_z_ = 20.0f;
  sources_.fill(0.0f);
  lfo_.fill({});
  lfo_out_.fill(0.0f);
  serial_ = 0;
  last_note_ = 60.0f;
  // A fixed seed lets the same notes after a reset draw the same random numbers.
  random_ = 0x2f6e2b1du;
  silence_ = 0;
  idle_ = true;
  mono_.reset();
  rack_.reset();
  snap();
}

// Compacts in place and keeps the order, so the last entry remains the newest key.
void Ulvo::stack_remove(uint8_t note) {
  size_t out = 0;
  for (size_t i = 0; i < stack_count_; ++i)
    if (stack_[i].note != note) stack_[out++] = stack_[i];
  stack_count_ = out;
}

void Ulvo::note_on(uint8_t n, uint8_t channel, float velocity) {
  // A new note on a channel of its own must not inherit the previous note's pressure. Channel 0
  // uses the shared aftertouch instead.
  if (channel != 0) pressure_[channel] = 0.0f;
  idle_ = false;
  silence_ = 0;
  ++serial_;
  random_ = voice::xs(random_);
  const uint32_t seed = random_;
  // Built before retrigger_lfos(), yet it sees the settings refreshed there, because it points at
  // the live array.
  const voice::Context c = context();
  const float glide = params_.working[GLIDE_MS];
  const bool glide_legato = params_.raw[GLIDE_LEGATO] > 0.5f;
  const uint32_t mode = trunc_u(std::round(params_.raw[MODE]), 2);
  if (mode == 0) {
    // Glide times up to 0.5 ms count as off. With legato glide the note slides only if another key
    // is already down; held_ does not include this one yet.
    const float origin = glide <= 0.5f || (glide_legato && held_ == 0) ? static_cast<float>(n) : last_note_;
    retrigger_lfos();
    const size_t limit = std::clamp<size_t>(trunc_u(params_.raw[VOICES], MAX_POLY), 1, MAX_POLY);
    if (sounding() >= limit) {
      Voice* victim = nullptr;
      // At the limit the oldest released voice gives way first, and a held one only if none is
      // released.
      for (uint8_t wanted : {voice::RELEASED, voice::HELD}) {
        for (Voice& v : voices_)
          if (v.state() == wanted && (!victim || v.serial() < victim->serial())) victim = &v;
        if (victim) break;
      }
      if (victim) victim->steal();
    }
    Voice* chosen = nullptr;
    for (Voice& v : voices_)
      if (v.state() == voice::FREE) {
        chosen = &v;
        break;
      }
    // Loudness is the first envelope's level times the fade gain, so cutting the chosen voice
    // short is as little noticeable as possible.
    auto quietest = [&](bool fading_only) {
      Voice* best = nullptr;
      float least = 0.0f;
      for (Voice& v : voices_) {
        if (fading_only && v.state() != voice::FADING) continue;
        const float level = v.env(0).level * v.fade_gain();
        if (!best || level < least) {
          best = &v;
          least = level;
        }
      }
      return best;
    };
    // Without a free voice, fading ones are preferred; the second search considers all, so a note
    // still gets a voice when none is fading.
    if (!chosen) chosen = quietest(true);
    if (!chosen) chosen = quietest(false);
    chosen->start(c, n, channel, serial_, seed, velocity, origin);
    // The key is down again, so an earlier release under the pedal must not end this note when the
    // pedal lifts.
    sustained_[n] = 0;
  } else {
    // A key struck again moves to the top of the stack instead of appearing twice.
    stack_remove(n);
    // A full stack forgets its oldest key to make room.
    if (stack_count_ == STACK) {
      std::move(stack_.begin() + 1, stack_.end(), stack_.begin());
      --stack_count_;
    }
    stack_[stack_count_++] = {n, velocity};
    Voice& v = voices_[0];
    if (v.state() == voice::FREE) {
      const float origin = !glide_legato && glide > 0.5f ? last_note_ : static_cast<float>(n);
      retrigger_lfos();
      // In the modes other than 0 voice 0 alone plays: it starts when free, and otherwise slides
      // to the new note. Mode 2 skips the retrigger while the voice is held; mode 1, or a released
      // voice, retriggers.
      v.start(c, n, channel, serial_, seed, velocity, origin);
    } else if (v.state() == voice::HELD && mode == 2) {
      v.slide(c, n, false, serial_, velocity);
    } else {
      retrigger_lfos();
      v.slide(c, n, true, serial_, velocity);
    }
  }
  last_note_ = n;
  ++held_;
}

void Ulvo::note_off(uint8_t n) {
  // The guard keeps a stray note-off from wrapping the count, which legato glide relies on.
  if (held_ > 0) --held_;
  const uint32_t mode = trunc_u(std::round(params_.raw[MODE]), 2);
  if (mode == 0) {
    if (pedal_) {
      // With the pedal down the key is only marked; apply() releases its voice when the pedal
      // comes up.
      sustained_[n] = 1;
      return;
    }
    for (Voice& v : voices_)
      if (v.state() == voice::HELD && v.note() == n) v.release();
    return;
  }
  stack_remove(n);
  Voice& v = voices_[0];
  // Letting go of a key that is not the one sounding only takes it off the stack.
  if (v.state() != voice::HELD || v.note() != n) return;
  if (stack_count_ == 0) {
    if (pedal_)
      sustained_[n] = 1;
    else
      v.release();
    return;
  }
  ++serial_;
  // Falls back to the newest key still down, with its own velocity: holding C, E and G and
  // releasing G returns to E.
  const Stacked& top = stack_[stack_count_ - 1];
  v.slide(context(), top.note, mode == 1, serial_, top.velocity);
  last_note_ = top.note;
}

// Voices are released, not cut. Pedal marks and key lists are cleared, so a later pedal-up or
// note-off finds nothing left over.
void Ulvo::all_notes_off() {
  for (Voice& v : voices_)
    if (v.state() == voice::HELD) v.release();
  pedal_ = false;
  sustained_.fill(0);
  stack_count_ = 0;
  held_ = 0;
}

void Ulvo::apply(const ChannelMessage& m) {
  switch (m.kind) {
    case Message::NOTE_ON: note_on(m.number, m.channel, m.amount()); break;
    case Message::NOTE_OFF: note_off(m.number); break;
    case Message::POLY_PRESSURE: aftertouch_in_ = m.amount(); break;
    case Message::MOD_WHEEL: wheel_in_ = m.amount(); break;
    case Message::SUSTAIN: {
      // Values of 64 and up mean down. Only the change from down to up releases notes, and only
      // those whose keys were let go meanwhile.
      const bool down = m.value > 63;
      if (!down && pedal_) {
        for (Voice& v : voices_)
          if (v.state() == voice::HELD && sustained_[v.note()]) v.release();
        sustained_.fill(0);
      }
      pedal_ = down;
      break;
    }
    case Message::BRIGHTNESS: slide_[m.channel] = m.amount(); break;
    case Message::ALL_SOUND_OFF:
    case Message::ALL_NOTES_OFF: all_notes_off(); break;
    // Channel 0 sets the shared controller that control_block() smooths; other channels each write
    // a slot of their own. Pitch bend is divided the same way.
    case Message::CHANNEL_PRESSURE:
      (m.channel == 0 ? aftertouch_in_ : pressure_[m.channel]) = m.amount();
      break;
    case Message::PITCH_BEND: (m.channel == 0 ? bend_in_ : bend_[m.channel]) = m.bend_amount(); break;
    default: break;
  }
}

void Ulvo::global_lfos(float block_ms, const ProcessCtx& ctx, uint64_t position) {
  const auto& meta = voice::meta();
  for (size_t i = 0; i < 4; ++i) {
    const size_t r = LFO1_SHAPE + i * LFO_STRIDE;
    if (!lfo_used_[i] || params_.raw[r + 4] > 0.5f) continue;
    voice::LfoSettings s = lfo_p_[i];
    float sum = 0.0f;
    // The rate's own modulation is summed from sources_ as the previous control block left them,
    // since global_sources() runs later in the block.
    for (const voice::Row& row : voice_rows_.list())
      if (row.dest == r + 1) sum += voice::row_value(row, sources_);
    const uint32_t sync = trunc_u(params_.raw[r + 2], 15);
    uint32_t used_sync = sync;
    if (sum != 0.0f) {
      if (sync != 0) {
        // Modulation steps through the sync choices: choice 5 with a sum of 0.25 moves by
        // round(2.5) = 3 to choice 8. The lower limit is 1 because 0 means unsynced.
        used_sync = static_cast<uint32_t>(std::clamp<float>(static_cast<float>(sync) + std::round(10.0f * sum), 1, 15));
        s.rate = static_cast<float>(tempo_ / 60.0) / voice::BEATS[used_sync];
      } else {
        s.rate = voice::from_norm(meta[r + 1], params_.position[r + 1] + sum);
      }
    }
    voice::Lfo& lfo = lfo_[i];
    // A synced LFO without retrigger takes its phase from the song position while playing, so it
    // lands on the same phase wherever playback starts.
    if (sync != 0 && params_.raw[r + 3] < 0.5f && ctx.playing) {
      const double beat = song_beats(ctx, sample_rate_, tempo_).at(static_cast<double>(position - ctx.position));
      double cycles = beat / voice::BEATS[used_sync];
      // Beat 5 of a 4-beat cycle is 1.25 cycles, hence 0.25; an offset of 0.9 makes 1.15, and the
      // next line folds that to 0.15.
      double phase = cycles - std::floor(cycles) + s.phase;
      phase -= std::floor(phase);
      const float old = lfo.phase;
      lfo.phase = static_cast<float>(phase);
      // A drop of more than half a cycle is taken as a wrap. The song's phase is put back after
      // wrap().
      if (lfo.phase < old - 0.5f) {
        const float keep = lfo.phase;
        lfo.wrap();
        lfo.phase = keep;
      }
      // advance() is bypassed on this path, so the clock that drives the fade-in has to be moved
      // here.
      lfo.clock += block_ms;
      const float fade = s.fade > 0.5f ? std::min(lfo.clock / s.fade, 1.0f) : 1.0f;
      lfo.output = fade * lfo.shape_at(s, std::span(params_.raw).subspan(r + 9, 16), 16, lfo.phase);
    } else {
      lfo.advance(s, std::span(params_.raw).subspan(r + 9, 16), 16, block_ms);
    }
    lfo_out_[i] = lfo.output;
  }
}

// Effects and output level are shared by all voices, so the most recently played voice that still
// sounds lends its sources to them.
void Ulvo::global_sources() {
  const Voice* lender = nullptr;
  for (const Voice& v : voices_)
    if (v.state() != voice::FREE && (!lender || v.serial() >= lender->serial())) lender = &v;
  if (lender) {
    std::copy(lender->sources().begin(), lender->sources().end(), sources_.begin());
    // Note 69 gives 440 Hz and note 81 gives 880. With no voice left the last pitch stays for the
    // effect tails.
    key_hz_ = 440.0f * std::exp2((lender->pitch() - 69.0f) / 12.0f);
  } else {
    for (size_t i = 0; i < 4; ++i) sources_[voice::SRC_ENV1 + i] = 0.0f;
  }
  sources_[voice::SRC_AFTERTOUCH] = aftertouch_s_;
  sources_[voice::SRC_MODWHEEL] = wheel_s_;
  sources_[voice::SRC_PITCHBEND] = bend_s_;
  for (size_t i = 0; i < 4; ++i) sources_[voice::SRC_MACRO1 + i] = macros_[i];
  sources_[voice::SRC_CHAOS] = chaos_out_;
  sources_[voice::SRC_FOLLOWER] = follower_;
  // These LFOs replace the lender's values; an LFO that global_lfos() skips keeps what the voice
  // supplied.
  for (size_t i = 0; i < 4; ++i)
    if (lfo_used_[i] && params_.raw[LFO1_SHAPE + i * LFO_STRIDE + 4] <= 0.5f) sources_[voice::SRC_LFO1 + i] = lfo_out_[i];

  const auto& meta = voice::meta();
  // Only the rows the matrix reaches need their offsets cleared and their curves read.
  level_offset_ = 0.0f;
  // Offsets are cleared in a pass of their own because several rows can add to one destination.
  for (const voice::Row& row : global_rows_.list())
    if (row.dest != LEVEL_DB) fx_offsets_[row.dest - FX_FIRST] = 0.0f;
  for (const voice::Row& row : global_rows_.list()) {
    const float v = voice::row_value(row, sources_);
    if (row.dest == LEVEL_DB)
      level_offset_ += v;
    else
      fx_offsets_[row.dest - FX_FIRST] += v;
  }
  // Four at a time: as a block copy the compiler chose a string move, several times slower here.
  const float* working = params_.working.data() + FX_FIRST;
  size_t k = 0;
  for (; k + 4 <= fx_.size(); k += 4) store_lanes(fx_.data() + k, load_lanes(working + k));
  for (; k < fx_.size(); ++k) fx_[k] = working[k];
  // Overwrites the plain values just copied, so it must follow that copy. Offsets are added in the
  // normalised range and then mapped through the parameter's curve.
  for (const voice::Row& row : global_rows_.list()) {
    if (row.dest == LEVEL_DB) continue;
    const size_t k = row.dest - FX_FIRST;
    if (fx_offsets_[k] != 0.0f) fx_[k] = voice::from_norm(meta[row.dest], params_.position[row.dest] + fx_offsets_[k]);
  }
  gain_target_ =
      level_offset_ == 0.0f
          ? std::pow(10.0f, params_.working[LEVEL_DB] / 20.0f)
          : std::pow(10.0f,
                     voice::from_norm(meta[LEVEL_DB], params_.position[LEVEL_DB] + level_offset_) / 20.0f);
}

// Second-order high-pass coefficients with a Q near 0.707. They are kept while hz is the same, and
// the sample rate is not compared, so a new rate needs a fresh object, as prepare() provides.
void MonoBelow::set(float hz, float sample_rate) {
  if (hz == hz_) return;
  hz_ = hz;
  // The upper bound stays below half the sample rate: 23520 Hz at 48000.
  const double f = std::clamp<double>(hz, 10.0, 0.49 * sample_rate);
  const double w = 2.0 * 3.14159265358979323846 * f / sample_rate;
  const double alpha = std::sin(w) / 1.414;
  const double a0 = 1.0 + alpha;
  b0_ = b2_ = static_cast<float>((1.0 + std::cos(w)) / 2.0 / a0);
  b1_ = static_cast<float>(-(1.0 + std::cos(w)) / a0);
  a1_ = static_cast<float>(-2.0 * std::cos(w) / a0);
  a2_ = static_cast<float>((1.0 - alpha) / a0);
}

// Filters the lows out of the side signal alone; with no side left there, both channels carry the
// same bass. The mid passes unchanged.
void MonoBelow::process(float* left, float* right, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const float mid = 0.5f * (left[i] + right[i]);
    float side = 0.5f * (left[i] - right[i]);
    // Each entry of z_ is the state of one section; they run in series on shared coefficients,
    // which steepens the slope.
    for (auto& z : z_) {
      const float y = b0_ * side + z[0];
      z[0] = b1_ * side - a1_ * y + z[1];
      z[1] = b2_ * side - a2_ * y;
      side = y;
    }
    left[i] = mid + side;
    right[i] = mid - side;
  }
}

// The output level glides across the block; the soft clip eases |x| above 0.708 into 1.0.
void Ulvo::output(float* left, float* right, size_t n) {
  const float step = (gain_target_ - gain_) / static_cast<float>(n);
  for (size_t i = 0; i < n; ++i) {
    const float g = gain_ + static_cast<float>(i + 1) * step;
    left[i] *= g;
    right[i] *= g;
  }
  // Stores the exact target so that rounding in the ramp does not build up.
  gain_ = gain_target_;
  // Nothing above the knee leaves nothing for the clip to change.
  if (!(params_.raw[SOFT_CLIP] > 0.5f) || !(largest_magnitude(left, right, n) > 0.708f)) return;
  for (size_t i = 0; i < n; ++i) {
    left[i] = soft_clip(left[i]);
    right[i] = soft_clip(right[i]);
  }
}

void Ulvo::control_block(float* left, float* right, size_t n, const ProcessCtx& ctx, uint64_t position) {
  const float block_ms = 1000.0f * static_cast<float>(n) / sample_rate_;
  const auto& meta = voice::meta();

  if (smoothing_) {
    // Derived from the length of this block, so the 12 ms glide keeps its speed when messages cut
    // blocks short. 16 frames at 48000 give about 0.027.
    const float c = 1.0f - std::exp(-block_ms / 12.0f);
    bool moved = false;
    for (uint16_t r : dests()) {
      const float d = params_.target[r] - params_.position[r];
      if (d == 0.0f) continue;
      // Exponential steps never quite arrive, so a tiny remainder is closed with the exact raw
      // value; once no row moves, the loop is skipped.
      if (std::fabs(d) < 0.00001f) {
        params_.position[r] = params_.target[r];
        params_.working[r] = params_.raw[r];
      } else {
        params_.position[r] += c * d;
        params_.working[r] = voice::from_norm(meta[r], params_.position[r]);
        moved = true;
      }
    }
    smoothing_ = moved;
  }

  const float c8 = 1.0f - std::exp(-block_ms / 8.0f);
  for (size_t i = 0; i < 4; ++i) macros_[i] += (params_.raw[MACRO1 + i] - macros_[i]) * c8;
  bend_s_ += (bend_in_ - bend_s_) * c8;
  wheel_s_ += (wheel_in_ - wheel_s_) * c8;
  aftertouch_s_ += (aftertouch_in_ - aftertouch_s_) * c8;

  float remaining = 0.9f * params_.raw[CHAOS_RATE] * static_cast<float>(n) / sample_rate_;
  while (remaining > 0.0f) {
    // Euler steps of the Lorenz equations, at most 0.01 each because longer ones can diverge. A
    // rate of 0 holds the output still.
    const float h = std::min(remaining, 0.01f);
    const float x = chaos_x_, y = chaos_y_, z = chaos_z_;
    chaos_x_ = x + h * 10.0f * (y - x);
    chaos_y_ = y + h * (x * (28.0f - z) - y);
    chaos_z_ = z + h * (x * y - (8.0f / 3.0f) * z);
    remaining -= h;
  }
  chaos_out_ = std::clamp(chaos_x_ / 18.0f, -1.0f, 1.0f);

  // Follows the smoothing, since it reads the gliding rates, and precedes global_lfos(), which
  // starts from these settings.
  lfo_params();
  global_lfos(block_ms, ctx, position);

  const voice::Context c = context();
  bool rendered = false;
  for (Voice& v : voices_) {
    if (v.state() == voice::FREE) continue;
    v.render(c, left, right, n);
    rendered = true;
  }

  // The follower listens to the voices before the effects. It reaches full scale at a peak of one
  // third, rising over 4 ms and falling over 160.
  const float peak = largest_magnitude(left, right, n);
  const float target = std::min(3.0f * peak, 1.0f);
  const float T = target > follower_ ? 4.0f : 160.0f;
  follower_ += (target - follower_) * (1.0f - std::exp(-block_ms / T));

  // Comes after the voices so that the effects see this block's envelopes and follower; the voices
  // themselves were given the previous follower value.
  global_sources();
  rack_.process(fx_, {left, n}, {right, n}, fx::slice_context(ctx, position - ctx.position, n), key_hz_);
  const float mono_hz = params_.raw[MONO_BELOW];
  if (mono_hz > 1.0f) {
    mono_.set(mono_hz, sample_rate_);
    mono_.process(left, right, n);
  }
  output(left, right, n);

  const float out_peak = largest_magnitude(left, right, n);
  // Any rendered voice, or output above one millionth, restarts the silence count.
  if (rendered || out_peak > 0.000001f) {
    silence_ = 0;
    return;
  }
  silence_ += n;
  const auto& raw = params_.raw;
  const bool tails = raw[FX_DELAY_ON] > 0.5f || raw[FX_REVERB_ON] > 0.5f || raw[FX_SHIMMER_ON] > 0.5f ||
                     raw[FX_RESONATOR_ON] > 0.5f;
  // Effects with long tails get 6 seconds of silence before going idle, 288000 frames at 48000,
  // and otherwise a quarter second. A frozen shimmer prevents idling.
  const double hold = tails ? 6.0 : 0.25;
  if (static_cast<double>(silence_) > sample_rate_ * hold && !(raw[FX_SHIMMER_ON] > 0.5f && raw[FX_SHIMMER_FREEZE] > 0.5f))
    idle_ = true;
}

void Ulvo::render(float* left, float* right, size_t frames, const ProcessCtx& ctx, uint64_t position) {
  size_t at = 0;
  while (at < frames) {
    const size_t n = std::min<size_t>(block_, frames - at);
    // An idle stretch stays at the zeros process() wrote.
    if (!idle_) control_block(left + at, right + at, n, ctx, position + at);
    at += n;
  }
}

void Ulvo::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  const auto started = std::chrono::steady_clock::now();
  FlushDenormals no_denormals;
  const size_t frames = std::min(left.size(), right.size());
  // Cleared first because idle stretches are never written and active voices render into the same
  // buffers.
  std::fill(left.begin(), left.end(), 0.0f);
  std::fill(right.begin(), right.end(), 0.0f);
  // Must precede rendering, as synced LFO rates are worked out from it.
  tempo_ = ctx.bpm;
  if (structure_) {
    compile();
    rack_.set_order(fx::fx_order(params_.raw), !idle_);
  }

  play_block(
      ctx.midi, frames,
      [&](size_t from, size_t to) {
        render(left.data() + from, right.data() + from, to - from, ctx, ctx.position + from);
      },
      [&](const ChannelMessage& m) { apply(m); });

  // The scope trace and the peak meters are for an open editor only.
  if (!idle_ && traces_.reading()) {
    float mid[64];
    float peak_l = 0.0f, peak_r = 0.0f;
    for (size_t at = 0; at < frames; at += 64) {
      const size_t n = std::min<size_t>(64, frames - at);
      for (size_t i = 0; i < n; ++i) {
        mid[i] = 0.5f * (left[at + i] + right[at + i]);
        peak_l = std::max(peak_l, std::fabs(left[at + i]));
        peak_r = std::max(peak_r, std::fabs(right[at + i]));
      }
      traces_.push_audio_block(0, std::span<const float>(mid, n));
    }
    FxTap& tap = *traces_.tap();
    // Keeps the larger of the stored and new peaks, so a loud host block is not hidden by a
    // quieter one after it.
    tap.set_meter(SLOT_PEAK_L, std::max(tap.meter(SLOT_PEAK_L), peak_l));
    tap.set_meter(SLOT_PEAK_R, std::max(tap.meter(SLOT_PEAK_R), peak_r));
  }
  traces_.set_meter(SLOT_ACTIVE, static_cast<float>(sounding()));
  for (size_t i = 0; i < SOURCE_COUNT; ++i) traces_.set_meter(SLOT_SOURCES + i, sources_[i]);
  traces_.set_meter(SLOT_IDLE, idle_ ? 1.0f : 0.0f);

  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Time spent as a share of the audio's duration: 1.07 ms for 512 frames at 48000, which last
  // 10.67 ms, is about 0.1. Zero frames count as one to avoid dividing by zero.
  const double load = elapsed / (static_cast<double>(std::max<size_t>(frames, 1)) / sample_rate_);
  load_ += (static_cast<float>(load) - load_) * 0.05f;
  traces_.set_meter(SLOT_LOAD, load_);
}

}  // namespace plenvor::dsp::ulvo::synth
