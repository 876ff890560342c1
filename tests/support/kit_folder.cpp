/*
 * Creates a throwaway kit folder and fills it with a manifest and WAV samples. The constructor
 * empties the parent folder before making the kit folder in it, so leftovers from an earlier run
 * do not survive, and the destructor deletes the parent with anything placed beside the kit.
 * Samples come from kit_tone or from the caller's own channels.
 */
#include "support/kit_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>

#include <gtest/gtest.h>

#include "assets/wav_writer.h"
#include "support/scratch_file.h"

namespace plenvor::test {

namespace fs = std::filesystem;

KitFolder::KitFolder(std::string_view name) : parent_(scratch_file("kits", name)), path_(parent_ / name) {
  fs::remove_all(parent_);
  fs::create_directories(path_);
}

KitFolder::~KitFolder() {
  // Takes the error instead of throwing, as a destructor must not throw.
  std::error_code ec;
  fs::remove_all(parent_, ec);
}

void KitFolder::manifest(std::string_view text, int64_t seconds) const {
  const fs::path file = path_ / "kit.json";
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the text, so good() covers the whole write and the time set next is not
  // overwritten by it.
  out.close();
  ASSERT_TRUE(out.good()) << "could not write " << file;
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

std::vector<float> kit_tone(size_t frames, double rate, size_t c, float peak) {
  std::vector<float> x(frames);
  // Channel 0 gets the full peak and any other channel half of it. The envelope falls to 1/e in
  // 0.05 s, which is 2400 frames at 48000 Hz.
  const float level = c == 0 ? peak : peak * 0.5f;
  for (size_t i = 0; i < frames; ++i)
    x[i] = level * std::exp(-static_cast<float>(i) / static_cast<float>(rate * 0.05)) *
           std::sin(static_cast<float>(2.0 * M_PI * 200.0 * static_cast<double>(i) / rate));
  return x;
}

void KitFolder::wav(const fs::path& relative, size_t frames, double rate, size_t channels, float peak) const {
  std::vector<std::vector<float>> data;
  for (size_t c = 0; c < channels; ++c) data.push_back(kit_tone(frames, rate, c, peak));
  const auto written = assets::write_wav((path_ / relative).string(), data, 24, rate);
  ASSERT_TRUE(written) << written.error().message;
}

void KitFolder::wav_data(const fs::path& relative, const std::vector<std::vector<float>>& channels,
                         double rate) const {
  fs::create_directories((path_ / relative).parent_path());
  const auto written = assets::write_wav((path_ / relative).string(), channels, 24, rate);
  ASSERT_TRUE(written) << written.error().message;
}

}  // namespace plenvor::test
