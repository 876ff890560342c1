/*
 * Builds a temporary instruments tree and points an environment variable at it for the object's
 * lifetime. The constructor clears the parent folder and sets the variable; the destructor
 * restores the variable and deletes the tree. The variable belongs to the whole process, so other
 * threads see the change too.
 */
#include "support/instrument_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "assets/wav_writer.h"
#include "support/scratch_file.h"

namespace plenvor::test {

namespace fs = std::filesystem;

InstrumentRoot::InstrumentRoot() : parent_(scratch_file("instruments", "root")), root_(parent_ / "Instruments") {
  fs::remove_all(parent_);
  fs::create_directories(root_);
  // Copied into a string because the setenv below may invalidate the pointer getenv gave.
  if (const char* was = std::getenv("PLENVOR_INSTRUMENTS_DIR")) before_ = was;
  ::setenv("PLENVOR_INSTRUMENTS_DIR", root_.c_str(), 1);
}

InstrumentRoot::~InstrumentRoot() {
  if (before_) ::setenv("PLENVOR_INSTRUMENTS_DIR", before_->c_str(), 1);
  else ::unsetenv("PLENVOR_INSTRUMENTS_DIR");
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(parent_, ec);
}

fs::path InstrumentRoot::instrument(const fs::path& relative, std::string_view manifest, int64_t seconds) const {
  const fs::path folder = root_ / relative;
  fs::create_directories(folder);
  const fs::path file = folder / "instrument.json";
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << manifest;
  out.close();
  EXPECT_TRUE(out.good()) << "could not write " << file;
  // Set after the file is closed, since a later write would replace the time.
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  EXPECT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  return folder;
}

void InstrumentRoot::tone(const fs::path& file, double hz, size_t frames, double rate, float peak, size_t channels) {
  std::vector<float> x(frames);
  for (size_t i = 0; i < frames; ++i)
    x[i] = peak * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
  const std::vector<std::vector<float>> data(channels, x);
  fs::create_directories(file.parent_path());
  const auto written = assets::write_wav(file.string(), data, 24, rate);
  ASSERT_TRUE(written) << written.error().message;
}

// Equal temperament from note 69 at 440 Hz: note 81 gives 880 and note 57 gives 220.
double note_hz(double note) { return 440.0 * std::exp2((note - 69.0) / 12.0); }

}  // namespace plenvor::test
