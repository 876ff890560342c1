// Multi-sampled instrument folders made by a test: a fresh instruments root under the system's
// temporary folder (named after the process and the test), which PLENVOR_INSTRUMENTS_DIR points
// at while the object lives. Instrument folders below it hold an "instrument.json" the test writes
// and sine tones written as WAV. Everything is removed when the object goes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plenvor::test {

class InstrumentRoot {
 public:
  InstrumentRoot();
  ~InstrumentRoot();
  InstrumentRoot(const InstrumentRoot&) = delete;
  InstrumentRoot& operator=(const InstrumentRoot&) = delete;

  const std::filesystem::path& path() const { return root_; }
  // A path beside the root, outside it.
  std::filesystem::path outside(std::string_view name) const { return parent_ / name; }

  // Creates `relative` (an instrument folder, or a group and one inside it) and writes its manifest
  // with the modification time `seconds`; answers the folder.
  std::filesystem::path instrument(const std::filesystem::path& relative, std::string_view manifest,
                                   int64_t seconds = 1'700'000'000) const;
  // Writes a 24-bit WAV sine of `hz` at `peak`, `frames` long, at `rate` (both channels alike when
  // `channels` is 2).
  static void tone(const std::filesystem::path& file, double hz, size_t frames, double rate = 48000.0,
                   float peak = 0.5f, size_t channels = 1);

 private:
  std::filesystem::path parent_;
  std::filesystem::path root_;
  std::optional<std::string> before_;
};

// The frequency of a MIDI note.
double note_hz(double note);

}  // namespace plenvor::test
