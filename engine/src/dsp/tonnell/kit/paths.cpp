/*
 * Splits paths into components, from which it builds memo keys and hashes, and resolves a kit's
 * file names to real files inside its folder. Splitting, keys and hashes work on the text alone,
 * so links and ".." stay unresolved there; only `confined_file` asks the file system.
 */
#include "dsp/tonnell/kit/paths.h"

#include <bit>
#include <system_error>

#include "text/utf8.h"

namespace plenvor::dsp::tonnell::kit {

namespace fs = std::filesystem;

// Empty parts vanish, as does "." after a slash, but ".." and a leading "." stay: "/a//./b/" gives
// "/", "a", "b".
std::vector<std::string> components(const fs::path& path) {
  const std::string& s = path.native();
  std::vector<std::string> out;
  size_t start = 0;
  if (!s.empty() && s[0] == '/') {
    out.emplace_back("/");
    start = 1;
  }
  bool after_separator = start > 0;
  while (start <= s.size()) {
    size_t end = s.find('/', start);
    if (end == std::string::npos) end = s.size();
    const std::string_view part(s.data() + start, end - start);
    const bool skipped = part.empty() || (part == "." && after_separator);
    if (!skipped) out.emplace_back(part);
    after_separator = true;
    start = end + 1;
  }
  return out;
}

std::string path_key(const fs::path& path) {
  std::string key;
  for (const std::string& c : components(path)) {
    // The root component is itself a slash, so none is added after it.
    if (!key.empty() && key.back() != '/') key += '/';
    key += c;
  }
  return key;
}

void hash_path(hash::SipHasher13& h, const fs::path& path) {
  uint64_t lengths = 0;
  for (const std::string& c : components(path)) {
    if (c == "/") continue;
    h.write(c);
    // The component bytes run together, so "ab/c" and "a/bc" both write "abc"; the rotated sum of
    // lengths tells them apart.
    lengths = std::rotr(lengths + c.size(), 2);
  }
  h.write_u64(lengths);
}

std::string display(const fs::path& path) { return text::lossy_utf8(path.native()); }

Result<fs::path> confined_file(const fs::path& dir, const std::string& file) {
  const fs::path name(file);
  if (file.empty() || name.is_absolute()) return Error{OUTSIDE_KIT_FOLDER};
  for (const fs::path& part : name)
    if (part == "..") return Error{OUTSIDE_KIT_FOLDER};
  std::error_code ec;
  const fs::path root = fs::canonical(dir, ec);
  if (ec) return Error{"cannot open the kit folder: " + ec.message()};
  // Resolves links and fails for a missing file, so a link inside the kit that leads elsewhere is
  // refused by the comparison below.
  const fs::path real = fs::canonical(dir / name, ec);
  if (ec) return Error{"cannot open " + display(dir / name) + ": " + ec.message()};
  // Component by component, so that "/kits/oak2" is not taken as inside "/kits/oak".
  auto r = root.begin();
  auto p = real.begin();
  for (; r != root.end(); ++r, ++p)
    if (p == real.end() || *p != *r) return Error{OUTSIDE_KIT_FOLDER};
  return real;
}

}  // namespace plenvor::dsp::tonnell::kit
