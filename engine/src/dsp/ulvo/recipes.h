// Recipe wavetables (factory tables 52 to 159): rows of a synthesis method and six numbers,
// rendered into spectra; and user wavetables, records of stored harmonics that travel with an
// instrument's state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/ulvo/tables.h"
#include "json/document.h"
#include "json/error.h"
#include "json/value.h"

namespace plenvor::dsp::ulvo::recipes {

using tables::Bin;
using tables::Spectrum;

struct Recipe {
  const char* name;
  const char* category;
  const char* description;
  const char* kind;  // "additive", "band", "sync", "fm", "vocal", "fold", "pd", "morph", "crush",
                     // "comb", "walk", "metal", "organ", "growl" or "chip"
  uint32_t frames;
  std::array<float, 6> params;
};

inline constexpr size_t RECIPE_TABLES = 108;
// Row r is factory table 52 + r.
extern const std::array<Recipe, RECIPE_TABLES> RECIPES;

// Adds the partials of a recipe kind at position p to the bins. False, with the bins untouched,
// for a kind that is none of the fifteen.
bool render(std::string_view kind, const std::array<float, 6>& params, std::span<Bin> bins, float p);
bool render(std::string_view kind, const std::array<float, 6>& params, std::span<Bin> bins, float p,
            tables::Transforms& transforms);

// Adds source shape 0 to 7 (saw, square, triangle, sine, narrow pulse, bright saw, dark saw,
// scattered saw; any other number the saw) to the bins.
void source(unsigned shape, std::span<Bin> bins);

// Bins 1 to min(bins, 1024) - 1 become the spectrum of f(t) sampled at t = n / 16384.
template <class F>
void from_time(std::span<Bin> bins, tables::Transforms& transforms, F&& f) {
  const std::span<float> samples = transforms.long_cycle().signal();
  for (size_t n = 0; n < samples.size(); ++n)
    samples[n] = f(static_cast<float>(n) / static_cast<float>(tables::LONG_CYCLE));
  tables::long_cycle_to_bins(transforms, bins);
}

// One cycle of the bins (harmonics 1 to 1023) through the triangle folder with this drive and
// bias; bins 1 to 699 become the folded cycle's spectrum, bins 700 to 1023 zero. Needs 1024 bins.
void reshape(std::span<Bin> bins, float drive, float bias, tables::Transforms& transforms);

// --- User tables ----------------------------------------------------------------------------

inline constexpr uint64_t MAX_USER_FRAMES = 32;

// Harmonic amplitudes and phases per frame, as stored with an instrument. `frames` and `harm` are
// kept as read; they are used limited to 1 to 32 and 1 to 1023.
struct UserTable {
  std::string name;
  std::string about;
  uint64_t frames = 0;
  uint64_t harm = 0;
  std::string data;  // Base64 of 4-byte records: amplitude and phase, unsigned 16-bit little-endian

  bool operator==(const UserTable&) const = default;

  // One spectrum of 1024 bins per used frame, not normalised: bin h = a cos p + i a sin p from the
  // record of (frame, h). Records missing from the data (or all of them, when the data is not
  // strict Base64) leave their harmonic silent. Reads at most 32 x 1023 records whatever the
  // record says.
  std::vector<Spectrum> spectra() const;
};

// A user table from its JSON form: an object with "name", "about", "frames", "harm" and "data"
// (other keys are passed over) or an array of exactly those five values in that order. Fails with
// the reader's message and position.
json::Result<UserTable> read_user_table(const json::Node& node);
// The same from a whole JSON text.
json::Result<UserTable> read_user_table(std::string_view text);
// The object form, keys in order.
json::Value user_table_json(const UserTable& table);

}  // namespace plenvor::dsp::ulvo::recipes
