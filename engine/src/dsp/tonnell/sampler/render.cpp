// Voice rendering: each voice reads its round robins' samples for every mic from the compact
// store, then runs through its filters and envelope into the pad bus of its note.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/avx2_clones.h"
#include "dsp/tonnell/sampler/sampler.h"
#include "dsp/wide.h"

namespace plenvor::dsp::tonnell::sampler {

namespace {

struct Svf {
  float a1, a2, a3, k;
  Svf(float g, float damping) : k(damping) {
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  // Returns (band, low) and advances the state pair.
  void run(float x, float& s1, float& s2, float& band, float& low) const {
    const float e = x - s2;
    band = a1 * s1 + a2 * e;
    low = s2 + a2 * s1 + a3 * e;
    s1 = 2.0f * band - s1 + 1e-20f;
    s2 = 2.0f * low - s2 + 1e-20f;
  }
};

// Positions from `pos` on, one `step` apart, for at most `m` frames and while below `length`, into
// `where`; answers how many, and leaves `pos` at the position after them.
size_t positions(double& pos, double step, double length, size_t m, double* where) {
  size_t count = 0;
  for (; count < m && pos < length; pos += step) where[count++] = pos;
  return count;
}

// How many frames from `pos` on surely stay below `length` (a margin of two steps over the
// rounding of the running sum), at most `m`.
size_t sure_frames(double pos, double step, double length, size_t m) {
  const double frames = (length - pos) / step - 2.0;
  return frames > 0.0 && step > 0.0 ? static_cast<size_t>(std::min(frames, static_cast<double>(m))) : 0;
}

// Frames [0, n) of a buffer of CHUNK frames set to 0, eight at a time (up to whole_wide(n)): for
// the few frames of a short call, stores in line cost less than a call of memset.
[[gnu::optimize("no-tree-loop-distribute-patterns")]] void clear(float* p, size_t n) {
  for (size_t j = 0; j < n; j += 8) store_wide(p + j, Wide{});
}

}  // namespace

void Tonnell::plan_positions(size_t n) {
  constexpr size_t LANES = 8;  // running sums side by side
  // In shorter calls a voice's own chain is short enough to overlap the work after it.
  constexpr size_t SHORTEST = 64;
  planned_ = n >= SHORTEST && n <= PLANNED;
  if (!planned_) return;
  std::array<uint8_t, VOICES> ids;
  size_t count = 0;
  for (size_t i = 0; i < VOICES; ++i)
    if (voices_[i].active) ids[count++] = static_cast<uint8_t>(i);
  double spare[PLANNED];
  for (size_t first = 0; first < count; first += LANES) {
    const size_t lanes = std::min(LANES, count - first);
    double pos[LANES], step[LANES];
    double* where[LANES];
    size_t common = PLANNED;
    for (size_t g = 0; g < LANES; ++g) {
      if (g >= lanes) {
        pos[g] = step[g] = 0.0, where[g] = spare;
        continue;
      }
      const Voice& v = voices_[ids[first + g]];
      const size_t m = n - std::min<size_t>(v.delay, n);
      pos[g] = v.pos, step[g] = v.step, where[g] = planned_where_.data() + PLANNED * ids[first + g];
      common = std::min(common, sure_frames(v.pos, v.step, v.length, m));
    }
    for (size_t k = 0; k < common; ++k)
      for (size_t g = 0; g < LANES; ++g) {
        where[g][k] = pos[g];
        pos[g] += step[g];
      }
    for (size_t g = 0; g < lanes; ++g) {
      const size_t id = ids[first + g];
      const Voice& v = voices_[id];
      const size_t m = n - std::min<size_t>(v.delay, n);
      planned_count_[id] = static_cast<uint32_t>(common + positions(pos[g], v.step, v.length, m - common, where[g] + common));
      planned_end_[id] = pos[g];
    }
  }
}

void Tonnell::render(float* left, float* right, size_t offset, size_t n) {
  plan_positions(n);
  // The sounding notes in the order of their first voice, each with its voices in voice order.
  size_t notes = 0;
  for (size_t i = 0; i < VOICES; ++i) {
    const Voice& v = voices_[i];
    if (!v.active) continue;
    if (!sounding_[v.note]) {
      sounding_[v.note] = true;
      order_[notes++] = v.note;
      first_voice_[v.note] = static_cast<uint8_t>(i);
    } else {
      next_voice_[last_voice_[v.note]] = static_cast<uint8_t>(i);
    }
    last_voice_[v.note] = static_cast<uint8_t>(i);
    next_voice_[i] = NO_VOICE;
  }
  float* out_l = left + offset;
  float* out_r = right + offset;
  for (size_t i = 0; i < notes; ++i) {
    const uint8_t note = order_[i];
    sounding_[note] = false;
    const PadRt& p = pads_[note];
    const bool to_room = sends_to_room(p);
    float loudest = 0.0f;
    if (first_voice_[note] == last_voice_[note] && chain_rests(note) && !to_room) {
      // One voice and nothing after it: its frames go straight into the kit's output, which is
      // what adding them into a cleared pad bus and that into the output would give.
      loudest = render_voice(voices_[first_voice_[note]], p, coefs_[note], n, out_l, out_r);
    } else {
      clear(scratch_[0].data(), n);
      clear(scratch_[1].data(), n);
      for (uint8_t k = first_voice_[note]; k != NO_VOICE; k = next_voice_[k])
        loudest = std::max(loudest, render_voice(voices_[k], p, coefs_[note], n, scratch_[0].data(), scratch_[1].data()));
      run_chain(note, n);
      for (size_t j = 0; j < n; ++j) out_l[j] += scratch_[0][j];
      for (size_t j = 0; j < n; ++j) out_r[j] += scratch_[1][j];
      if (to_room)
        for (size_t c = 0; c < 2; ++c)
          for (size_t j = 0; j < n; ++j) room_send_[c][offset + j] += p.room * scratch_[c][j];
    }
    pad_level_[note] = std::max(pad_level_[note], loudest * std::min(p.gain, 1.5f));
  }
  if (old_) {
    bool any = false;
    for (const Voice& v : voices_) any = any || (v.active && v.retired);
    if (!any) release_old();
  }
}

namespace {

// Adds one mic's sample, read at the voice's positions, into the voice's raw signal: frame f of
// the store is interpolated as Pcm::read does (Catmull-Rom), both channels of a stereo sample from
// one index and fraction, and the block scales looked up directly away from the sample's ends.
void add_mic(const Pcm& pcm, const double* where, size_t m, bool reverse, double seconds, float wl, float wr,
             float* out_l, float* out_r) {
  const double rate = pcm.rate;
  const bool stereo = pcm.chans >= 2;
  const auto frames = static_cast<int64_t>(pcm.frames);
  const int16_t* d0 = pcm.data.data();
  const int16_t* d1 = stereo ? d0 + pcm.frames : d0;
  const float* s0 = pcm.scales.data();
  const float* s1 = stereo ? s0 + pcm.blocks : s0;
  for (size_t j = 0; j < m; ++j) {
    const double f = reverse ? (seconds - where[j]) * rate - 1.0 : where[j] * rate;
    // Away from the ends f is at least 1, where truncation is the floor (no library call).
    if (!(f >= 1.0 && f < static_cast<double>(frames - 2))) {
      const float a = pcm.read(0, f);
      out_l[j] += wl * a;
      out_r[j] += wr * (stereo ? pcm.read(1, f) : a);
      continue;
    }
    const auto i = static_cast<int64_t>(f);
    const auto t = static_cast<float>(f - static_cast<double>(i));
    const auto b0 = static_cast<size_t>(i - 1) / Pcm::BLOCK, b3 = static_cast<size_t>(i + 2) / Pcm::BLOCK;
    auto tap = [&](const int16_t* d, const float* sc, float& p0, float& p1, float& p2, float& p3) {
      if (b0 == b3) {
        const float k = sc[b0];
        p0 = d[i - 1] * k, p1 = d[i] * k, p2 = d[i + 1] * k, p3 = d[i + 2] * k;
      } else {
        p0 = d[i - 1] * sc[static_cast<size_t>(i - 1) / Pcm::BLOCK];
        p1 = d[i] * sc[static_cast<size_t>(i) / Pcm::BLOCK];
        p2 = d[i + 1] * sc[static_cast<size_t>(i + 1) / Pcm::BLOCK];
        p3 = d[i + 2] * sc[b3];
      }
    };
    auto curve = [t](float p0, float p1, float p2, float p3) {
      return p1 + t * (0.5f * (p2 - p0) +
                       t * (p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3 + t * (1.5f * (p1 - p2) + 0.5f * (p3 - p0))));
    };
    float p0, p1, p2, p3;
    tap(d0, s0, p0, p1, p2, p3);
    const float a = curve(p0, p1, p2, p3);
    float b = a;
    if (stereo) {
      tap(d1, s1, p0, p1, p2, p3);
      b = curve(p0, p1, p2, p3);
    }
    out_l[j] += wl * a;
    out_r[j] += wr * b;
  }
}

// The frame a voice reads first when it plays its sample forward at the sample's own rate (one
// stored frame per output frame) from a whole frame, or -1. The voice's position in seconds gathers
// rounding as it advances; within a thousandth of a frame of a whole one it is taken as that frame.
int64_t whole_start(float pcm_rate, double pos, double step, bool reverse) {
  const double rate = pcm_rate;
  if (reverse || std::fabs(step * rate - 1.0) > 1e-9) return -1;
  const double f = pos * rate;
  if (!(f >= 0.0 && f < 9.0e15)) return -1;
  // Rounded to the nearest whole frame without a library call: below 2^52 adding and taking away
  // 2^52 rounds as nearbyint does; from there on every double is whole.
  constexpr double WHOLE = 0x1p52;
  const double nearest = f < WHOLE ? (f + WHOLE) - WHOLE : f;
  return std::fabs(f - nearest) <= 1e-3 ? static_cast<int64_t>(nearest) : -1;
}

// One mic of a voice read at whole frames: its store, the frame it reads first and its gains.
struct FrameRead {
  const MicRead* mic;
  int64_t first;
  float wl, wr;
};

// Where one FrameRead reads within a run of frames that share one block scale.
struct RunTap {
  const int16_t* l;
  const int16_t* r;  // l again for a one-channel store
  float kl, kr, wl, wr;
  bool stereo;
};

using WideShorts = int16_t __attribute__((vector_size(16)));

[[gnu::always_inline]] inline Wide stored_wide(const int16_t* p) {
  WideShorts v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_convertvector(v, Wide);
}

// Frames [j, stop) of every tap added into the raw signal, mic after mic in the taps' order: the
// sums match adding each mic's frames in turn, eight frames side by side, the rest one at a time.
PLENVOR_AVX2_CLONES void add_run(const RunTap* taps, size_t count, size_t j, size_t stop, float* out_l, float* out_r) {
  for (; j + 8 <= stop; j += 8) {
    Wide acc_l = load_wide(out_l + j), acc_r = load_wide(out_r + j);
    for (size_t e = 0; e < count; ++e) {
      const RunTap& t = taps[e];
      const Wide a = stored_wide(t.l + j) * t.kl;
      const Wide b = t.stereo ? stored_wide(t.r + j) * t.kr : a;
      acc_l += t.wl * a;
      acc_r += t.wr * b;
    }
    store_wide(out_l + j, acc_l);
    store_wide(out_r + j, acc_r);
  }
  for (; j < stop; ++j) {
    float acc_l = out_l[j], acc_r = out_r[j];
    for (size_t e = 0; e < count; ++e) {
      const RunTap& t = taps[e];
      const float a = static_cast<float>(t.l[j]) * t.kl;
      acc_l += t.wl * a;
      acc_r += t.wr * (t.stereo ? static_cast<float>(t.r[j]) * t.kr : a);
    }
    out_l[j] = acc_l;
    out_r[j] = acc_r;
  }
}

// Asks the cache for the frames a whole-frame read takes next, [from + m, from + 2m + 32), while
// this call plays [from, from + m): with many voices reading far apart the processor's own
// prefetching loses track of their streams. One request per 64-byte line, none past the end.
void fetch_ahead(const MicRead& s, int64_t from, size_t m) {
  constexpr int64_t LINE = 64 / sizeof(int16_t);
  const auto n = static_cast<int64_t>(m);
  for (int64_t f = from + n; f < from + 2 * n + LINE && f < s.frames; f += LINE) {
    __builtin_prefetch(s.l + f);
    if (s.stereo) __builtin_prefetch(s.r + f);
  }
}

// Adds the mics' frames [first, first + m) into the voice's raw signal in one pass: at whole
// frames the interpolation is the stored value itself, so each frame is read once, in runs over
// which every mic keeps one block scale. Frames past a store's end read 0, as Pcm::read does.
void add_frames(const FrameRead* reads, size_t count, size_t m, float* out_l, float* out_r) {
  std::array<RunTap, 2 * MAX_MIC_GAINS> taps;
  for (size_t e = 0; e < count; ++e) fetch_ahead(*reads[e].mic, reads[e].first, m);
  for (size_t j = 0; j < m;) {
    size_t stop = m, live = 0;
    for (size_t e = 0; e < count; ++e) {
      const FrameRead& f = reads[e];
      const MicRead& s = *f.mic;
      const int64_t i = f.first + static_cast<int64_t>(j);
      if (i >= s.frames) continue;
      const auto u = static_cast<size_t>(i);
      stop = std::min({stop, j + (Pcm::BLOCK - u % Pcm::BLOCK), j + static_cast<size_t>(s.frames - i)});
      const size_t b = u / Pcm::BLOCK;
      taps[live++] = {s.l + u - j, s.r + u - j, s.kl[b], s.kr[b], f.wl, f.wr, s.stereo};
    }
    if (live == 0) return;
    add_run(taps.data(), live, j, stop, out_l, out_r);
    j = stop;
  }
}

}  // namespace

void Tonnell::gather_raw(const Voice& v, const PadRt& p, const double* where, size_t m) {
  float* out_l = raw_[0].data();
  float* out_r = raw_[1].data();
  clear(out_l, m);
  clear(out_r, m);
  const MicRead* mics = reads_[static_cast<size_t>(&v - voices_.data())].data();
  std::array<FrameRead, 2 * MAX_MIC_GAINS> reads;
  size_t count = 0;
  // The mics of a kit share one rate as a rule: where the voice starts reading is worked out once
  // per rate.
  float known_rate = -1.0f;
  int64_t known_first = -1;
  for (size_t e = 0; e < v.reads; ++e) {
    const MicRead& mic = mics[e];
    const auto [gl, gr] = mic_gains_[mic.mic];
    if (gl == 0.0f && gr == 0.0f) continue;
    if (m > 0 && mic.rate != known_rate) {
      known_rate = mic.rate;
      known_first = whole_start(mic.rate, where[0], v.step, p.reverse);
    }
    if (m > 0 && known_first >= 0) {
      reads[count++] = {&mic, known_first, gl * mic.g, gr * mic.g};
      continue;
    }
    // Mics keep their order in the sums: the whole-frame ones gathered so far go first.
    add_frames(reads.data(), count, m, out_l, out_r);
    count = 0;
    add_mic(*mic.pcm, where, m, p.reverse, mic.seconds, gl * mic.g, gr * mic.g, out_l, out_r);
  }
  add_frames(reads.data(), count, m, out_l, out_r);
}

namespace {

// What a voice's frames need in one call: its raw signal, the pad bus it adds to, its positions
// (where[j] is its position at frame j, end_pos the one after the last), and the pad's settings.
struct VoiceCall {
  const float* raw_l;
  const float* raw_r;
  float* bus_l;
  float* bus_r;
  const double* where;
  double end_pos;
  size_t frames;
  float target_l, target_r;  // the pan gains' targets
  float damping;
  bool lp_on, hp_on;
};

// frames of each raw channel times amp times its gain added into its bus (the products in that
// order), eight at a time: both channels in one call.
PLENVOR_AVX2_CLONES void mix_run(const float* raw_l, const float* raw_r, float* bus_l, float* bus_r, size_t frames,
                                 float amp, float gl, float gr) {
  size_t k = 0;
  for (; k + 8 <= frames; k += 8) {
    store_wide(bus_l + k, load_wide(bus_l + k) + load_wide(raw_l + k) * amp * gl);
    store_wide(bus_r + k, load_wide(bus_r + k) + load_wide(raw_r + k) * amp * gr);
  }
  for (; k < frames; ++k) {
    bus_l[k] += raw_l[k] * amp * gl;
    bus_r[k] += raw_r[k] * amp * gr;
  }
}

// How many frames from frame j on the voice holds steady: no filter, no fade, its pan gains at
// their targets and its envelope held at 1 (held for good when the pad has no decay); 0 if none.
size_t steady_frames(const Voice& w, const PadCoefs& c, const VoiceCall& f, size_t j) {
  if (f.lp_on || f.hp_on || w.fade_rate != 0.0f || w.stage != 1 || w.gain_l != f.target_l || w.gain_r != f.target_r)
    return 0;
  const size_t left = f.frames - j;
  if (c.decay_off) return left;
  return w.counter < c.hold ? std::min<size_t>(left, c.hold - w.counter) : 0;
}

// Frames [j, j + r) of a steady voice, as one_frame would play them one by one.
void steady_run(Voice& w, const VoiceCall& f, size_t j, size_t r, float& loudest) {
  w.env = 1.0f;
  const float amp = w.env * w.fade * w.vel_gain;
  loudest = std::max(loudest, amp);
  mix_run(f.raw_l + j, f.raw_r + j, f.bus_l + j, f.bus_r + j, r, amp, w.gain_l, w.gain_r);
  w.counter += static_cast<uint32_t>(r);
  w.pos = j + r < f.frames ? f.where[j + r] : f.end_pos;
}

// Frame j of a voice through its filters, envelope, fade and pan gains into the bus; false once
// the voice has ended.
bool one_frame(Voice& w, const PadCoefs& c, const VoiceCall& f, size_t j, float& loudest) {
  float l = f.raw_l[j], r = f.raw_r[j];
  auto& s = w.filter_state;
  if (f.lp_on || f.hp_on) {
    w.lp_g += (c.lp_t - w.lp_g) * 0.002f;
    w.hp_g += (c.hp_t - w.hp_g) * 0.002f;
    float band, low;
    if (f.hp_on) {
      const Svf flt(w.hp_g, f.damping);
      flt.run(l, s[2], s[3], band, low);
      l = l - flt.k * band - low;
      flt.run(r, s[6], s[7], band, low);
      r = r - flt.k * band - low;
    }
    if (f.lp_on) {
      const Svf flt(w.lp_g, f.damping);
      flt.run(l, s[0], s[1], band, l);
      flt.run(r, s[4], s[5], band, r);
    }
  }
  bool entered_decay = false;
  switch (w.stage) {
    case 0:
      if (c.attack == 0 || w.counter >= c.attack) {
        w.env = 1.0f;
        w.counter = 0;
        w.stage = 1;
      } else {
        w.env = static_cast<float>(w.counter) / static_cast<float>(c.attack);
        ++w.counter;
      }
      break;
    case 1:
      w.env = 1.0f;
      if (w.counter < c.hold || c.decay_off) {
        ++w.counter;
      } else {
        w.stage = 2;
        w.counter = 0;
        entered_decay = true;
      }
      break;
    case 2: w.env *= c.decay; break;
    default: w.env *= c.release; break;
  }
  if (w.fade_rate > 0.0f) {
    w.fade -= w.fade_rate;
    if (w.fade <= 0.0f) return false;
  }
  w.gain_l += (f.target_l - w.gain_l) * c.smooth;
  w.gain_r += (f.target_r - w.gain_r) * c.smooth;
  const float amp = w.env * w.fade * w.vel_gain;
  loudest = std::max(loudest, amp);
  f.bus_l[j] += l * amp * w.gain_l;
  f.bus_r[j] += r * amp * w.gain_r;
  w.pos += w.step;
  return !((w.stage >= 2 || entered_decay) && w.env < 0.0001f);
}

// What playing a voice's frames changes, written back field by field: a copy of the whole voice
// would read the fields just stored one by one back as wide words, each read waiting for its store.
void keep_played(Voice& v, const Voice& w) {
  v.filter_state = w.filter_state;
  v.pos = w.pos;
  v.env = w.env;
  v.counter = w.counter;
  v.fade = w.fade;
  v.gain_l = w.gain_l, v.gain_r = w.gain_r;
  v.lp_g = w.lp_g, v.hp_g = w.hp_g;
  v.stage = w.stage;
  v.active = w.active;
}

}  // namespace

float Tonnell::render_voice(Voice& v, const PadRt& p, const PadCoefs& c, size_t n, float* bus_l, float* bus_r) {
  // The voice's mics were resolved in the kit it started in, which stays held while it sounds.
  if (!(v.retired ? old_ : current_)) {
    v.active = false;
    return 0.0f;
  }
  const size_t i = std::min<size_t>(v.delay, n);
  v.delay -= static_cast<uint32_t>(i);
  const size_t m = n - i;
  const size_t id = static_cast<size_t>(&v - voices_.data());
  const double* where = planned_ ? planned_where_.data() + PLANNED * id : where_.data();
  size_t avail = planned_ ? planned_count_[id] : 0;
  double pos = planned_ ? planned_end_[id] : v.pos;
  if (!planned_) avail = positions(pos, v.step, v.length, m, where_.data());
  gather_raw(v, p, where, avail);

  const float gain = p.mute || (any_solo_ && !p.solo) ? 0.0f : p.gain;
  const VoiceCall f{raw_[0].data(), raw_[1].data(), bus_l + i, bus_r + i, where, pos,
                    avail, p.pan_l * gain, p.pan_r * gain, p.damping, c.lp_set || v.lp_g < c.lp_rest,
                    c.hp_set || v.hp_g > c.hp_rest};
  float loudest = 0.0f;
  // The voice runs in a copy of its own, which the compiler keeps in registers (the bus writes
  // could otherwise alias it), written back once (keep_played).
  Voice w = v;
  for (size_t j = 0; j < avail;) {
    if (const size_t r = steady_frames(w, c, f, j)) {
      steady_run(w, f, j, r, loudest);
      j += r;
    } else if (one_frame(w, c, f, j, loudest)) {
      ++j;
    } else {
      w.active = false;
      break;
    }
  }
  if (avail < m) w.active = false;  // the samples ended
  keep_played(v, w);
  return loudest;
}

}  // namespace plenvor::dsp::tonnell::sampler
