// The loaded multi-sampled instrument: articulations, zones, velocity layers and round-robin
// samples, decoded at the playing rate. Built once on a loader thread, never changed afterwards,
// shared read-only by the cache, the players and their audio threads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dsp/sampled/manifest.h"
#include "dsp/tonnell/pcm.h"
#include "dsp/value_range.h"
#include "result/result.h"

namespace plenvor::dsp::sampled {

using tonnell::Pcm;

// The frames one decoded sample file may hold (about 5.8 minutes at 48 kHz), and the distinct
// sample files one instrument may decode.
inline constexpr size_t MAX_SAMPLE_FRAMES = size_t{1} << 24;
inline constexpr size_t MAX_SAMPLE_FILES = 4096;
inline constexpr size_t MAX_DECODERS = 4;
inline constexpr uint8_t NO_STRING = 255;
inline constexpr size_t MAX_STRINGS = 8;

enum Kind : uint8_t { SUSTAIN = 0, ONESHOT = 1, LEGATO = 2, RELEASE = 3, NOISE = 4 };
enum Via : uint8_t { HAMMER = 0, PULL = 1, SLIDE = 2, NO_VIA = 3 };
enum On : uint8_t { ON_SHIFT = 0, ON_SLIDE = 1, ON_RELEASE = 2, ON_PEDAL_DOWN = 3, ON_PEDAL_UP = 4, ON_NONE = 5 };

struct Smp {
  std::optional<std::pair<double, double>> loop;  // start and end frame
  std::array<std::shared_ptr<const Pcm>, 2> pcm;  // outputs 1 and 2
  double ratio = 1.0;
  double end = 0.0;
  double start = 0.0;
  float gain = 1.0f;
};

namespace load {

struct Layer {
  std::vector<Smp> smps;
  uint16_t id = 0;  // round-robin id
  uint8_t lo = 1, hi = 127;
};

struct Zone {
  std::vector<Layer> layers;
  int16_t from = -1;
  uint8_t root = 60;
  uint8_t lo = 60, hi = 60;
  uint8_t string = NO_STRING;
  uint8_t fret = 0;

  // [audio-thread] The layer for a velocity: the first holding it; else layer 0 below the first
  // layer's lowest, the last one otherwise (0 for a zone without layers).
  size_t layer_for(int vel) const {
    for (size_t i = 0; i < layers.size(); ++i)
      if (layers[i].lo <= vel && vel <= layers[i].hi) return i;
    if (layers.empty() || vel < layers.front().lo) return 0;
    return layers.size() - 1;
  }
};

struct Art {
  std::optional<size_t> for_index;
  std::string id;
  std::string name;
  std::vector<Zone> zones;
  std::optional<uint8_t> keyswitch;
  bool stack = false;
  Via via = NO_VIA;
  Kind kind = SUSTAIN;
  On on = ON_NONE;
};

}  // namespace load

struct Inst {
  std::filesystem::path folder;
  Manifest manifest;
  std::vector<load::Art> arts;
  std::vector<size_t> playable;
  std::vector<std::vector<size_t>> legato, release, noise;  // per articulation
  std::vector<std::string> problems;
  std::vector<std::array<uint64_t, 2>> art_hashes;  // name_hash of each articulation's id and name
  uint64_t key = 0;
  std::array<int16_t, 128> keyswitch{};
  std::array<uint8_t, MAX_STRINGS> open{};
  uint32_t strings = 0;
  uint32_t outputs = 1;
  uint32_t layers = 0;
  uint64_t bytes = 0;
  double load_ms = 0.0;
  float rate = 48000.0f;
  uint8_t frets = 0;

  // [audio-thread] The best zone of articulation `art` for `note` (a string and the note being
  // left, when given, weigh in); none when no zone is within reach.
  std::optional<size_t> zone_for(size_t art, int note, std::optional<uint8_t> string, std::optional<int> from) const;
  // [audio-thread] The zone whose root is nearest to `note`; none only without zones.
  std::optional<size_t> zone_near(size_t art, int note, std::optional<uint8_t> string) const;
};

// SipHash-1-3 (zero keys) of the lower-cased text and one 0xFF byte; never 0.
uint64_t name_hash(std::string_view text);

namespace load {

// The ranges the instrument's level and each take's gain and tuning play within. A take's gain
// evens out its neighbours; raising it past +24 dB only makes a wild value loud.
inline constexpr ValueRange LEVEL_DB{-48.0, 48.0, 0.0};
inline constexpr ValueRange GAIN_DB{-96.0, 24.0, 0.0};
inline constexpr ValueRange TUNE_CENTS{-100.0, 100.0, 0.0};

// [loader thread] One file decoded and resampled to `rate`, with the file's own rate.
Result<std::pair<std::shared_ptr<const Pcm>, double>> load_pcm(const std::filesystem::path& path, double rate);

// [loader thread] Whether the instrument's samples, as long as their files declare them, fit the
// process's sample memory budget beside what it holds (dsp/sample_budget.h). Headers only.
Status fits_sample_budget(const std::filesystem::path& folder, const Manifest& manifest, double rate);

// [loader thread] The instrument of `manifest` in `folder`, decoded on up to four workers;
// `progress` receives the fraction of files decoded as the bits of a float. Never fails as a
// whole: a file that is refused or fails to decode adds a line to `problems`.
Inst load(uint64_t key, const std::filesystem::path& folder, const Manifest& manifest,
          std::atomic<uint32_t>* progress, double rate);

}  // namespace load

}  // namespace plenvor::dsp::sampled
