/*
 * Turns settings and saved state into what the audio code plays from. Settings, whether a whole
 * map or a single index, are held to their ranges and meet in apply, which derives the gains and
 * the selected slice and refills just those built-in effects whose inputs moved. Saved state
 * enters through set_state, which takes the recording from the cache, decodes it on the spot when
 * offline or leaves it to a loader, then fills the slice table. While no recording is at hand the
 * table keeps times in a negative form, which adopt converts to frames before it installs the
 * source.
 */
#include "dsp/chop/chop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dsp/factory.h"
#include "dsp/notices.h"

namespace plenvor::dsp::chop {
namespace {

constexpr const char* NO_RECORDING =
    "no recording to play: this Chop has none yet (cut one with the chop command and a \"source\" file)";

// The chain dereferences its four effects without a check, so an id that create cannot build ends
// the program here instead of leaving a null box behind.
ProcessorBox built_in(std::string_view id) {
  ProcessorBox p = create(id);
  if (!p) {
    std::fputs("built-in effect\n", stderr);
    std::abort();
  }
  return p;
}

}  // namespace

Chop::Chop()
    : ott_(built_in("ott")),
      comp_(built_in("compressor")),
      delay_(built_in("delay")),
      reverb_(built_in("reverb")),
      tap_(std::make_shared<FxTap>(0, 0)),
      work_l_(CHUNK),
      work_r_(CHUNK) {
  tap_->set_rates(48000.0f, 0.0f);
  // An empty map gives every setting its default, and because force_ starts true this also
  // configures all four effects.
  set_params({});
}

// The source goes with the processor, always on the main thread.
Chop::~Chop() = default;

void Chop::prepare(float sample_rate, uint32_t max_block) {
  sample_rate_ = sample_rate;
  const uint32_t block = std::min<uint32_t>(max_block, CHUNK);
  for (Processor* fx : {ott_.get(), comp_.get(), delay_.get(), reverb_.get()}) fx->prepare(sample_rate, block);
  // apply(v_) compares the settings with themselves, so without force_ nothing would count as
  // moved and the freshly prepared effects would not be given their settings again.
  force_ = true;
  apply(v_);
}

namespace {
// A value held to its row's range; NaN takes the lowest.
double held_to_row(size_t i, double x) {
  const ParamSpec& spec = CHOP_PARAMS[i];
  return x > spec.min ? (x < spec.max ? x : spec.max) : spec.min;
}
}  // namespace

// The map is a full set, not a patch: a setting it leaves out goes back to its default.
// set_param_real is the way to move one value and keep the others.
void Chop::set_params(const ParamMap& params) {
  std::array<double, PARAMS> values{};
  for (size_t i = 0; i < PARAMS; ++i) {
    const auto it = params.find(CHOP_PARAMS[i].name);
    values[i] = held_to_row(i, it == params.end() ? CHOP_PARAMS[i].def : it->second);
  }
  apply(values);
}

bool Chop::set_param_real(uint32_t index, double value) {
  if (index >= PARAMS) return false;
  std::array<double, PARAMS> values = v_;
  values[index] = held_to_row(index, value);
  apply(values);
  return true;
}

// Rounds a stepped setting to 0..hi, half away from zero: with hi = 5, 1.5 gives 2 and 7 gives 5.
// A table indexed by the result needs hi + 1 entries.
int Chop::choice(size_t index, int hi) const {
  const double r = std::round(v_[index]);
  return r >= hi ? hi : r > 0.0 ? static_cast<int>(r) : 0;
}

void Chop::apply(const std::array<double, PARAMS>& values) {
  const std::array<double, PARAMS> before = v_;
  v_ = values;
  // The selection is derived again only when the slice setting itself moves, so turning another
  // knob leaves selected_ as it stands.
  if (v_[CHOP_SLICE] != last_slice_) {
    last_slice_ = v_[CHOP_SLICE];
    selected_ = static_cast<uint32_t>(choice(CHOP_SLICE, static_cast<int>(TABLE - 1)));
  }
  // Decibels to a linear factor, so -6 dB gives about 0.5. output() glides toward this target,
  // which keeps a level change from clicking.
  target_gain_ = static_cast<float>(std::pow(10.0, v_[CHOP_LEVEL] / 20.0));
  // Offsets the loudness the drive stage adds: no drive gives 1, a drive of 1 gives 1 / 3.2, about
  // 0.31.
  makeup_ = static_cast<float>(1.0 / (2.2 * v_[CHOP_DRIVE] + 1.0));
  configure_effects(before);
  force_ = false;
}

void Chop::configure_effects(const std::array<double, PARAMS>& before) {
  // True when one of the listed settings differs from its value before this change, or for every
  // group while force_ is set.
  const auto moved = [&](std::initializer_list<size_t> indices) {
    if (force_) return true;
    for (size_t i : indices)
      if (before[i] != v_[i]) return true;
    return false;
  };
  // The same names every time: after the first fill, refilling allocates nothing.
  if (moved({CHOP_SQUASH})) {
    const double squash = v_[CHOP_SQUASH];
    ott_buf_.fill({{"amount", squash}, {"attack_ms", 6.0}, {"release_ms", 90.0}, {"makeup_db", -2.0 * squash}, {"mix", 1.0}});
    ott_->set_params(ott_buf_.map);
  }
  if (moved({CHOP_COMP})) {
    const double comp = v_[CHOP_COMP];
    // One knob moves three values together: at 0.5 the threshold is -18 dB, the ratio 5 and the
    // makeup 3 dB.
    comp_buf_.fill({{"threshold_db", -24.0 * comp - 6.0},
                    {"ratio", 6.0 * comp + 2.0},
                    {"attack_ms", 3.0},
                    {"release_ms", 80.0},
                    {"knee_db", 6.0},
                    {"makeup_db", 6.0 * comp},
                    {"mix", 1.0}});
    comp_->set_params(comp_buf_.map);
  }
  if (moved({CHOP_DELAY, CHOP_DELAY_SYNC, CHOP_DELAY_FEEDBACK})) {
    delay_buf_.fill({{"sync", v_[CHOP_DELAY_SYNC]},
                     {"feedback", v_[CHOP_DELAY_FEEDBACK]},
                     {"mix", 0.6 * v_[CHOP_DELAY]},
                     {"style", 4.0},
                     {"ping_pong", 1.0},
                     {"low_cut", 250.0},
                     {"high_cut", 7000.0},
                     {"duck", 0.4}});
    delay_->set_params(delay_buf_.map);
  }
  if (moved({CHOP_REVERB, CHOP_REVERB_SIZE})) {
    const double size = v_[CHOP_REVERB_SIZE];
    // The algorithm switches at a size of 0.5, while the size and decay move steadily: 0.4 gives
    // algorithm 1 with a 2.4 s decay, 0.5 gives algorithm 2 with 2.8 s.
    reverb_buf_.fill({{"algo", size < 0.5 ? 1.0 : 2.0},
                      {"size", 0.6 * size + 0.3},
                      {"decay_s", 4.0 * size + 0.8},
                      {"mix", 0.5 * v_[CHOP_REVERB]},
                      {"predelay_ms", 20.0},
                      {"low_cut", 250.0},
                      {"damping", 0.5}});
    reverb_->set_params(reverb_buf_.map);
  }
}

// Stops the voices, forgets held keys and clears the filter and the effects. The recording, its
// table and the settings stay, so the next note can play at once.
void Chop::reset() {
  for (Voice& v : voices_) v.state = FREE;
  held_count_ = 0;
  s1_[0] = s1_[1] = s2_[0] = s2_[1] = 0.0f;
  for (Processor* fx : {ott_.get(), comp_.get(), delay_.get(), reverb_.get()}) fx->reset();
}

void Chop::set_state(std::optional<std::string_view> text) {
  saved_text_ = text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
  const State state = State::parse(text);
  // When the path is unchanged the source, or the load under way, is kept and only the table is
  // refilled, so editing slices does not fetch the recording again. Any other state drops the old
  // source first, so new slices never play from the previous recording.
  if (!(state.source && path_ && *state.source == *path_)) {
    path_ = state.source;
    pending_->want();
    source_.reset();
    tap_->set_meter(SLOT_LOADING, 0.0f);
    if (path_) {
      if (SourceRef cached = cached_source(*path_)) {
        source_ = std::make_unique<Holder>(Holder{std::move(cached)});
      } else if (offline_) {
        if (auto loaded = load_source(*path_)) source_ = std::make_unique<Holder>(Holder{std::move(*loaded)});
        else tell(loaded.error().message);
      } else {
        start_loading(*path_, pending_, pending_->wanted(), tap_);
      }
    }
  }
  const tonnell::Pcm* pcm = nullptr;
  // Looked up again because a recording still awaited from the loader may have reached the cache
  // meanwhile. If neither the cache nor source_ has it, pcm stays null and the table keeps
  // seconds.
  SourceRef cached = state.source ? cached_source(*state.source) : nullptr;
  if (cached) pcm = &cached->pcm;
  else if (source_) pcm = &source_->source->pcm;
  fill_table(state, pcm);
  // tell speaks once per state, so a load failure reported above silences the line about missing
  // slices.
  if (!state.source) tell(NO_RECORDING);
  else if (state.slices.empty()) tell("no slices to play: the recording " + *state.source + " is not cut yet (run chop again)");
}

void Chop::tell(const std::string& line) {
  // (told_state_ == saved_text_ would compare two optionals: both empty before the first line.)
  if (!notices_ || (told_state_ && *told_state_ == saved_text_)) return;
  // Recorded only when a line is really said, so a state met without notices_ can still speak
  // later.
  told_state_.emplace(saved_text_);
  notices_->say(line);
}

namespace {

// A time as a position in source frames, held to the recording (or, before it has arrived, to
// the longest one), so that no stored time becomes a huge or negative index. NaN gives 0.
double frames_of(double seconds, double rate, double frames) {
  const double f = seconds * rate;
  return f > 0.0 ? std::min(f, frames) : 0.0;
}

}  // namespace

void Chop::fill_table(const State& state, const tonnell::Pcm* pcm) {
  // Slices beyond the table's capacity are dropped.
  count_ = std::min(state.slices.size(), TABLE);
  const double longest = static_cast<double>(MAX_SOURCE_FRAMES);
  for (size_t i = 0; i < count_; ++i) {
    const Slice& s = state.slices[i];
    Entry& e = table_[i];
    e.has_pitch = s.pitch.has_value() && std::isfinite(*s.pitch);
    e.pitch = e.has_pitch ? *s.pitch : 0.0f;
    e.gain = std::pow(10.0f, static_cast<float>(in_range(s.gain_db, SLICE_GAIN_DB)) / 20.0f);
    e.tune = static_cast<float>(in_range(s.tune, SLICE_TUNE));
    e.rev = s.rev;
    if (pcm) {
      e.start = frames_of(s.s, pcm->rate, static_cast<double>(pcm->frames));
      e.end = frames_of(s.e, pcm->rate, static_cast<double>(pcm->frames));
    } else {
      // Without a sample rate the time stays in seconds, stored as -1 - seconds: 0 s becomes -1
      // and 2.5 s becomes -3.5. The extra 1 keeps time zero distinct from frame 0.
      e.start = -1.0 - frames_of(s.s, 1.0, longest);
      e.end = -1.0 - frames_of(s.e, 1.0, longest);
    }
  }
  tap_->set_meter(SLOT_COUNT, static_cast<float>(count_));
}

// The sign tells seconds from frames, so entries already converted are left alone and a second
// call changes nothing. At 44100 Hz, -3.5 becomes 2.5 s and then frame 110250, or the recording's
// end if that comes first.
void Chop::to_frames(const tonnell::Pcm& pcm) {
  const auto frames = static_cast<double>(pcm.frames);
  for (size_t i = 0; i < count_; ++i) {
    Entry& e = table_[i];
    if (e.start < 0.0) e.start = frames_of(-1.0 - e.start, pcm.rate, frames);
    if (e.end < 0.0) e.end = frames_of(-1.0 - e.end, pcm.rate, frames);
  }
}

// Takes ownership; an empty holder is dropped and the table left as it was. process and
// set_offline come here only while source_ is empty, so for them the move replaces no recording.
void Chop::adopt(std::unique_ptr<Holder> holder) {
  if (!holder || !holder->source) return;
  to_frames(holder->source->pcm);
  source_ = std::move(holder);
}

// Going offline with a recording still awaited gets it before returning, by decoding on the
// calling thread if need be. If that fails the reason is told and source_ stays empty.
void Chop::set_offline(bool offline) {
  offline_ = offline;
  if (!offline || source_ || !path_) return;
  // A source the loader has already offered saves decoding again.
  std::unique_ptr<Holder> offered(pending_->take());
  if (!offered) {
    auto loaded = load_source(*path_);
    if (!loaded) {
      tell(loaded.error().message);
      return;
    }
    offered = std::make_unique<Holder>(Holder{std::move(*loaded)});
  }
  adopt(std::move(offered));
}

}  // namespace plenvor::dsp::chop
