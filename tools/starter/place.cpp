/*
 * Installs a folder all at once or not at all, and adds up file sizes for the caller's report. The
 * folder is built in a work folder beside the target, which keeps the final rename within one
 * parent directory. A failed build removes the work folder and passes its error on.
 */
#include "starter/place.h"

#include <unistd.h>

#include <string>
#include <system_error>

namespace plenvor::starter {

namespace fs = std::filesystem;

Result<Outcome> place_folder(const fs::path& target, const std::function<Status(const fs::path& dir)>& build) {
  std::error_code ec;
  // symlink_status does not follow links, so even a link that points nowhere counts as present and
  // is kept.
  if (fs::exists(fs::symlink_status(target, ec))) return Outcome::kept;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return Error{"cannot make " + target.parent_path().string() + ": " + ec.message()};
  const fs::path work = target.parent_path() / ("." + target.filename().string() + ".part-" + std::to_string(::getpid()));
  fs::remove_all(work, ec);
  fs::create_directory(work, ec);
  if (ec) return Error{"cannot make " + work.string() + ": " + ec.message()};
  if (Status built = build(work); !built) {
    fs::remove_all(work, ec);
    return built.error();
  }
  // rename(2) refuses to replace a folder that holds anything, so one filled meanwhile stays.
  fs::rename(work, target, ec);
  // If something took the target's place during the build, the rename fails and the answer is
  // kept, not an error.
  if (ec) {
    fs::remove_all(work, ec);
    if (fs::exists(target)) return Outcome::kept;
    return Error{"cannot move the new folder to " + target.string()};
  }
  return Outcome::written;
}

uint64_t bytes_in(const fs::path& path) {
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) return fs::file_size(path, ec);
  uint64_t total = 0;
  for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) total += it->file_size(ec);
  return total;
}

}  // namespace plenvor::starter
