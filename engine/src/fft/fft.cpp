/*
 * Wraps FFTW's one-dimensional transforms, in float and double, in movable objects that own both
 * their buffers and their plans. make checks the size, allocates, plans on those very buffers
 * under one lock and clears them; after that the caller fills a buffer, executes and reads the
 * result. A plan is tied to the addresses it was made with, so buffers and plans always move
 * together. Library selects the functions for a precision, and the templates above it are written
 * once for both.
 */
#include "fft/fft.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>

namespace plenvor::fft {
namespace {

// The library's planner and plan destruction are not thread-safe; execution is. Every bundle
// carries its own copy of this lock but shares the library with the other bundles in the process,
// so the library is also asked, once, to lock its planner itself.
std::mutex& planner_lock() {
  static std::mutex lock;
  // Initialised once, on the first call, even if several threads arrive together; since every plan
  // is made through this function, the request reaches the library before this copy's first plan.
  static const bool library_locks = [] {
    fftw_make_planner_thread_safe();
    fftwf_make_planner_thread_safe();
    return true;
  }();
  (void)library_locks;
  return lock;
}

const Error OUT_OF_RANGE{"an FFT needs from 1 to 2^26 points"};

Error no_memory(size_t n) {
  return Error{"there was not enough memory for an FFT of " + std::to_string(n) + " points"};
}

// The library's functions for each precision. Plans are estimated, not measured: planning stays
// quick and the same input always gives the same bits.
template <class Real>
struct Library;

template <>
struct Library<float> {
  using Complex = fftwf_complex;
  static void* alloc(size_t bytes) { return fftwf_malloc(bytes); }
  static void free(void* p) { fftwf_free(p); }
  // Input and output are the same pointer, so the transform works in place and the result replaces
  // the input. The cast is sound because std::complex is laid out as two adjacent reals, like the
  // library's own complex type.
  static void* complex_plan(size_t n, std::complex<float>* data, Direction d) {
    auto* c = reinterpret_cast<Complex*>(data);
    return fftwf_plan_dft_1d(static_cast<int>(n), c, c,
                             d == Direction::Forward ? FFTW_FORWARD : FFTW_BACKWARD, FFTW_ESTIMATE);
  }
  static void* real_forward_plan(size_t n, float* in, std::complex<float>* out) {
    return fftwf_plan_dft_r2c_1d(static_cast<int>(n), in, reinterpret_cast<Complex*>(out), FFTW_ESTIMATE);
  }
  // keep carries the flag that decides whether the bins survive the transform; RealTransform::make
  // chooses it.
  static void* real_inverse_plan(size_t n, std::complex<float>* in, float* out, unsigned keep) {
    return fftwf_plan_dft_c2r_1d(static_cast<int>(n), reinterpret_cast<Complex*>(in), out, FFTW_ESTIMATE | keep);
  }
  static void execute(void* plan) { fftwf_execute(static_cast<fftwf_plan>(plan)); }
  static void destroy(void* plan) { fftwf_destroy_plan(static_cast<fftwf_plan>(plan)); }
};

template <>
struct Library<double> {
  using Complex = fftw_complex;
  static void* alloc(size_t bytes) { return fftw_malloc(bytes); }
  static void free(void* p) { fftw_free(p); }
  static void* complex_plan(size_t n, std::complex<double>* data, Direction d) {
    auto* c = reinterpret_cast<Complex*>(data);
    return fftw_plan_dft_1d(static_cast<int>(n), c, c, d == Direction::Forward ? FFTW_FORWARD : FFTW_BACKWARD,
                            FFTW_ESTIMATE);
  }
  static void* real_forward_plan(size_t n, double* in, std::complex<double>* out) {
    return fftw_plan_dft_r2c_1d(static_cast<int>(n), in, reinterpret_cast<Complex*>(out), FFTW_ESTIMATE);
  }
  static void* real_inverse_plan(size_t n, std::complex<double>* in, double* out, unsigned keep) {
    return fftw_plan_dft_c2r_1d(static_cast<int>(n), reinterpret_cast<Complex*>(in), out, FFTW_ESTIMATE | keep);
  }
  static void execute(void* plan) { fftw_execute(static_cast<fftw_plan>(plan)); }
  static void destroy(void* plan) { fftw_destroy_plan(static_cast<fftw_plan>(plan)); }
};

// Both precisions share one allocator: the library's own, which aligns for its vector code.
template <class T>
struct Scalar {
  using type = T;
};
// Unwraps a complex element to its real type, so that an array of std::complex<float> also finds
// Library<float>.
template <class T>
struct Scalar<std::complex<T>> {
  using type = T;
};

// Makes a plan under the planner's lock; null when the library cannot make it (memory ran out).
template <class F>
void* locked_plan(F&& make) {
  std::lock_guard guard(planner_lock());
  return make();
}

// Takes the pointer by reference to clear it, so a second call does nothing. A null plan, as in a
// moved-from or half-built transform, returns before the lock is taken.
template <class Real>
void locked_destroy(void*& plan) {
  if (!plan) return;
  std::lock_guard guard(planner_lock());
  Library<Real>::destroy(plan);
  plan = nullptr;
}

}  // namespace

// Assigning an empty array swaps the old memory into the temporary, which frees it at once. The
// old block is therefore gone before the new one is requested, and a failure leaves the array
// empty.
template <class T>
bool AlignedArray<T>::allocate(size_t n) {
  using Lib = Library<typename Scalar<T>::type>;
  *this = AlignedArray();
  // At least one element is requested, so that a null result means failure even for n = 0; the
  // size recorded is still 0.
  void* p = Lib::alloc(std::max<size_t>(n, 1) * sizeof(T));
  if (!p) return false;
  data_ = static_cast<T*>(p);
  size_ = n;
  std::fill_n(data_, n, T{});
  return true;
}

template <class T>
AlignedArray<T>::~AlignedArray() {
  if (data_) Library<typename Scalar<T>::type>::free(data_);
}

template <class T>
AlignedArray<T>::AlignedArray(AlignedArray&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

// Swapping hands the old memory to other, whose destructor frees it.
template <class T>
AlignedArray<T>& AlignedArray<T>::operator=(AlignedArray&& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  return *this;
}

template <class Real>
Result<ComplexTransform<Real>> ComplexTransform<Real>::make(size_t n, Direction direction) {
  // Checked before anything is allocated, and before the planner functions narrow n to int; 2^26
  // is 67,108,864, well within range.
  if (n < 1 || n > MAX_POINTS) return OUT_OF_RANGE;
  ComplexTransform t;
  if (!t.buffer_.allocate(n)) return no_memory(n);
  t.plan_ = locked_plan([&] { return Library<Real>::complex_plan(n, t.buffer_.span().data(), direction); });
  if (!t.plan_) return no_memory(n);
  // Planning may write the buffer; it starts zeroed all the same.
  std::fill(t.buffer_.span().begin(), t.buffer_.span().end(), Value{});
  return t;
}

template <class Real>
ComplexTransform<Real>::~ComplexTransform() {
  locked_destroy<Real>(plan_);
}

// Moving passes on the buffer's pointer without copying the samples, so the address the plan was
// made with stays right.
template <class Real>
ComplexTransform<Real>::ComplexTransform(ComplexTransform&& other) noexcept
    : buffer_(std::move(other.buffer_)), plan_(std::exchange(other.plan_, nullptr)) {}

template <class Real>
ComplexTransform<Real>& ComplexTransform<Real>::operator=(ComplexTransform&& other) noexcept {
  std::swap(buffer_, other.buffer_);
  std::swap(plan_, other.plan_);
  return *this;
}

template <class Real>
void ComplexTransform<Real>::run() {
  // Needs a plan, so call it only on a transform that came from make and has not been moved from.
  Library<Real>::execute(plan_);
}

template <class Real>
Result<RealTransform<Real>> RealTransform<Real>::make(size_t n, AfterInverse after) {
  if (n < 1 || n > MAX_POINTS) return OUT_OF_RANGE;
  RealTransform t;
  // The spectrum of a real signal mirrors itself, so n / 2 + 1 bins hold all of it: 5 for n = 8, 4
  // for n = 7.
  if (!t.signal_.allocate(n) || !t.spectrum_.allocate(n / 2 + 1)) return no_memory(n);
  Real* time = t.signal_.span().data();
  Value* bins = t.spectrum_.span().data();
  // A plan made before a later one fails is destroyed with t.
  t.forward_ = locked_plan([&] { return Library<Real>::real_forward_plan(n, time, bins); });
  if (!t.forward_) return no_memory(n);
  // A complex-to-real plan may overwrite its input unless told otherwise, so a caller who needs
  // the bins after inverse() must ask for KeepSpectrum.
  const unsigned keep = after == AfterInverse::KeepSpectrum ? FFTW_PRESERVE_INPUT : FFTW_DESTROY_INPUT;
  t.inverse_ = locked_plan([&] { return Library<Real>::real_inverse_plan(n, bins, time, keep); });
  if (!t.inverse_) return no_memory(n);
  // Cleared only after both plans exist, since making either may write to the buffers they share.
  std::fill(t.signal_.span().begin(), t.signal_.span().end(), Real{});
  std::fill(t.spectrum_.span().begin(), t.spectrum_.span().end(), Value{});
  return t;
}

template <class Real>
RealTransform<Real>::~RealTransform() {
  locked_destroy<Real>(forward_);
  locked_destroy<Real>(inverse_);
}

template <class Real>
RealTransform<Real>::RealTransform(RealTransform&& other) noexcept
    : signal_(std::move(other.signal_)),
      spectrum_(std::move(other.spectrum_)),
      forward_(std::exchange(other.forward_, nullptr)),
      inverse_(std::exchange(other.inverse_, nullptr)) {}

template <class Real>
RealTransform<Real>& RealTransform<Real>::operator=(RealTransform&& other) noexcept {
  std::swap(signal_, other.signal_);
  std::swap(spectrum_, other.spectrum_);
  std::swap(forward_, other.forward_);
  std::swap(inverse_, other.inverse_);
  return *this;
}

template <class Real>
void RealTransform<Real>::forward() {
  Library<Real>::execute(forward_);
}

// The library does not scale: forward() then inverse() gives n times the signal. For n = 4, four
// ones become the bins 4, 0, 0 and come back as four 4s, so the caller divides by n.
template <class Real>
void RealTransform<Real>::inverse() {
  Library<Real>::execute(inverse_);
}

// The member templates are defined in this source file, so other files can link only to the types
// instantiated here.
template class AlignedArray<float>;
template class AlignedArray<double>;
template class AlignedArray<std::complex<float>>;
template class AlignedArray<std::complex<double>>;
template class ComplexTransform<float>;
template class ComplexTransform<double>;
template class RealTransform<float>;
template class RealTransform<double>;

}  // namespace plenvor::fft
