// Drum kit folders made by a test: a fresh folder under the system's temporary folder (named after
// the process and the test, so side-by-side runs never meet), holding a "kit.json" the test writes
// with an explicit modification time and sample files written as WAV. Removed with everything in
// it when the object goes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace plenvor::test {

class KitFolder {
 public:
  explicit KitFolder(std::string_view name = "kit");
  ~KitFolder();
  KitFolder(const KitFolder&) = delete;
  KitFolder& operator=(const KitFolder&) = delete;

  // The kit folder (below a per-test parent, which `outside` also uses).
  const std::filesystem::path& path() const { return path_; }
  // A path beside the kit folder, outside it.
  std::filesystem::path outside(std::string_view name) const { return parent_ / name; }

  // Writes "kit.json" and sets its modification time to `seconds` (file clocks are coarse: tests
  // that need a new time give one).
  void manifest(std::string_view text, int64_t seconds = 1'700'000'000) const;
  // Writes a 24-bit WAV below the kit folder: `channels` channels of `frames` frames of a decaying
  // tone of `peak`, the second channel at half the first's level.
  void wav(const std::filesystem::path& relative, size_t frames, double rate = 48000.0, size_t channels = 1,
           float peak = 0.5f) const;
  // Writes a 24-bit WAV of the given channels below the kit folder.
  void wav_data(const std::filesystem::path& relative, const std::vector<std::vector<float>>& channels,
                double rate = 48000.0) const;

 private:
  std::filesystem::path parent_;
  std::filesystem::path path_;
};

// The tone KitFolder::wav writes, channel `c`.
std::vector<float> kit_tone(size_t frames, double rate, size_t c, float peak);

}  // namespace plenvor::test
