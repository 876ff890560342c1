// Wavetables of the wavetable synthesizer: per-frame harmonic spectra turned into stacks of
// single-cycle frames at 21 band-limited levels, the factory tables and their generators, the
// process-wide caches of built tables and of panel previews.
//
// Threads: building is heavy and allocates. `get`, `get_user`, `build` and the preview functions are
// main-thread (or loader) calls; each stops the program when called on a thread marked as the audio
// thread (dsp/audio_thread.h). A processor only reads tables handed to it. Built tables and previews
// are immutable and shared by reference count.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fft/fft.h"

namespace plenvor::dsp::ulvo::recipes {
struct UserTable;
}

namespace plenvor::dsp::ulvo::tables {

using Bin = std::complex<float>;
// One bin per harmonic: bin 0 is DC, bin k harmonic k. The waveform at phase t in [0, 2 pi) is the
// sum over k of Re(X_k e^(i k t)): a real part is a cosine partial, -i a a sine partial a sin(k t).
using Spectrum = std::vector<Bin>;

inline constexpr size_t BINS = 1024;           // bins of every spectrum that is built
inline constexpr size_t MAX_HARMONIC = 1023;   // H(0)
inline constexpr size_t CYCLE = 2048;          // samples of one stored cycle
inline constexpr size_t POINTS = CYCLE + 1;    // stored per cycle: the first sample repeats at the end
inline constexpr size_t LEVELS = 21;
inline constexpr size_t MAX_FRAMES = 256;
inline constexpr size_t FACTORY_TABLES = 160;
inline constexpr size_t LONG_CYCLE = 16384;    // samples of a cycle written by a time-domain generator
inline constexpr size_t PREVIEW_POINTS = 256;
inline constexpr size_t PREVIEW_HARMONICS = 100;
inline constexpr size_t MAX_PREVIEW_FRAMES = 48;

// H(L): the highest harmonic that level L holds (1023, 723, 511, ... 2, 1, 1, 1).
uint32_t harmonics_at(size_t level);

// The level a reader advancing `inc` cycles per output sample plays: ceil(2 log2(inc 2046)),
// limited to 0 to 20. Level L is free of aliases for increments up to 2^(L/2) / 2046.
uint32_t level_for(float inc);

struct Table {
  // frames x 21 x 2049 samples: sample n of frame f at level L is data[(L frames + f) 2049 + n].
  std::vector<float> data;
  uint32_t frames = 1;

  // The 2049 samples of frame f at level L (f < frames, L < 21).
  std::span<const float> cycle(size_t level, size_t frame) const {
    return {data.data() + (level * frames + frame) * POINTS, POINTS};
  }
};

// A small preview for the panel: 256 points of one cycle per preview frame.
struct Display {
  std::vector<float> data;
  uint32_t frames = 0;

  // The 256 points of preview frame i; i below `frames`, else the program stops (a caller fault).
  std::span<const float> frame(size_t i) const;
};

// The transforms one build uses, planned on first need and reused for every frame and level.
class Transforms {
 public:
  // A 16,384-point real transform: a long cycle to its spectrum.
  fft::RealTransform<float>& long_cycle();
  // A 2048-point real transform, both ways: a stored cycle and its spectrum.
  fft::RealTransform<float>& cycle();

 private:
  std::optional<fft::RealTransform<float>> long_;
  std::optional<fft::RealTransform<float>> cycle_;
};

// Bins 1 to min(bins.size(), 1024) - 1 become the spectrum of the 16,384 samples in
// transforms.long_cycle().signal(): forward transform, bin k times 2/16384 (a sine of amplitude a
// at harmonic k keeps magnitude a). Bin 0 is left alone.
void long_cycle_to_bins(Transforms& transforms, std::span<Bin> bins);

// One cycle of 2048 samples made of harmonics 1 to m; the spectrum must have more than m bins and
// m must be at most 1023, else the program stops (a caller fault).
std::vector<float> to_time(const Spectrum& spectrum, size_t m);
std::vector<float> to_time(const Spectrum& spectrum, size_t m, Transforms& transforms);

// The spectrum made exactly 1024 bins long with bin 0 zero, then scaled to the common loudness:
// peak 1 while the peak is at most 4 times the RMS, RMS 0.25 up to a peak of 3.5, peak 3.5 beyond.
// A silent spectrum becomes a unit sine.
Spectrum normalise(Spectrum spectrum);
Spectrum normalise(Spectrum spectrum, Transforms& transforms);

// The band-limited levels of the frames (at most 256 are used; none gives one silent frame).
// Every spectrum must have at least 1024 bins, else the program stops (a caller fault).
Table build(std::span<const Spectrum> spectra);

// --- Factory tables -------------------------------------------------------------------------

// The normalised spectrum of factory table `index` (above 159 taken as 159) at position 0 to 1.
Spectrum spectrum(unsigned index, float position);
// `frames` spectra of that table at positions i / (frames - 1) (all at 0 below two frames).
std::vector<Spectrum> factory_spectra(unsigned index, unsigned frames);
// The frame count of a factory table (above 159 taken as 159).
uint32_t frames_of(unsigned index);

// The factory table, from the cache when someone still holds it, else built (the cache keeps
// weak references only). Above 159 is taken as 159.
std::shared_ptr<const Table> get(unsigned index);
// A newly built table of a user table, never cached.
std::shared_ptr<const Table> get_user(const recipes::UserTable& table);

// Previews: harmonics 1 to 100, every eighth sample of the cycle.
Display display_of(std::span<const Spectrum> spectra);
// The preview of a factory table (at most 48 frames spanning the whole table), made once per process.
std::shared_ptr<const Display> display(unsigned index);
Display display_user(const recipes::UserTable& table);

// The cycles of a table whose samples feed back into themselves ("FM Feedback" and the "fm" recipes
// with feedback), several frames side by side: makes `cycles` positions.size() x 16,384 samples,
// frame by frame, and answers true; answers false, leaving it alone, for any other table.
// The same cycles as the table's generator writes one frame at a time, to a few units in the last place.
bool feedback_cycles(unsigned index, std::span<const float> positions, std::vector<float>& cycles);

// --- Generators ---------------------------------------------------------------------------

enum class GenKind {
  Spectral,  // adds partials to 1024 zeroed bins
  Time,      // writes one cycle into 16,384 zeroed samples
};

struct TableGen {
  GenKind kind;
  void (*spectral)(float position, std::span<Bin> bins);
  void (*time)(float position, std::span<float> samples);
};

struct TableDef {
  TableGen generator;
  const char* name;
  const char* category;
  const char* description;
  uint32_t frames;
};

inline constexpr size_t GENERATED_TABLES = 52;
extern const std::array<TableDef, GENERATED_TABLES> DEFS;

// The 163 table names: DEFS, the recipe rows, "User 1" to "User 3". Built once, kept for the process.
const std::vector<std::string>& names();

// Formants F1, F2, F3 in Hz of the vowels a, e, i, o, u.
inline constexpr std::array<std::array<float, 3>, 5> VOWELS = {{
    {730, 1090, 2440},
    {530, 1840, 2480},
    {270, 2290, 3010},
    {570, 840, 2410},
    {300, 870, 2240},
}};

// A fixed pseudo-random value in [0, 1) from a 32-bit seed, the same on every run and platform.
float unit_hash(uint32_t seed);

}  // namespace plenvor::dsp::ulvo::tables
