#include "dsp/tap.h"

#include <algorithm>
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
  uint64_t w = written();
  for (size_t i = 0; i < k; ++i) {
    uint64_t index = (w - k + i) & (capacity_ - 1);
    out[zeros + i] = std::bit_cast<float>(buffer_[index].load(std::memory_order_relaxed));
  }
}

FxTap::FxTap(size_t count, size_t capacity) : rings_(std::make_unique<TapRing[]>(count)), ring_count_(count) {
  for (size_t i = 0; i < count; ++i) rings_[i].init(capacity);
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
// The largest (or smallest) of n values, four lanes at a time; a NaN never wins, as in step().
template <bool LARGEST>
float extreme(const float* v, size_t n) {
  const float none =
      LARGEST ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  auto pick = [](auto a, auto b) {
    if constexpr (LARGEST)
      return a > b ? a : b;
    else
      return a < b ? a : b;
  };
  Lanes m = splat(none);
  size_t k = 0;
  for (; k + 4 <= n; k += 4) m = pick(load_lanes(v + k), m);
  float r = none;
  for (int lane = 0; lane < 4; ++lane) r = pick(m[lane], r);
  for (; k < n; ++k) r = pick(v[k], r);
  return r;
}
}  // namespace

// Each stretch up to the end of a period is summarised by a plain loop the compiler can
// vectorise, then reaches the decimator as one summary: the same values step() would publish.
void Traces::push_block(size_t i, std::span<const float> values) {
  const Decim& d = decims_[i];
  for (size_t at = 0; at < values.size();) {
    const size_t n = std::min<size_t>(values.size() - at, d.factor - d.count);
    const float* v = values.data() + at;
    const float summary = d.is_signed() ? v[n - 1] : d.keep_max ? extreme<true>(v, n) : extreme<false>(v, n);
    push_summary(i, static_cast<uint32_t>(n), summary);
    at += n;
  }
}

void Traces::prepare(float sample_rate) {
  double f = std::round(static_cast<double>(sample_rate) / HISTORY_RATE);
  uint32_t factor = f >= 1.0 ? static_cast<uint32_t>(f) : 1u;
  for (auto& d : decims_) d.factor = factor;
  tap_->set_rates(sample_rate, sample_rate / static_cast<float>(factor));
}

}  // namespace plenvor::dsp
