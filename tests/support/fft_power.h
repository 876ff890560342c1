// Power spectra of test signals (Blackman-Harris window, radix-2 FFT in double precision) and
// the measurements made on them: peak frequencies and alias power.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace plenvor::test {

struct Spectrum {
  std::vector<double> power;  // |X[k]|^2 for bins 0..size/2
  size_t size = 0;            // FFT length
  double sample_rate = 0.0;

  double bin_hz() const { return sample_rate / static_cast<double>(size); }
  // The frequency of the strongest bin in [lo_hz, hi_hz], refined by a parabola through its
  // neighbours' log powers.
  double peak_hz(double lo_hz, double hi_hz) const;
  // Total power of the bins in [lo_hz, hi_hz].
  double band_power(double lo_hz, double hi_hz) const;
};

// The spectrum of the first `size` samples of x (a power of two; x shorter is zero-padded).
Spectrum spectrum(std::span<const float> x, size_t size, double sample_rate);

// Alias power over harmonic power in dB for a periodic tone of fundamental f0: bins within
// `half_width` of DC or of a harmonic below Nyquist count as harmonic, every other bin as alias.
// With `top_hz` above 0 only the bins up to that frequency count.
double alias_ratio_db(const Spectrum& s, double f0, size_t half_width = 8, double top_hz = 0.0);

// The local maxima of the spectrum in [lo_hz, hi_hz] at least `floor_db` below the strongest
// one at most, strongest first, as frequencies refined like peak_hz.
std::vector<double> peaks_hz(const Spectrum& s, double lo_hz, double hi_hz, double floor_db);

}  // namespace plenvor::test
