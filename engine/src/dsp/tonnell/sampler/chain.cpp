// After the voices: each sounding note's pad chain (EQ, compressor, transient shaper,
// saturation), then the kit bus (EQ, parallel compression, glue, room, drive, output level) and
// the meters the drum-kit panel reads.
#include <algorithm>
#include <cmath>

#include "dsp/tonnell/sampler/sampler.h"

namespace plenvor::dsp::tonnell::sampler {

namespace {

// Works in place on buffers of n frames: run_chain treats one pad's sound in scratch_[0] and
// scratch_[1], while kit_bus takes the whole left and right mix, borrows scratch_[2] and
// scratch_[3] for the parallel copy and turns room_send_ into the room's return. Stages with
// memory carry a flag or counter (eq_live, sat_ready, drive_ready_, room_tail_) that says whether
// that memory is current or must be cleared before the next use. Peaks gathered on the way feed
// two ends: meters publishes and clears the pad figures once per block, and settle weighs the
// output and room peaks to decide when the sampler may sleep.
float peak(const float* a, const float* b, size_t n) {
  float m = 0.0f;
  for (size_t i = 0; i < n; ++i) m = std::max({m, std::fabs(a[i]), std::fabs(b[i])});
  return m;
}

// Estimates gain reduction from peaks by first taking the makeup gain back out of the output. With
// in 0.5, out 0.5 and 6 dB of makeup, the output counts as about -12 dB against -6 dB, so 6 dB is
// reported. The 1e-9 floors keep silence out of the logarithm, and a louder output reads as 0.
float reduction_db(float in, float out, float makeup_db) {
  const float out_db = 20.0f * std::log10(std::max(out / std::pow(10.0f, makeup_db / 20.0f), 1e-9f));
  return std::max(0.0f, 20.0f * std::log10(std::max(in, 1e-9f)) - out_db);
}

// Leaves s1 and s2 alone, so a section just made flat still counts as running in passes_through
// until its state has drained.
void pass_through(Biquad& b) {
  b.b0 = 1.0f;
  b.b1 = b.b2 = b.a1 = b.a2 = 0.0f;
}

// passes_through compares with exact zero, so a decaying state has to be forced there or the bands
// would never be skipped.
void flush(Biquad& b) {
  if (std::fabs(b.s1) < 1e-20f && std::fabs(b.s2) < 1e-20f) b.s1 = b.s2 = 0.0f;
}

bool passes_through(const std::array<Biquad, 8>& eq) {
  for (const Biquad& b : eq)
    if (b.b0 != 1.0f || b.b1 != 0.0f || b.b2 != 0.0f || b.a1 != 0.0f || b.a2 != 0.0f || b.s1 != 0.0f || b.s2 != 0.0f)
      return false;
  return true;
}

// Four sections in series over each channel: [0, 4) left, [4, 8) right. Flat sections at rest
// give their input back unchanged, so they are not run.
void run_bands(std::array<Biquad, 8>& eq, float* left, float* right, size_t n) {
  if (passes_through(eq)) return;
  float* ch[2] = {left, right};
  for (size_t c = 0; c < 2; ++c) {
    Biquad* s = &eq[4 * c];
    // The innermost call runs first, so the sample goes through sections 0, 1, 2 and 3 in that
    // order.
    for (size_t i = 0; i < n; ++i) ch[c][i] = s[3].tick(s[2].tick(s[1].tick(s[0].tick(ch[c][i]))));
    for (size_t b = 0; b < 4; ++b) {
      s[b].recover();
      flush(s[b]);
    }
  }
}

float shape(float v, uint8_t type) {
  switch (type) {
    // 0.24491866 is tanh(0.25), so silence in stays silence out despite the offset. This curve and
    // the next are asymmetric and shift the mean of a signal, which is why pad_saturate puts a DC
    // blocker behind types 1 and 2.
    case 1: return std::tanh(v + 0.25f) - 0.24491866f;
    case 2: return v >= 0.0f ? v / (1.0f + v) : v / (1.0f - 0.6f * v);
    case 3: return std::clamp(v, -1.0f, 1.0f);
    default: return std::tanh(v);
  }
}

const ProcessCtx NO_EVENTS{};
constexpr float QUIET = 1e-6f;  // -120 dBFS

}  // namespace

// Glides the ten EQ values towards the pad's, a fixed fraction per call whatever n is, and
// recomputes coefficients only when one moved. The layout is frequency and gain for the low shelf
// (0, 1), frequency, gain and Q for the two peaks (2 to 4, 5 to 7), frequency and gain for the
// high shelf (8, 9).
void Tonnell::pad_eq(PadChain& c, const PadRt& p, size_t n) {
  bool changed = false;
  if (!c.eq_live) {
    c.eq_now = p.eq;
    // Frequencies and Qs start at their targets but the four gains start at 0 dB, so an EQ that
    // comes on fades in from flat instead of jumping.
    for (size_t g : {1, 3, 6, 9}) c.eq_now[g] = 0.0f;
    for (Biquad& b : c.eq) b.reset();
    changed = true;
  }
  for (size_t i = 0; i < 10; ++i) {
    float& x = c.eq_now[i];
    const float t = p.eq[i];
    if (x == t) continue;
    x += (t - x) * 0.35f;
    // Snapping ends the glide, which would otherwise only approach its target. A gain going from 0
    // to 6 dB passes 2.1 and 3.47 and lands on 6 once within 0.006.
    if (std::fabs(t - x) <= 0.001f * std::max(std::fabs(t), 1.0f)) x = t;
    changed = true;
  }
  const auto& e = c.eq_now;
  if (changed) {
    const FilterKind kinds[4] = {FilterKind::LowShelf, FilterKind::Peak, FilterKind::Peak, FilterKind::HighShelf};
    const float hz[4] = {e[0], e[2], e[5], e[8]}, q[4] = {0.7f, e[4], e[7], 0.7f}, db[4] = {e[1], e[3], e[6], e[9]};
    for (size_t b = 0; b < 4; ++b)
      for (size_t ch = 0; ch < 2; ++ch) {
        Biquad& s = c.eq[4 * ch + b];
        if (std::fabs(db[b]) < 0.005f)
          pass_through(s);
        else
          s.set(kinds[b], rate_, hz[b], q[b], db[b]);
      }
  }
  // Gains still away from zero keep this true after the EQ is switched off, so run_chain goes on
  // calling until they have glided out. Once false, the next call starts again from flat with
  // reset filters.
  c.eq_live = (p.eq_on && !raw_mode_) || std::fabs(e[1]) > 0.005f || std::fabs(e[3]) > 0.005f ||
              std::fabs(e[6]) > 0.005f || std::fabs(e[9]) > 0.005f;
  run_bands(c.eq, scratch_[0].data(), scratch_[1].data(), n);
}

// Blends the clean signal with a driven curve at twice the sample rate. Dividing by the root of k
// gives back part of the drive's gain: at d = 1 the curve is fed 8 times the signal and scaled
// down by about 2.83.
void Tonnell::pad_saturate(PadChain& c, const PadRt& p, size_t n) {
  if (!c.sat_ready) {
    for (auto& os : c.sat_os) {
      os.set(2, rate_);
      os.clear();
    }
    c.dc = {};
    c.sat_ready = true;
  }
  const float d = p.drive, k = 1.0f + 7.0f * d, root_k = std::sqrt(k);
  // Feedback of the one-pole DC blocker. The constant is about 2π times 8, which puts the corner
  // near 8 Hz; at 48 kHz r is about 0.99895.
  const float r = 1.0f - 50.265484f / rate_;
  const bool blocker = p.sat_type == 1 || p.sat_type == 2;
  for (size_t ch = 0; ch < 2; ++ch) {
    float* x = scratch_[ch].data();
    color::Oversampler& os = c.sat_os[ch];
    auto& [prev_in, prev_out] = c.dc[ch];
    for (size_t i = 0; i < n; ++i) {
      float out = 0.0f;
      for (uint64_t j = 0; j < 2; ++j) {
        const float u = os.up(x[i], j);
        const float w = (1.0f - d) * u + d * shape(k * u, p.sat_type) / root_k;
        const float y = os.down(w);
        // Both sub-samples must go through down to keep its filter state moving, though only the
        // first result is kept as the output frame.
        if (j == 0) out = y;
      }
      if (blocker) {
        const float o = out - prev_in + r * prev_out;
        prev_in = out;
        prev_out = o;
        out = o;
      }
      x[i] = out;
    }
  }
}

void Tonnell::run_chain(uint8_t note, size_t n) {
  PadChain& c = chains_[note];
  // Nothing set and nothing still ringing: the pad's values need not be read at all.
  if (chain_rests(note)) return;
  const PadRt& p = pads_[note];
  float* l = scratch_[0].data();
  float* r = scratch_[1].data();
  // eq_live keeps the call going in raw mode too, so bands that were active when raw mode came on
  // can glide out.
  if ((p.eq_on && !raw_mode_) || c.eq_live) pad_eq(c, p, n);
  if (raw_mode_) {
    // Clearing the flag whenever saturation is skipped makes its next use start from emptied
    // oversamplers, not from stale sound.
    c.sat_ready = false;
    return;
  }
  if (p.comp_on) {
    const float in = peak(l, r, n);
    c.comp.process({l, n}, {r, n}, NO_EVENTS);
    const float out = peak(l, r, n);
    // Input peaks at or below 1e-5 (-100 dBFS) report no reduction, since the ratio means nothing
    // there. The largest value is held in pad_gr_ until meters clears it.
    const float gr = in > 1e-5f ? reduction_db(in, out, p.comp[4]) : 0.0f;
    pad_gr_[note] = std::max(pad_gr_[note], gr);
  }
  if (p.trans[0] != 0.0f || p.trans[1] != 0.0f) c.shaper.process({l, n}, {r, n}, NO_EVENTS);
  if (p.drive > 0.0005f)
    pad_saturate(c, p, n);
  else
    c.sat_ready = false;
}

// Raw mode sets all targets to 0 dB, so switching to it glides the bus EQ out over several chunks.
void Tonnell::bus_eq_run(float* left, float* right, size_t n) {
  std::array<float, 4> target{};
  if (!raw_mode_)
    for (size_t b = 0; b < 4; ++b) target[b] = values_[P_BUS_LOW + b];
  bool moving = false;
  for (size_t b = 0; b < 4; ++b) moving = moving || std::fabs(target[b]) > 0.005f || std::fabs(bus_gain_[b]) > 0.005f;
  if (moving) {
    bool changed = false;
    for (size_t b = 0; b < 4; ++b) {
      float& g = bus_gain_[b];
      if (g == target[b]) continue;
      g += (target[b] - g) * 0.35f;
      if (std::fabs(target[b] - g) < 0.01f) g = target[b];
      changed = true;
    }
    if (changed) {
      constexpr FilterKind KINDS[4] = {FilterKind::LowShelf, FilterKind::Peak, FilterKind::Peak, FilterKind::HighShelf};
      constexpr float HZ[4] = {90.0f, 450.0f, 3500.0f, 10000.0f}, Q[4] = {0.7f, 0.9f, 0.8f, 0.7f};
      for (size_t b = 0; b < 4; ++b)
        for (size_t ch = 0; ch < 2; ++ch) {
          Biquad& s = bus_eq_[4 * ch + b];
          if (std::fabs(bus_gain_[b]) >= 0.005f)
            s.set(KINDS[b], rate_, HZ[b], Q[b], bus_gain_[b]);
          else
            pass_through(s);
        }
    }
  }
  // Runs even when no gain is moving, because flat sections may still hold state to drain; at rest
  // run_bands returns at once.
  run_bands(bus_eq_, left, right, n);
}

void Tonnell::bus_drive(float* left, float* right, size_t n) {
  const float d = raw_mode_ ? 0.0f : values_[P_BUS_DRIVE];
  if (d <= 0.0005f) {
    drive_ready_ = false;
    return;
  }
  if (!drive_ready_) {
    for (auto& os : drive_os_) {
      os.set(4, rate_);
      os.clear();
    }
    drive_ready_ = true;
  }
  // Dividing by k keeps quiet sound at its level and lowers the ceiling instead: at d = 1, k is 4
  // and the output cannot pass 0.25 before the downsampling filter.
  const float k = 1.0f + 3.0f * d;
  float* ch[2] = {left, right};
  for (size_t c = 0; c < 2; ++c) {
    color::Oversampler& os = drive_os_[c];
    for (size_t i = 0; i < n; ++i) {
      float out = 0.0f;
      for (uint64_t j = 0; j < 4; ++j) {
        const float y = os.down(std::tanh(k * os.up(ch[c][i], j)) / k);
        if (j == 0) out = y;
      }
      ch[c][i] = out;
    }
  }
}

void Tonnell::kit_bus(float* left, float* right, size_t n) {
  bus_eq_run(left, right, n);
  const float par = raw_mode_ ? 0.0f : values_[P_PARALLEL];
  if (par > 0.0005f) {
    float* cl = scratch_[2].data();
    float* cr = scratch_[3].data();
    std::copy_n(left, n, cl);
    std::copy_n(right, n, cr);
    // Only the copy is compressed; it is then added to the untouched signal, at half level when
    // the parameter is 1.
    par_comp_.process({cl, n}, {cr, n}, NO_EVENTS);
    for (size_t i = 0; i < n; ++i) {
      left[i] += cl[i] * par * 0.5f;
      right[i] += cr[i] * par * 0.5f;
    }
  }
  const float glue = values_[P_GLUE];
  float glue_gr = 0.0f;
  if (!raw_mode_ && glue > 0.001f) {
    const float in = peak(left, right, n);
    glue_comp_.process({left, n}, {right, n}, NO_EVENTS);
    const float out = peak(left, right, n);
    if (in > 1e-4f) glue_gr = reduction_db(in, out, 5.0f * glue);
  }
  // Written in every chunk, so the meter falls back to 0 when the glue is off.
  tap_->set_meter(SLOT_GLUE_GR, glue_gr);
  const float room = raw_mode_ ? 0.0f : values_[P_ROOM];
  if (room > 0.0005f || room_tail_ > 0) {
    // While the return is up the counter is refilled to six seconds of frames (288000 at 48 kHz).
    // After that it counts down, so the reverb keeps running and its tail decays instead of
    // freezing until the room is raised again.
    room_tail_ = room > 0.0005f ? static_cast<uint32_t>(rate_ * 6.0f)
                                : static_cast<uint32_t>(room_tail_ > n ? room_tail_ - n : 0);
    float* sl = room_send_[0].data();
    float* sr = room_send_[1].data();
    room_verb_.process({sl, n}, {sr, n}, NO_EVENTS);
    // Measured before the return level is applied, so settle still sees a ringing room whose
    // return is turned down.
    room_peak_ = std::max(room_peak_, peak(sl, sr, n));
    for (size_t i = 0; i < n; ++i) {
      left[i] += sl[i] * room * 0.8f;
      right[i] += sr[i] * room * 0.8f;
    }
  }
  bus_drive(left, right, n);
  const float target = level_target_;
  // A linear ramp across the chunk avoids a jump in level: from 0.5 to 1.0 over 64 frames the gain
  // rises by 0.0078125 a frame. n must not be 0.
  const float step = (target - level_) / static_cast<float>(n);
  float g = level_, peak_l = 0.0f, peak_r = 0.0f;
  for (size_t i = 0; i < n; ++i) {
    g += step;
    left[i] *= g;
    right[i] *= g;
    peak_l = std::max(peak_l, std::fabs(left[i]));
    peak_r = std::max(peak_r, std::fabs(right[i]));
  }
  level_ = target;
  out_peak_ = std::max({out_peak_, peak_l, peak_r});
  if (peak_l > tap_->meter(SLOT_PEAK_L)) tap_->set_meter(SLOT_PEAK_L, peak_l);
  if (peak_r > tap_->meter(SLOT_PEAK_R)) tap_->set_meter(SLOT_PEAK_R, peak_r);
}

void Tonnell::meters() {
  // The pads' levels and reductions are shown only: with no reader they are not written.
  if (tap_->readers() > 0) {
    tap_->ring(0).write_block(pad_level_);
    tap_->ring(1).write_block(pad_gr_);
  }
  // Cleared with or without a reader, so a panel opened later does not get peaks from long past.
  pad_level_.fill(0.0f);
  pad_gr_.fill(0.0f);
  size_t active = 0;
  for (const Voice& v : voices_) active += v.active ? 1 : 0;
  sounding_voices_ = active;
  tap_->set_meter(SLOT_VOICES, static_cast<float>(active));
  kit_meter();
}

void Tonnell::kit_meter() {
  const uint64_t key = slot_->want.load(std::memory_order_acquire);
  const kit::Kit* k = playing();
  // 0 means no kit is wanted, 1 that the wanted kit is the one playing, and 0.5 that it is not
  // playing yet.
  tap_->set_meter(SLOT_KIT, key == 0 ? 0.0f : (k && k->key == key ? 1.0f : 0.5f));
}

// Whether a stage of the kit bus that keeps sound from earlier calls ran in this one: the glue
// and parallel compressors, the room, the drive's oversamplers and the bus EQ away from rest.
bool Tonnell::bus_holds_sound() const {
  // These thresholds must match those in kit_bus, or the sampler could sleep on a compressor that
  // still holds sound.
  return (!raw_mode_ && (values_[P_GLUE] > 0.001f || values_[P_PARALLEL] > 0.0005f)) || room_tail_ > 0 ||
         drive_ready_ || !passes_through(bus_eq_);
}

// After a call that ran: counts the frames with no voice and the bus silent (below -120 dBFS, the
// room's own output too, whatever its return level), and falls asleep once they have lasted a
// second when a bus stage keeps sound (its tail has gone by then), at once when none does. The
// stages that ran then start afresh, as a second more of silence would leave them.
void Tonnell::settle(size_t frames) {
  if (sounding_voices_ > 0 || old_ || pending_ || out_peak_ >= QUIET || room_peak_ >= QUIET) {
    quiet_ = 0;
    return;
  }
  quiet_ += frames;
  if (!bus_holds_sound()) {
    asleep_ = true;
    return;
  }
  if (quiet_ < static_cast<uint64_t>(rate_)) return;
  if (!raw_mode_ && values_[P_GLUE] > 0.001f) glue_comp_.reset();
  if (!raw_mode_ && values_[P_PARALLEL] > 0.0005f) par_comp_.reset();
  if (room_tail_ > 0) room_verb_.reset();
  room_tail_ = 0;
  drive_ready_ = false;
  // Only the delay state is cleared. The coefficients must stay, because bus_eq_run sets them
  // again only when a gain changes.
  for (Biquad& b : bus_eq_) b.s1 = b.s2 = 0.0f;
  asleep_ = true;
}

}  // namespace plenvor::dsp::tonnell::sampler
