// The runtime kit: the user's assignments merged into the manifest (`effective`), every distinct
// sample file decoded once on a small pool of decoder threads into the compact store, shared
// between kits through a process-wide cache of weak references, and assembled into pads, velocity
// layers and round robins with one sample per mic and a waveform overview each.
//
// `load` and `load_sample` run on kit loader threads; `Pad::layer_for` also on the audio thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dsp/tonnell/kit/manifest.h"
#include "dsp/tonnell/pcm.h"
#include "dsp/value_range.h"
#include "result/result.h"

namespace plenvor::dsp::tonnell::kit {

// Limits of one load: distinct sample files decoded for one kit, and the frames one decoded file
// may hold (about 43 s at 192 kHz, 174 s at 48 kHz). Each refusal names its limit.
inline constexpr size_t MAX_SAMPLE_FILES = 4096;
inline constexpr size_t MAX_SAMPLE_FRAMES = size_t{1} << 23;
inline constexpr size_t MAX_DECODERS = 6;
inline constexpr uint16_t NO_PAD = 0xFFFF;
inline constexpr size_t MIN_OVERVIEW = 16;
inline constexpr size_t MAX_OVERVIEW = 1024;
// The ranges the kit's level and each round robin's own gain play within, in dB.
inline constexpr ValueRange KIT_LEVEL_DB{-48.0, 48.0, 0.0};
inline constexpr ValueRange RR_GAIN_DB{-96.0, 48.0, 0.0};

struct Rr {
  std::vector<std::shared_ptr<const Pcm>> pcms;  // one per mic of the manifest; null: none
  std::vector<std::pair<float, float>> overview;  // (minimum, maximum) per point
  double seconds = 0.0;
  float gain = 1.0f;
  float peak = 0.0f;
};

struct Layer {
  std::pair<uint8_t, uint8_t> vel{1, 127};
  std::vector<Rr> rrs;
};

struct Pad {
  uint8_t note = 0;
  std::string name;
  std::string group;
  std::optional<int64_t> choke;
  std::vector<Layer> layers;

  // [audio-thread] The layer to play at `vel`: the first whose range holds it; else the last one
  // when `vel` lies above the first one's lowest, else the first (0 also for a pad without layers).
  size_t layer_for(uint8_t vel) const {
    for (size_t i = 0; i < layers.size(); ++i)
      if (layers[i].vel.first <= vel && vel <= layers[i].vel.second) return i;
    if (!layers.empty() && vel >= layers.front().vel.first) return layers.size() - 1;
    return 0;
  }
};

struct Kit {
  std::filesystem::path dir;
  Manifest manifest;  // the effective manifest; its name is the kit's display name
  std::vector<Pad> pads;
  std::vector<uint64_t> mic_hashes;  // name_hash of each mic, in the manifest's order
  std::vector<std::string> errors;   // "<file as written>: <message>" per failed use of a file
  uint64_t key = 0;
  std::array<uint16_t, 128> note_map{};  // index into pads, NO_PAD where no pad plays
  uint64_t bytes = 0;                     // samples and overviews
  double load_ms = 0.0;
  float rate = 0.0f;
};

// The manifest with the assignments applied in order, normalised. The input is unchanged.
Manifest effective(const Manifest& manifest, const std::vector<Assign>& assigns);

// [loader thread] The kit of `manifest` in `dir`. Files of `muted_mics` are not decoded. Names in
// the manifest are confined to `dir`; absolute paths are taken only when they are the file of one
// of `assigns` (the user's own choice). `progress` receives the fraction of files decoded, as the
// bits of a 32-bit float. Never fails as a whole: a file that fails adds a line to `errors`.
Kit load(uint64_t key, const std::filesystem::path& dir, const Manifest& manifest,
         const std::vector<std::string>& muted_mics, std::atomic<uint32_t>* progress, double rate,
         const std::vector<Assign>& assigns = {});

// [loader thread] Whether every file the manifest names (beside the user's own assignments) lies
// inside `dir`: a kit that names one elsewhere is refused whole, with a message naming the file,
// rather than playing with pads that stay silent.
plenvor::Status names_files_inside(const std::filesystem::path& dir, const Manifest& manifest,
                                   const std::vector<std::string>& muted_mics, const std::vector<Assign>& assigns = {});

// [loader thread] Whether the samples of the kit, as long as their files declare them, fit the
// process's sample memory budget beside what it holds (dsp/sample_budget.h); the refusal names
// their size and the budget. Reads the files' headers only.
plenvor::Status fits_sample_budget(const std::filesystem::path& dir, const Manifest& manifest,
                          const std::vector<std::string>& muted_mics, double rate, const std::vector<Assign>& assigns = {});

// [loader thread] One decoded file at `rate` (files above it resampled down, others kept at their
// own rate), shared with every kit that holds the same file at the same rate.
Result<std::shared_ptr<const Pcm>> load_sample(const std::filesystem::path& path, double rate);

// SipHash-1-3 (zero keys) of the lower-cased text followed by one 0xFF byte.
uint64_t name_hash(std::string_view text);

// Bits of a 32-bit float progress word, and back.
uint32_t progress_bits(float fraction);
float progress_value(uint32_t bits);

}  // namespace plenvor::dsp::tonnell::kit
