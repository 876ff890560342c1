// `plenvor-host summary FILE.wav ...`: one line per sound file, its length, peak and RMS, or that
// it is digital silence (status 1 when any is, or cannot be read).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/commands.h"
#include "host/wav.h"

namespace plenvor::host {
namespace {

double db(double x) { return 20.0 * std::log10(std::max(x, 1e-12)); }

}  // namespace

int cmd_summary(const Args& args) {
  if (args.positional.empty()) return usage("summary FILE.wav ...");
  int status = 0;
  for (const std::string& path : args.positional) {
    auto read = read_wav(path);
    if (!read) {
      std::fprintf(stderr, "plenvor-host: %s\n", read.error().message.c_str());
      status = 1;
      continue;
    }
    double peak = 0.0, sum = 0.0;
    size_t count = 0;
    for (const auto& ch : read->channels)
      for (float x : ch) {
        peak = std::max(peak, static_cast<double>(std::fabs(x)));
        sum += static_cast<double>(x) * x;
        ++count;
      }
    const double seconds = static_cast<double>(read->frames()) / read->rate;
    if (!std::isfinite(sum)) {
      std::printf("%s: %.1f s holding samples that are infinite or not a number\n", path.c_str(), seconds);
      status = 1;
    } else if (peak == 0.0) {
      std::printf("%s: %.1f s of digital silence\n", path.c_str(), seconds);
      status = 1;
    } else {
      std::printf("%s: %.1f s, peak %.1f dBFS, RMS %.1f dBFS\n", path.c_str(), seconds, db(peak),
                  db(std::sqrt(sum / static_cast<double>(count))));
    }
  }
  return status;
}

}  // namespace plenvor::host
