#include "dsp/tovrin/rig/cabinet.h"

#include <algorithm>

#include "dsp/crossover.h"

namespace plenvor::tovrin::rig {

void Fir::reserve(size_t taps_count) {
  if (hist.size() < 2 * taps_count) hist.assign(2 * taps_count, 0.0f);
  taps.reserve(taps_count);
  shifted.reserve(shifted_size(taps_count));
}

void Fir::load(std::span<const float> new_taps) {
  if (new_taps.empty()) {
    taps.assign(1, 1.0f);
  } else {
    taps.assign(new_taps.begin(), new_taps.end());
  }
  n = taps.size();
  if (hist.size() < 2 * n) hist.resize(2 * n);
  shifted.resize(n >= GROUP ? shifted_size(n) : 0);
  if (!shifted.empty()) shift_taps(taps, shifted.data());
  clear();
}

void Fir::clear() {
  std::fill(hist.begin(), hist.end(), 0.0f);
  pos = 0;
}

size_t partition_block(size_t n) {
  // Below four blocks the transforms cost about what the taps they take over do.
  constexpr size_t BLOCK = 64;
  return n >= 4 * BLOCK ? BLOCK : 0;
}

namespace {

// Partition p's taps (those from block (p + 1) on) transformed in double precision, scaled for
// the inverse transform and stored as the partitions' spectra are.
void transform_parts(std::span<const float> taps, size_t block, size_t parts, float* bins, float* top) {
  auto t = fft::made_or_bad_alloc(fft::RealTransform<double>::make(2 * block));
  const double scale = 1.0 / static_cast<double>(2 * block);
  const std::span<double> signal = t.signal();
  const std::span<std::complex<double>> spectrum = t.spectrum();
  for (size_t p = 0; p < parts; ++p, bins += 2 * block) {
    std::fill(signal.begin(), signal.end(), 0.0);
    const size_t from = block * (p + 1), count = std::min(block, taps.size() - from);
    std::copy_n(taps.begin() + static_cast<std::ptrdiff_t>(from), count, signal.begin());
    t.forward();
    for (size_t k = 0; k < block; ++k) {
      bins[k] = static_cast<float>(spectrum[k].real() * scale);
      bins[block + k] = static_cast<float>(spectrum[k].imag() * scale);
    }
    top[p] = static_cast<float>(spectrum[block].real() * scale);
  }
}

}  // namespace

Cabinet Cabinet::make(std::span<const float> taps, size_t block) {
  static constexpr float UNITY[1] = {1.0f};
  if (taps.empty()) taps = UNITY;
  Cabinet c;
  c.n = taps.size();
  if (c.n <= block || block % 32 != 0) block = 0;
  const size_t head = block ? block : c.n;
  c.head_.reserve(head);
  c.head_.load(taps.first(head));
  if (!block) return c;
  c.block_ = block;
  c.parts_ = (c.n - 1) / block;  // the blocks after the head, the last one maybe partial
  c.part_bins_.assign(2 * block * c.parts_, 0.0f);
  c.part_top_.assign(c.parts_, 0.0f);
  transform_parts(taps, block, c.parts_, c.part_bins_.data(), c.part_top_.data());
  c.block_bins_.assign(4 * block * c.parts_, 0.0f);
  c.block_top_.assign(2 * c.parts_, 0.0f);
  c.sums_.assign(2 * block, 0.0f);
  c.frame_.assign(2 * block, 0.0f);
  c.tail_.assign(block, 0.0f);
  c.fft_ = fft::made_or_bad_alloc(fft::RealTransform<float>::make(2 * block, fft::AfterInverse::SpendSpectrum));
  c.clear();
  return c;
}

void Cabinet::run(const float* in, float* out, size_t count) {
  if (!block_) {
    fir_run(head_.view(), in, out, count);
    return;
  }
  for (size_t i = 0; i < count;) {
    const size_t m = std::min(count - i, block_ - fill_);
    if (out && tail_due_) sum_tail();
    fir_run(head_.view(), in + i, out ? out + i : nullptr, m);
    std::copy_n(in + i, m, frame_.data() + block_ + fill_);
    if (out)
      for (size_t k = 0; k < m; ++k) out[i + k] += tail_[fill_ + k];
    fill_ += m;
    i += m;
    if (fill_ == block_) finish_block();
  }
}

// The finished block's spectrum (of it and the block before) becomes the newest; its outputs'
// tail is summed when the next block first gives outputs.
void Cabinet::finish_block() {
  fill_ = 0;
  const float* current = frame_.data() + block_;
  const bool silent = std::all_of(current, current + block_, [](float v) { return v == 0.0f; });
  quiet_ = silent ? std::min(quiet_ + 1, parts_ + 2) : 0;
  newest_ = newest_ == 0 ? parts_ - 1 : newest_ - 1;
  float* bins = block_bins_.data() + 2 * block_ * newest_;
  float top = 0.0f;
  if (quiet_ >= 2) {
    std::fill_n(bins, 2 * block_, 0.0f);  // this block and the one before it silent
  } else {
    fft::RealTransform<float>& t = *fft_;
    std::copy_n(frame_.data(), 2 * block_, t.signal().data());
    t.forward();
    const std::complex<float>* spectrum = t.spectrum().data();
    for (size_t k = 0; k < block_; ++k) {
      bins[k] = spectrum[k].real();
      bins[block_ + k] = spectrum[k].imag();
    }
    top = spectrum[block_].real();
  }
  std::copy_n(bins, 2 * block_, bins + 2 * block_ * parts_);
  block_top_[newest_] = block_top_[newest_ + parts_] = top;
  std::copy_n(current, block_, frame_.data());
  tail_due_ = true;
}

void Cabinet::sum_tail() {
  tail_due_ = false;
  if (quiet_ > parts_) {  // every block a partition reaches back to was silent
    std::fill(tail_.begin(), tail_.end(), 0.0f);
    return;
  }
  const float* x = block_bins_.data() + 2 * block_ * newest_;
  float* re = sums_.data();
  float* im = re + block_;
  if (dsp::kernels::fused_available)
    kernels::sum_spectra_fused(x, part_bins_.data(), parts_, block_, re, im);
  else
    kernels::sum_spectra_plain(x, part_bins_.data(), parts_, block_, re, im);
  float top = 0.0f;
  for (size_t p = 0; p < parts_; ++p) top += block_top_[newest_ + p] * part_top_[p];
  fft::RealTransform<float>& t = *fft_;
  std::complex<float>* spectrum = t.spectrum().data();
  for (size_t k = 0; k < block_; ++k) spectrum[k] = {re[k], im[k]};
  spectrum[block_] = {top, 0.0f};
  t.inverse();
  std::copy_n(t.signal().data() + block_, block_, tail_.data());
}

void Cabinet::clear() {
  head_.clear();
  if (!block_) return;
  for (AlignedFloats* v : {&block_bins_, &frame_, &tail_}) std::fill(v->begin(), v->end(), 0.0f);
  std::fill(block_top_.begin(), block_top_.end(), 0.0f);
  newest_ = fill_ = 0;
  quiet_ = parts_ + 2;  // all silent so far
  tail_due_ = false;
}

bool Cabinet::copy_state(const Cabinet& from) {
  if (n != from.n || block_ != from.block_) return false;
  std::copy(from.head_.hist.begin(), from.head_.hist.begin() + static_cast<std::ptrdiff_t>(2 * head_.n),
            head_.hist.begin());
  head_.pos = from.head_.pos;
  if (!block_) return true;
  std::copy(from.block_bins_.begin(), from.block_bins_.end(), block_bins_.begin());
  std::copy(from.block_top_.begin(), from.block_top_.end(), block_top_.begin());
  std::copy(from.frame_.begin(), from.frame_.end(), frame_.begin());
  std::copy(from.tail_.begin(), from.tail_.end(), tail_.begin());
  newest_ = from.newest_;
  fill_ = from.fill_;
  quiet_ = from.quiet_;
  tail_due_ = from.tail_due_;
  return true;
}

namespace kernels {

void sum_spectra_plain(const float* x, const float* h, size_t parts, size_t bins, float* re, float* im) {
  // A tag of this file, so the loop is instantiated apart from the other body's.
  sum_spectra(x, h, parts, bins, re, im, [] {});
}

}  // namespace kernels
}  // namespace plenvor::tovrin::rig
