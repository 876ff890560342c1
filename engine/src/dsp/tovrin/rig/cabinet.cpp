#include "dsp/tovrin/rig/cabinet.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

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

void split_twiddles(float* table) {
  for (size_t r = 0; r < 8; ++r)
    for (size_t l = 0; l < 8; ++l) {
      const double angle = -2.0 * std::numbers::pi * static_cast<double>(r * l) / static_cast<double>(SPLIT_POINTS);
      table[8 * r + l] = static_cast<float>(std::cos(angle));
      table[SPLIT_POINTS + 8 * r + l] = static_cast<float>(std::sin(angle));
    }
}

namespace {

// w^n = e^(i pi n / (2 block)) for n below `block`.
std::complex<double> twist(size_t n, size_t block) {
  return std::polar(1.0, std::numbers::pi * static_cast<double>(n) / static_cast<double>(2 * block));
}

// Partition p's taps (those from block (p + 1) on), twisted and transformed in double precision,
// scaled for the inverse transform and stored as the partitions' spectra are.
void transform_parts(std::span<const float> taps, size_t block, size_t parts, float* bins) {
  auto t = fft::made_or_bad_alloc(fft::ComplexTransform<double>::make(block, fft::Direction::Forward));
  const double scale = 1.0 / static_cast<double>(block);
  const std::span<std::complex<double>> data = t.data();
  for (size_t p = 0; p < parts; ++p, bins += 2 * block) {
    const size_t from = block * (p + 1), count = std::min(block, taps.size() - from);
    for (size_t k = 0; k < block; ++k)
      data[k] = k < count ? static_cast<double>(taps[from + k]) * twist(k, block) : 0.0;
    t.run();
    for (size_t k = 0; k < block; ++k) {
      bins[k] = static_cast<float>(data[k].real() * scale);
      bins[block + k] = static_cast<float>(data[k].imag() * scale);
    }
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
  transform_parts(taps, block, c.parts_, c.part_bins_.data());
  c.block_bins_.assign(4 * block * c.parts_, 0.0f);
  c.twist_.assign(2 * block, 0.0f);
  for (size_t k = 0; k < block; ++k) {
    c.twist_[k] = static_cast<float>(twist(k, block).real());
    c.twist_[block + k] = static_cast<float>(twist(k, block).imag());
  }
  if (block == SPLIT_POINTS) {
    c.twiddles_.assign(2 * SPLIT_POINTS, 0.0f);
    split_twiddles(c.twiddles_.data());
  } else {
    c.fft_ = fft::made_or_bad_alloc(fft::ComplexTransform<float>::make(block, fft::Direction::Forward));
  }
  c.sums_.assign(2 * block, 0.0f);
  c.frame_.assign(2 * block, 0.0f);
  c.tail_.assign(block, 0.0f);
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

void Cabinet::transform(float* re, float* im) {
  if (!fft_) {
    if (dsp::kernels::fused_available)
      kernels::split_transform64_fused(re, im, twiddles_.data());
    else
      kernels::split_transform64_plain(re, im, twiddles_.data());
    return;
  }
  std::complex<float>* data = fft_->data().data();
  for (size_t k = 0; k < block_; ++k) data[k] = {re[k], im[k]};
  fft_->run();
  for (size_t k = 0; k < block_; ++k) {
    re[k] = data[k].real();
    im[k] = data[k].imag();
  }
}

// The finished block's spectrum (of it and the block before, folded and twisted) becomes the
// newest; its outputs' tail is summed when the next block first gives outputs.
void Cabinet::finish_block() {
  fill_ = 0;
  const float* before = frame_.data();
  const float* current = before + block_;
  const bool silent = std::all_of(current, current + block_, [](float v) { return v == 0.0f; });
  quiet_ = silent ? std::min(quiet_ + 1, parts_ + 2) : 0;
  newest_ = newest_ == 0 ? parts_ - 1 : newest_ - 1;
  float* re = block_bins_.data() + 2 * block_ * newest_;
  float* im = re + block_;
  if (quiet_ >= 2) {
    std::fill_n(re, 2 * block_, 0.0f);  // this block and the one before it silent
  } else {
    const float* wr = twist_.data();
    const float* wi = wr + block_;
    for (size_t k = 0; k < block_; ++k) {
      re[k] = before[k] * wr[k] - current[k] * wi[k];
      im[k] = before[k] * wi[k] + current[k] * wr[k];
    }
    transform(re, im);
  }
  std::copy_n(re, 2 * block_, re + 2 * block_ * parts_);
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
  transform(im, re);  // the inverse
  // The second half of the frame's result: the imaginary part of the sums times w^-n.
  const float* wr = twist_.data();
  const float* wi = wr + block_;
  for (size_t k = 0; k < block_; ++k) tail_[k] = im[k] * wr[k] - re[k] * wi[k];
}

void Cabinet::clear() {
  head_.clear();
  if (!block_) return;
  for (AlignedFloats* v : {&block_bins_, &frame_, &tail_}) std::fill(v->begin(), v->end(), 0.0f);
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

void split_transform64_plain(float* re, float* im, const float* twiddles) {
  split_transform64(re, im, twiddles, [] {});
}

}  // namespace kernels
}  // namespace plenvor::tovrin::rig
