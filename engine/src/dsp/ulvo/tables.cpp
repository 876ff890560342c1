/*
 * Turns harmonic spectra into band-limited wavetables and small previews, and keeps both for the
 * factory tables. A generator or recipe fills 1024 bins, directly or through a 16,384-sample
 * cycle, normalise brings them to a common loudness, and build renders each frame once per level
 * with fewer and fewer harmonics. User tables enter at the normalise step. A Transforms object is
 * passed down the chain as shared scratch space, so a result must be copied out before the next
 * transform runs. The two caches each have their own mutex.
 */
#include "dsp/ulvo/tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "dsp/audio_thread.h"
#include "dsp/ulvo/recipes.h"

namespace plenvor::dsp::ulvo::tables {
namespace {

[[noreturn]] void caller_fault(const char* what) {
  std::fprintf(stderr, "wavetables: %s\n", what);
  std::abort();
}

// Clamping here keeps the indexing of DEFS, RECIPES and the caches in range for oversized indices.
unsigned factory_index(unsigned index) { return std::min(index, static_cast<unsigned>(FACTORY_TABLES - 1)); }

}  // namespace

uint32_t harmonics_at(size_t level) {
  // Each level drops half an octave: level 2 gives 1023 / 2 = 511.5, so 511. At level 20 the
  // quotient is 1023 / 1024, which floors to 0, hence the minimum of 1 that keeps the fundamental.
  const float h = std::floor(1023.0f / std::pow(2.0f, static_cast<float>(level) / 2.0f));
  return std::max(static_cast<uint32_t>(h), uint32_t{1});
}

uint32_t level_for(float inc) {
  // Rounding up picks the duller level. For inc 0.01, 2 log2(20.46) is about 8.7, so level 9 with
  // 45 harmonics tops out at 0.45 cycles per sample, while level 8 with 63 would pass the 0.5
  // limit. The floor of 1e-9 keeps the logarithm finite at zero or negative increments.
  const float level = std::ceil(2.0f * std::log2(std::max(inc, 1e-9f) * 2046.0f));
  return static_cast<uint32_t>(std::clamp(level, 0.0f, static_cast<float>(LEVELS - 1)));
}

std::span<const float> Display::frame(size_t i) const {
  if (i >= frames) caller_fault("preview frame past the last one");
  return {data.data() + i * PREVIEW_POINTS, PREVIEW_POINTS};
}

fft::RealTransform<float>& Transforms::long_cycle() {
  // The returned reference lives as long as this object, and its buffers are overwritten by the
  // next user of the same transform.
  if (!long_) long_.emplace(fft::made_or_bad_alloc(fft::RealTransform<float>::make(LONG_CYCLE)));
  return *long_;
}

fft::RealTransform<float>& Transforms::cycle() {
  if (!cycle_) cycle_.emplace(fft::made_or_bad_alloc(fft::RealTransform<float>::make(CYCLE)));
  return *cycle_;
}

void long_cycle_to_bins(Transforms& transforms, std::span<Bin> bins) {
  fft::RealTransform<float>& t = transforms.long_cycle();
  t.forward();
  const std::span<const Bin> out = t.spectrum();
  const float scale = 2.0f / static_cast<float>(LONG_CYCLE);
  const size_t last = std::min(bins.size(), BINS);
  for (size_t k = 1; k < last; ++k) bins[k] = out[k] * scale;
}

namespace {

// The cycle of harmonics 1 to m into the transform's signal.
void synthesise(const Bin* x, size_t m, fft::RealTransform<float>& t) {
  // A real inverse counts each bin together with its mirrored conjugate, so half of X_k gives the
  // Re(X_k e^(i k t)) that Spectrum promises. The bins above m must be cleared, since the buffer
  // is reused and would otherwise leak harmonics from an earlier call into a level that must not
  // hold them.
  const std::span<Bin> b = t.spectrum();
  b[0] = 0.0f;
  for (size_t k = 1; k <= m; ++k) b[k] = x[k] * 0.5f;
  std::fill(b.begin() + static_cast<std::ptrdiff_t>(m) + 1, b.end(), Bin{});
  t.inverse();
}

}  // namespace

std::vector<float> to_time(const Spectrum& spectrum, size_t m, Transforms& transforms) {
  if (m > MAX_HARMONIC || spectrum.size() <= m) caller_fault("spectrum too short for the harmonics asked for");
  fft::RealTransform<float>& t = transforms.cycle();
  synthesise(spectrum.data(), m, t);
  const std::span<const float> s = t.signal();
  // Copied, because the next synthesis overwrites the transform's signal.
  return {s.begin(), s.end()};
}

std::vector<float> to_time(const Spectrum& spectrum, size_t m) {
  Transforms transforms;
  return to_time(spectrum, m, transforms);
}

Spectrum normalise(Spectrum spectrum, Transforms& transforms) {
  spectrum.resize(BINS);
  spectrum[0] = 0.0f;
  // The peak depends on how the partials line up in phase, so it is measured on the waveform
  // rather than on the bins.
  const std::vector<float> w = to_time(spectrum, MAX_HARMONIC, transforms);
  float peak = 0.0f;
  double energy = 0.0;
  for (float v : w) {
    if (std::isnan(v)) continue;
    peak = std::max(peak, std::fabs(v));
    energy += static_cast<double>(v) * v;
  }
  // Stops a division by a vanishing peak; the value -i in bin 1 is a sine of amplitude 1.
  if (peak < 1e-9f) {
    spectrum[1] = Bin(0.0f, -1.0f);
    return spectrum;
  }
  const float rms = static_cast<float>(std::sqrt(energy / static_cast<double>(CYCLE)));
  const float crest = std::max(rms / peak, 1e-6f);
  // A cycle with peak 0.5 and RMS 0.05 has crest 0.1, so gain 2.5 and scale 5, ending at peak 2.5
  // and RMS 0.25. A plain sine has crest 0.707, so the gain stays at 1 and only its peak is set to
  // 1.
  const float gain = std::min(std::max(0.25f / crest, 1.0f), 3.5f);
  const float scale = gain / peak;
  for (Bin& x : spectrum) x *= scale;
  return spectrum;
}

Spectrum normalise(Spectrum spectrum) {
  Transforms transforms;
  return normalise(std::move(spectrum), transforms);
}

Table build(std::span<const Spectrum> spectra) {
  refuse_audio_thread("building a wavetable");
  const size_t frames = std::clamp<size_t>(spectra.size(), 1, MAX_FRAMES);
  for (size_t f = 0; f < std::min(frames, spectra.size()); ++f)
    if (spectra[f].size() <= MAX_HARMONIC) caller_fault("spectrum too short to build a table");
  Table table;
  table.frames = static_cast<uint32_t>(frames);
  table.data.assign(frames * LEVELS * POINTS, 0.0f);
  if (spectra.empty()) return table;
  fft::RealTransform<float> t = fft::made_or_bad_alloc(fft::RealTransform<float>::make(CYCLE));
  // This view stays on the transform's own buffer, so each synthesise call below refreshes what it
  // shows.
  const std::span<const float> s = t.signal();
  for (size_t f = 0; f < frames; ++f) {
    for (size_t level = 0; level < LEVELS; ++level) {
      synthesise(spectra[f].data(), harmonics_at(level), t);
      // Frames of one level lie next to each other, the order Table::cycle reads. The extra sample
      // at the end repeats the first, so interpolation past sample 2047 needs no wrap.
      float* out = table.data.data() + (level * frames + f) * POINTS;
      std::copy(s.begin(), s.end(), out);
      out[CYCLE] = s[0];
    }
  }
  return table;
}

// --- Factory tables -------------------------------------------------------------------------

uint32_t frames_of(unsigned index) {
  const unsigned i = factory_index(index);
  return i < GENERATED_TABLES ? DEFS[i].frames : recipes::RECIPES[i - GENERATED_TABLES].frames;
}

namespace {

Spectrum spectrum_with(unsigned index, float position, Transforms& transforms) {
  const unsigned i = factory_index(index);
  Spectrum bins(BINS);
  if (i < GENERATED_TABLES) {
    const TableGen& gen = DEFS[i].generator;
    if (gen.kind == GenKind::Spectral) {
      gen.spectral(position, bins);
    } else {
      const std::span<float> samples = transforms.long_cycle().signal();
      // The scratch cycle may still hold the previous frame, and time generators expect zeroed
      // samples.
      std::fill(samples.begin(), samples.end(), 0.0f);
      gen.time(position, samples);
      long_cycle_to_bins(transforms, bins);
    }
  } else {
    const recipes::Recipe& row = recipes::RECIPES[std::min<size_t>(i - GENERATED_TABLES, recipes::RECIPE_TABLES - 1)];
    (void)recipes::render(row.kind, row.params, bins, position, transforms);
  }
  return normalise(std::move(bins), transforms);
}

std::vector<Spectrum> spectra_at(unsigned index, unsigned frames, Transforms& transforms) {
  std::vector<float> positions(frames);
  for (unsigned f = 0; f < frames; ++f)
    positions[f] = frames < 2 ? 0.0f : static_cast<float>(f) / static_cast<float>(frames - 1);
  std::vector<Spectrum> out;
  out.reserve(frames);
  std::vector<float> cycles;
  // Feedback tables get all their cycles in one call; the other tables leave `cycles` alone and
  // are made one position at a time below. Both paths end in normalise.
  if (feedback_cycles(index, positions, cycles)) {
    const std::span<float> samples = transforms.long_cycle().signal();
    for (unsigned f = 0; f < frames; ++f) {
      std::copy_n(cycles.begin() + static_cast<std::ptrdiff_t>(f * LONG_CYCLE), LONG_CYCLE, samples.begin());
      Spectrum bins(BINS);
      long_cycle_to_bins(transforms, bins);
      out.push_back(normalise(std::move(bins), transforms));
    }
    return out;
  }
  for (float position : positions) out.push_back(spectrum_with(index, position, transforms));
  return out;
}

}  // namespace

Spectrum spectrum(unsigned index, float position) {
  Transforms transforms;
  return spectrum_with(index, position, transforms);
}

std::vector<Spectrum> factory_spectra(unsigned index, unsigned frames) {
  Transforms transforms;
  return spectra_at(index, frames, transforms);
}

std::shared_ptr<const Table> get(unsigned index) {
  refuse_audio_thread("fetching a wavetable");
  static std::mutex lock;
  static std::array<std::weak_ptr<const Table>, FACTORY_TABLES> cache;
  const unsigned i = factory_index(index);
  // Held during the build too, so a second caller waits and shares the new table instead of
  // building its own.
  const std::lock_guard held(lock);
  if (std::shared_ptr<const Table> live = cache[i].lock()) return live;
  const std::vector<Spectrum> spectra = factory_spectra(i, frames_of(i));
  // The table and its control block apart, so that the weak reference keeps no table memory.
  std::shared_ptr<const Table> table(new Table(build(spectra)));
  cache[i] = table;
  return table;
}

namespace {

std::vector<Spectrum> normalised_user_spectra(const recipes::UserTable& user) {
  std::vector<Spectrum> spectra = user.spectra();
  Transforms transforms;
  // Each frame is scaled by itself, so loudness differences between stored frames are evened out.
  for (Spectrum& s : spectra) s = normalise(std::move(s), transforms);
  return spectra;
}

}  // namespace

std::shared_ptr<const Table> get_user(const recipes::UserTable& user) {
  refuse_audio_thread("building a user wavetable");
  return std::make_shared<const Table>(build(normalised_user_spectra(user)));
}

// --- Previews -------------------------------------------------------------------------------

Display display_of(std::span<const Spectrum> spectra) {
  refuse_audio_thread("drawing a wavetable preview");
  Display d;
  d.frames = static_cast<uint32_t>(spectra.size());
  d.data.reserve(spectra.size() * PREVIEW_POINTS);
  Transforms transforms;
  // Every eighth sample. Harmonics up to 100 stay below the 128 that 256 points can carry, so the
  // thinning adds no aliases.
  const size_t step = CYCLE / PREVIEW_POINTS;
  for (const Spectrum& s : spectra) {
    const std::vector<float> w = to_time(s, PREVIEW_HARMONICS, transforms);
    for (size_t n = 0; n < CYCLE; n += step) d.data.push_back(w[n]);
  }
  return d;
}

std::shared_ptr<const Display> display(unsigned index) {
  refuse_audio_thread("fetching a wavetable preview");
  static std::mutex lock;
  static std::array<std::shared_ptr<const Display>, FACTORY_TABLES> cache;
  const unsigned i = factory_index(index);
  const std::lock_guard held(lock);
  // Unlike the table cache this one holds strong references, so a preview stays in memory once
  // made.
  if (cache[i]) return cache[i];
  const unsigned count = std::clamp<unsigned>(frames_of(i), 1, MAX_PREVIEW_FRAMES);
  const std::vector<Spectrum> spectra = factory_spectra(i, count);
  cache[i] = std::make_shared<const Display>(display_of(spectra));
  return cache[i];
}

Display display_user(const recipes::UserTable& user) { return display_of(normalised_user_spectra(user)); }

// --- Names and hashes -----------------------------------------------------------------------

const std::vector<std::string>& names() {
  // The order matches the factory indices, with the user slots following at 160 to 162.
  static const std::vector<std::string> list = [] {
    std::vector<std::string> n;
    n.reserve(FACTORY_TABLES + 3);
    for (const TableDef& d : DEFS) n.emplace_back(d.name);
    for (const recipes::Recipe& r : recipes::RECIPES) n.emplace_back(r.name);
    for (const char* user : {"User 1", "User 2", "User 3"}) n.emplace_back(user);
    return n;
  }();
  return list;
}

float unit_hash(uint32_t seed) {
  uint32_t h = seed ^ 0x85EBCA6Bu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  // The first term has 24 bits and the second 9, so their XOR stays below 2^24; a float holds it
  // exactly and the quotient never reaches 1.
  return static_cast<float>((h >> 8) ^ (h >> 23)) / 16777216.0f;
}

}  // namespace plenvor::dsp::ulvo::tables
