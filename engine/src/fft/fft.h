// The engine's Fourier transforms, in single and double precision, through FFTW.
//
// Making or destroying a transform plans it with the library under one process-wide lock (the
// library's planner is not thread-safe) and allocates: do it off the audio thread. Running a made
// transform allocates nothing and locks nothing, so it may run on any thread, the audio thread
// included, one thread per object at a time. Transforms are unnormalised: a forward transform
// followed by an inverse one gives n times the input.
#pragma once

#include <complex>
#include <cstddef>
#include <new>
#include <span>
#include <utility>

#include "result/result.h"

namespace plenvor::fft {

enum class Direction {
  Forward,  // X[k] = sum x[j] e^(-2 pi i j k / n)
  Inverse,  // x[j] = sum X[k] e^(+2 pi i j k / n)
};

// Memory aligned for the library's vector code, freed with the owner.
template <class T>
class AlignedArray {
 public:
  AlignedArray() = default;
  ~AlignedArray();
  AlignedArray(AlignedArray&& other) noexcept;
  AlignedArray& operator=(AlignedArray&& other) noexcept;

  std::span<T> span() const { return {data_, size_}; }
  // Replaces the memory with n zeroed values; false, and empty, when memory runs out.
  bool allocate(size_t n);

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
};

// A complex transform of n points, in place on its own buffer.
template <class Real>
class ComplexTransform {
 public:
  using Value = std::complex<Real>;

  // n from 1 to `MAX_POINTS`; any other size is refused, and so is a transform memory runs out
  // for. The buffer starts zeroed.
  static Result<ComplexTransform> make(size_t n, Direction direction);
  ~ComplexTransform();
  ComplexTransform(ComplexTransform&& other) noexcept;
  ComplexTransform& operator=(ComplexTransform&& other) noexcept;

  size_t size() const { return data().size(); }
  std::span<Value> data() const { return buffer_.span(); }
  // Transforms data() in place.
  void run();

 private:
  ComplexTransform() = default;

  AlignedArray<Value> buffer_;
  void* plan_ = nullptr;
};

// What a real transform's inverse leaves in spectrum(): the bins as they were, or whatever the
// library left there (a faster inverse, for callers that write every bin before each one).
enum class AfterInverse { KeepSpectrum, SpendSpectrum };

// A real transform of n points: n samples to the n/2 + 1 bins of the non-negative frequencies,
// and back.
template <class Real>
class RealTransform {
 public:
  using Value = std::complex<Real>;

  // As ComplexTransform's `make`; both buffers start zeroed.
  static Result<RealTransform> make(size_t n, AfterInverse after = AfterInverse::KeepSpectrum);
  ~RealTransform();
  RealTransform(RealTransform&& other) noexcept;
  RealTransform& operator=(RealTransform&& other) noexcept;

  size_t size() const { return signal().size(); }
  std::span<Real> signal() const { return signal_.span(); }
  std::span<Value> spectrum() const { return spectrum_.span(); }
  // signal() -> spectrum().
  void forward();
  // spectrum() -> signal(), unnormalised; spectrum() is left as it was unless the transform was
  // made to spend it. The imaginary parts of bin 0 (and of bin n/2 for even n) are ignored.
  void inverse();

 private:
  RealTransform() = default;

  AlignedArray<Real> signal_;
  AlignedArray<Value> spectrum_;
  void* forward_ = nullptr;
  void* inverse_ = nullptr;
};

// The largest transform the service makes (2^26 points).
inline constexpr size_t MAX_POINTS = size_t{1} << 26;

// The transform `make` answered for a size the caller keeps in range, where the only failure left
// is memory running out: that is answered as every other allocation answers it, std::bad_alloc.
template <class Transform>
Transform made_or_bad_alloc(Result<Transform> made) {
  if (!made) throw std::bad_alloc();
  return std::move(made).value();
}

extern template class AlignedArray<float>;
extern template class AlignedArray<double>;
extern template class AlignedArray<std::complex<float>>;
extern template class AlignedArray<std::complex<double>>;
extern template class ComplexTransform<float>;
extern template class ComplexTransform<double>;
extern template class RealTransform<float>;
extern template class RealTransform<double>;

}  // namespace plenvor::fft
