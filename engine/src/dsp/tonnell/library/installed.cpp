/*
 * Lists kits by reading the disk and picks one from a user's words. installed scans the root and
 * its "user" folder, and info turns one folder's manifest into a KitInfo with its size on disk.
 * find_installed first tries the words as a path and otherwise searches that list in passes of
 * falling strictness, comparing lower-cased text and the slug form. No list is kept between calls,
 * so a search by name walks the files of the listed kits again.
 */
#include "dsp/tonnell/library/installed.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "dsp/tonnell/kit/manifest.h"
#include "dsp/tonnell/kit/paths.h"
#include "engine/home.h"
#include "text/case.h"
#include "text/trim.h"
#include "text/utf8.h"

namespace plenvor::dsp::tonnell::library {

namespace fs = std::filesystem;

namespace {

bool is_kit_folder(const fs::path& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return ::stat((path / "kit.json").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<KitInfo> scan(const fs::path& folder, bool user) {
  std::vector<KitInfo> kits;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return kits;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.starts_with(".")) continue;  // also "." and ".."
    const fs::path path = folder / name;
    if (!is_kit_folder(path)) continue;
    if (auto kit = info(path, user)) kits.push_back(std::move(*kit));
  }
  ::closedir(d);
  std::vector<std::pair<std::string, size_t>> order;
  // readdir gives no fixed order. Sorting pairs of lower-cased name and index lower-cases each
  // name once and moves each KitInfo once; equal names keep the order they were read in.
  for (size_t i = 0; i < kits.size(); ++i) order.emplace_back(text::to_lower(kits[i].name), i);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<KitInfo> sorted;
  sorted.reserve(kits.size());
  for (const auto& o : order) sorted.push_back(std::move(kits[o.second]));
  return sorted;
}

// Whether `path` lies inside `folder`, component by component.
bool inside(const fs::path& path, const fs::path& folder) {
  const std::vector<std::string> p = kit::components(path), f = kit::components(folder);
  // The size test keeps std::equal from reading past the end of `p`. The folder itself counts as
  // inside, but "/kits/user2" is not inside "/kits/user".
  return p.size() >= f.size() && std::equal(f.begin(), f.end(), p.begin());
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

std::optional<KitInfo> info(const fs::path& dir, bool user) {
  auto manifest = kit::manifest(dir);
  if (!manifest) return std::nullopt;
  const kit::Manifest& m = **manifest;
  KitInfo k;
  k.id = m.id;
  k.name = m.name;
  k.category = !m.category.empty() ? text::to_lower(m.category) : user ? "user" : "electronic";
  k.tags = m.tags;
  k.about = m.about;
  k.license = m.license;
  k.credit = m.credit;
  k.source = m.source;
  k.mics = m.mics;
  k.dir = dir;
  k.pads = m.pads.size();
  k.bytes = dir_bytes(dir);  // the manifest may keep its samples anywhere inside the folder
  k.user = user;
  return k;
}

std::vector<KitInfo> installed(const fs::path& root) {
  std::vector<KitInfo> kits = scan(root, false);
  std::vector<KitInfo> user = scan(root / "user", true);
  kits.insert(kits.end(), std::make_move_iterator(user.begin()), std::make_move_iterator(user.end()));
  return kits;
}

std::optional<KitInfo> find_installed(const fs::path& root, std::string_view query) {
  // A path that holds kit.json settles the search: if its manifest cannot be read the answer is
  // none, with no fall back to names.
  const fs::path expanded = engine::shellexpand(query);
  struct stat st{};
  if (::stat((expanded / "kit.json").c_str(), &st) == 0 && S_ISREG(st.st_mode))
    return info(expanded, inside(expanded, root / "user"));
  const std::vector<KitInfo> kits = installed(root);
  const std::string key = text::to_lower(text::trim(query));
  const std::string slug = slugify(key);
  // Empty words are inside every name: a query that is empty, or whose slug is ("/", "!!"), never
  // matches by them.
  if (key.empty()) return std::nullopt;
  const bool by_slug = !slug.empty();
  // Each pass covers the whole list before a looser one starts, so an exact id late in the list
  // beats an exact name early in it. "Dune Hall" has the slug "dune-hall" and so already matches
  // that id here.
  for (const KitInfo& k : kits)
    if (text::to_lower(k.id) == key || (by_slug && k.id == slug)) return k;
  for (const KitInfo& k : kits)
    if (text::to_lower(k.name) == key) return k;
  for (const KitInfo& k : kits)
    if (contains(text::to_lower(k.name), key) || (by_slug && contains(k.id, slug))) return k;
  return std::nullopt;
}

std::string name_from_id(std::string_view id) {
  std::string out;
  size_t start = 0;
  // An end at the string's size sets start one past it, which ends the loop. Empty pieces add
  // nothing: "deep--dub" gives "Deep Dub".
  while (start <= id.size()) {
    size_t end = id.find_first_of("-_", start);
    if (end == std::string_view::npos) end = id.size();
    if (end > start) {
      if (!out.empty()) out += ' ';
      out += text::upper_first(id.substr(start, end - start));
    }
    start = end + 1;
  }
  return out;
}

std::string slugify(std::string_view name) {
  const std::string lower = text::to_lower(text::trim(name));
  std::string out;
  // For "Café Kit" the first byte of "é" adds a "-", its second byte and the space add none, and
  // the result is "caf-kit".
  for (char c : lower) {
    const bool ascii_alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (ascii_alnum) {
      out += c;
    } else if (!out.empty() && out.back() != '-') {
      out += '-';  // every byte of a longer character lands here too, and adds nothing more
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

uint64_t dir_bytes(const fs::path& dir) {
  uint64_t total = 0;
  std::vector<std::string> folders{dir.string()};
  while (!folders.empty()) {
    // Moved out before pop_back, which destroys the element. The list replaces recursion, so deep
    // trees do not use up the stack.
    const std::string folder = std::move(folders.back());
    folders.pop_back();
    DIR* d = ::opendir(folder.c_str());
    if (!d) continue;
    while (const dirent* e = ::readdir(d)) {
      const std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat st{};
      if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(st.st_mode))
        folders.push_back(folder + "/" + std::string(name));
      else
        total += static_cast<uint64_t>(st.st_size);
    }
    ::closedir(d);
  }
  return total;
}

}  // namespace plenvor::dsp::tonnell::library
