// plenvor-starter: installs the starter content into the user's folders, made here from the
// suite's own sounds (nothing is downloaded), so that Tonnell, Vorl and Chop have something to
// play on a fresh machine:
//   a drum kit in $PLENVOR_KITS_DIR (else ~/Music/Plenvor/Kits)/plenvor-starter-kit,
//   an instrument in $PLENVOR_INSTRUMENTS_DIR (else ~/Music/Plenvor/Instruments)/plenvor-starter-keys,
//   a recording in $PLENVOR_CHOPS_DIR (else ~/Music/Plenvor/Chops)/plenvor-starter-phrase.wav.
// Whatever of the same name is there already is kept. The output is the same on every run.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "dsp/chop/source.h"
#include "dsp/sampled/manifest.h"
#include "dsp/tonnell/library/places.h"
#include "starter/content.h"
#include "starter/place.h"

namespace {

namespace fs = std::filesystem;
using namespace plenvor;
using namespace plenvor::starter;

double megabytes(uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }

// One line saying what happened to `what` at `where`; false on a failure.
bool report(const char* what, const fs::path& where, const Result<Outcome>& outcome,
            std::chrono::steady_clock::time_point started) {
  if (!outcome) {
    std::fprintf(stderr, "plenvor-starter: %s: %s\n", what, outcome.error().message.c_str());
    return false;
  }
  if (*outcome == Outcome::kept) {
    std::printf("kept %s (%s is there already)\n", what, where.c_str());
    return true;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("installed %s in %s (%.1f MB, %.1f s)\n", what, where.c_str(), megabytes(bytes_in(where)), seconds);
  return true;
}

Result<Outcome> place_file(const fs::path& file) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(file, ec))) return Outcome::kept;
  if (Status s = write_recording(file); !s) return s.error();
  return Outcome::written;
}

}  // namespace

int main(int argc, char**) {
  if (argc != 1) {
    std::fprintf(stderr, "usage: plenvor-starter   (installs the starter kit, instrument and recording)\n");
    return 2;
  }
  bool ok = true;
  auto now = std::chrono::steady_clock::now;
  auto started = now();
  const fs::path kit = dsp::tonnell::library::kits_root() / KIT_FOLDER;
  ok = report("the starter drum kit", kit, place_folder(kit, write_kit), started) && ok;
  started = now();
  const fs::path keys = dsp::sampled::instruments_root() / INSTRUMENT_FOLDER;
  ok = report("the starter instrument", keys, place_folder(keys, write_instrument), started) && ok;
  started = now();
  const fs::path phrase = fs::path(dsp::chop::chops_root()) / RECORDING_FILE;
  ok = report("the starter recording", phrase, place_file(phrase), started) && ok;
  return ok ? 0 : 1;
}
