#include "dsp/tap.h"

#include <bit>
#include <cmath>

#include "dsp/lanes.h"

namespace plenvor::dsp {

void TapRing::init(size_t n) {
  capacity_ = std::bit_ceil(n < 2 ? size_t{2} : n);
  buffer_ = std::make_unique<std::atomic<uint32_t>[]>(capacity_);
  for (size_t i = 0; i < capacity_; ++i) buffer_[i].store(0, std::memory_order_relaxed);
  written_.store(0, std::memory_order_relaxed);
}

void TapRing::latest(std::span<float> out) const {
  size_t k = out.size() < capacity_ ? out.size() : capacity_;
  size_t zeros = out.size() - k;
  for (size_t i = 0; i < zeros; ++i) out[i] = 0.0f;
  uint64_t w = written();  // noted by a watch, if one records
  for (size_t i = 0; i < k; ++i) {
    uint64_t index = (w - k + i) & (capacity_ - 1);
    out[zeros + i] = std::bit_cast<float>(buffer_[index].load(std::memory_order_relaxed));
  }
}

// A new tap starts with one standing reader: a processor run on its own (in the engine, in a
// test) keeps its tap up to date. The plug-in lets that reader go for its effects, so there the
// meters run only while an editor holds a TapReader.
FxTap::FxTap(size_t count, size_t capacity) : rings_(std::make_unique<TapRing[]>(count)), ring_count_(count) {
  for (size_t i = 0; i < count; ++i) rings_[i].init(capacity);
  add_reader();
}

namespace {
// History rings first, then the larger audio rings.
std::shared_ptr<FxTap> history_and_audio_tap(size_t hist, size_t audio) {
  auto tap = std::make_shared<FxTap>(hist + audio, Traces::HISTORY_CAPACITY);
  for (size_t j = 0; j < audio; ++j) tap->ring(hist + j).init(Traces::AUDIO_CAPACITY);
  return tap;
}
}  // namespace

Traces::Traces(size_t hist, size_t audio)
    : tap_(history_and_audio_tap(hist, audio)), ring_ptr_(tap_->rings().data()), decims_(hist) {}

Traces& Traces::signed_trace(size_t i) {
  decims_[i] = Decim{400, 0, 0.0f, -std::numeric_limits<float>::infinity(), true};
  return *this;
}

namespace {

// The largest (or smallest) of `from` and the values, with the rule of Traces::step: a NaN value
// is passed over. Four vectors of four lanes side by side (each comparison waits only on its own
// vector), then the vectors, the lanes and the remainder in order.
template <bool KeepMax>
float extreme_of(const float* v, size_t n, float from) {
  const auto better = [](auto x, auto best) {
    if constexpr (KeepMax)
      return x > best ? x : best;
    else
      return x < best ? x : best;
  };
  Lanes best[4] = {splat(from), splat(from), splat(from), splat(from)};
  size_t k = 0;
  for (; k + 16 <= n; k += 16)
    for (int j = 0; j < 4; ++j) best[j] = better(load_lanes(v + k + 4 * j), best[j]);
  for (; k + 4 <= n; k += 4) best[0] = better(load_lanes(v + k), best[0]);
  best[0] = better(best[1], best[0]);
  best[2] = better(best[3], best[2]);
  best[0] = better(best[2], best[0]);
  float acc = from;
  for (int l = 0; l < 4; ++l) acc = better(best[0][l], acc);
  for (; k < n; ++k) acc = better(v[k], acc);
  return acc;
}

}  // namespace

void Traces::push_block(size_t i, std::span<const float> values) {
  if (!reading()) return;
  Decim d = decims_[i];
  TapRing& ring = ring_ptr_[i];
  const float* v = values.data();
  size_t n = values.size();
  while (n > 0) {
    // The samples that complete this period, or all that are left (after a new rate has shortened
    // the period below the count already taken, the next sample completes it).
    const size_t room = d.count < d.factor ? d.factor - d.count : 1;
    const size_t take = n < room ? n : room;
    d.acc = d.is_signed() ? v[take - 1]
            : d.keep_max  ? extreme_of<true>(v, take, d.acc)
                          : extreme_of<false>(v, take, d.acc);
    d.count += static_cast<uint32_t>(take);
    v += take;
    n -= take;
    if (d.count >= d.factor) {
      ring.write(d.acc);
      if (!d.is_signed()) d.acc = d.start;
      d.count = 0;
    }
  }
  decims_[i] = d;
}

void Traces::prepare(float sample_rate) {
  double f = std::round(static_cast<double>(sample_rate) / HISTORY_RATE);
  uint32_t factor = f >= 1.0 ? static_cast<uint32_t>(f) : 1u;
  for (auto& d : decims_) d.factor = factor;
  meter_period_ = factor;
  tap_->set_rates(sample_rate, sample_rate / static_cast<float>(factor));
}

}  // namespace plenvor::dsp
