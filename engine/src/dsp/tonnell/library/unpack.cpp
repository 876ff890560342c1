/*
 * Turns an archive's entry list into a kit folder in four steps the caller runs in order:
 * kit_prefix finds where the kit lies, plan picks and checks the names, unpack writes them, and
 * move_into_place swaps the folder in by renames. Planned entries point into the item list, so
 * that list must stay alive and unchanged until unpack returns.
 */
#include "dsp/tonnell/library/unpack.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "dsp/tonnell/kit/paths.h"
#include "dsp/tonnell/library/fetch.h"
#include "workers/workers.h"

namespace plenvor::dsp::tonnell::library {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view KIT_FILE = "kit.json";

bool skipped(std::string_view rel) {
  const size_t slash = rel.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? rel : rel.substr(slash + 1);
  return rel.starts_with("__MACOSX") || last.starts_with("._");
}

// Creates (never follows into an existing link: every folder below `work` is one we made) and
// fills one file.
Status write_entry(std::string_view archive, const Planned& p, const fs::path& target) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return Error{"cannot write " + kit::display(target) + ": " + std::strerror(errno)};
  Status s = unzip::inflate(archive, *p.item, [&](std::string_view piece) -> Status {
    while (!piece.empty()) {
      // write may take only part of the piece, so the loop goes on with the rest. A return of 0
      // sets no errno, hence EIO.
      const ssize_t n = ::write(fd, piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Error{"cannot write " + kit::display(target) + ": " + std::strerror(n < 0 ? errno : EIO)};
      piece.remove_prefix(static_cast<size_t>(n));
    }
    return {};
  });
  // The descriptor is closed either way; a close error is reported only when the writing went
  // well, so the first cause is kept.
  if (::close(fd) != 0 && s) return Error{"cannot write " + kit::display(target) + ": " + std::strerror(errno)};
  return s;
}

}  // namespace

std::optional<std::string> kit_prefix(const std::vector<unzip::Item>& items) {
  // A whole pass for the top level comes first, so a top "kit.json" wins wherever it is listed.
  for (const unzip::Item& it : items)
    if (it.name == KIT_FILE) return std::string();
  for (const unzip::Item& it : items) {
    const std::string_view name = it.name;
    // "Dune/kit.json" has 13 characters, and dropping the last 8 leaves "Dune/"; "a/Dune/kit.json"
    // has two slashes and is passed over.
    if (name.ends_with("/kit.json") && std::count(name.begin(), name.end(), '/') == 1)
      return std::string(name.substr(0, name.size() - KIT_FILE.size()));
  }
  return std::nullopt;
}

Result<std::vector<Planned>> plan(const std::vector<unzip::Item>& items, const std::string& prefix) {
  std::vector<Planned> out;
  for (const unzip::Item& it : items) {
    if (!it.name.starts_with(prefix)) continue;
    const std::string_view rel = std::string_view(it.name).substr(prefix.size());
    if (skipped(rel)) continue;
    std::optional<std::string> path = unzip::safe_path(rel);
    if (!path || it.link) return Error{"unsafe path in pack: " + it.name};
    out.push_back(Planned{&it, std::move(*path)});
  }
  return out;
}

Status unpack(std::string_view archive, const std::vector<Planned>& planned, const fs::path& work) {
  for (const Planned& p : planned) {
    if (workers::cancelled()) return Error{CANCELLED};
    const fs::path target = work / p.path;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return Error{ec.message()};
    if (Status s = write_entry(archive, p, target); !s) return s;
  }
  return {};
}

Status move_into_place(const fs::path& work, const fs::path& kit, const fs::path& aside) {
  std::error_code ec;
  // rename cannot replace a folder that has content, so a leftover `aside` must go first.
  fs::remove_all(aside, ec);
  // symlink_status looks at the link itself, so a dangling link at `kit` also counts as an earlier
  // copy.
  const bool earlier = fs::exists(fs::symlink_status(kit, ec));
  if (earlier && ::rename(kit.c_str(), aside.c_str()) != 0)
    return Error{std::string("cannot move the kit into place: ") + std::strerror(errno)};
  if (::rename(work.c_str(), kit.c_str()) != 0) {
    // Saved because the rename back may overwrite errno.
    const int reason = errno;
    if (earlier) ::rename(aside.c_str(), kit.c_str());
    return Error{std::string("cannot move the kit into place: ") + std::strerror(reason)};
  }
  if (earlier) fs::remove_all(aside, ec);
  return {};
}

}  // namespace plenvor::dsp::tonnell::library
