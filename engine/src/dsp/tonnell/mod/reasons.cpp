/*
 * Turns a kit that cannot play, or plays only in part, into lines of text. unplayable starts from
 * a saved state: it asks resolve_dir for the folder, as spec_for does when loading, and explains
 * the step that failed, adding manifest errors found under the kits root when no folder turned up.
 * kit_problems starts from a kit already in memory and reads no files.
 */
#include "dsp/tonnell/mod/reasons.h"

#include <sys/stat.h>

#include <system_error>

#include "dsp/tonnell/kit/manifest.h"
#include "dsp/tonnell/library/places.h"
#include "dsp/tonnell/mod/resolve.h"
#include "text/utf8.h"

namespace plenvor::dsp::tonnell {
namespace {

namespace fs = std::filesystem;

// Failed files named one by one, before the rest are only counted.
constexpr size_t NAMED_FAILURES = 5;

// stat follows links, so a linked kit folder counts; a failed stat, whatever the cause, counts as
// no folder.
bool is_folder(const fs::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string shown(const fs::path& p) { return text::lossy_utf8(p.native()); }

// Where a kit named by id alone is looked for, and what is there.
std::string not_installed(const std::string& id) {
  const fs::path root = library::kits_root();
  if (!is_folder(root))
    return "no kit to play: the kits folder " + shown(root) +
           " does not exist (put a kit folder with a kit.json there, or set PLENVOR_KITS_DIR)";
  return "no kit to play: the kit '" + id + "' is not installed in " + shown(root);
}

// The messages of the kit folders in `root` and its "user" folder whose kit.json does not read.
std::vector<std::string> unreadable_manifests(const fs::path& root) {
  std::vector<std::string> out;
  for (const fs::path& folder : {root, root / "user"}) {
    std::error_code ec;
    // A folder that cannot be opened, such as an absent "user", sets ec and ends only its own
    // scan, without throwing.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code file_ec;
      if (!is_folder(it->path()) || !fs::is_regular_file(it->path() / "kit.json", file_ec)) continue;
      if (auto m = kit::Manifest::read(it->path()); !m) out.push_back(m.error().message);
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> unplayable(const state::State& s) {
  if (const auto dir = resolve_dir(s)) {
    // resolve_dir can accept a kit.json on its presence alone, so reading it may still fail here.
    if (auto m = kit::manifest(*dir); !m) return {m.error().message};
    return {};
  }
  std::vector<std::string> lines;
  if (s.kit) {
    const fs::path named(*s.kit);
    if (!is_folder(named)) {
      std::string line = "no kit to play: the kit folder " + *s.kit + " does not exist";
      if (const auto id = kit_identifier(s))
        line += ", and no kit '" + *id + "' is installed in " + shown(library::kits_root());
      lines.push_back(std::move(line));
    } else {
      // The folder exists but resolve_dir found no regular kit.json in it, and the id lookup gave
      // nothing either.
      lines.push_back("no kit to play: the folder " + *s.kit + " holds no kit.json");
    }
  } else {
    lines.push_back(not_installed(kit_identifier(s).value_or("")));
  }
  for (std::string& m : unreadable_manifests(library::kits_root())) lines.push_back(std::move(m));
  return lines;
}

std::vector<std::string> kit_problems(const kit::Kit& k) {
  std::vector<std::string> lines;
  const std::string& name = k.manifest.name;
  for (size_t i = 0; i < k.errors.size() && i < NAMED_FAILURES; ++i)
    lines.push_back("kit '" + name + "': " + k.errors[i]);
  // With 8 errors, five are named and this line counts 3; with exactly 5 it is left out.
  if (k.errors.size() > NAMED_FAILURES)
    lines.push_back("kit '" + name + "': " + std::to_string(k.errors.size() - NAMED_FAILURES) +
                    " more files failed");
  // One non-null pcm anywhere is enough; a kit without pads never enters the loops and gets its
  // own wording below.
  bool any = false;
  for (const kit::Pad& pad : k.pads)
    for (const kit::Layer& layer : pad.layers)
      for (const kit::Rr& rr : layer.rrs)
        for (const auto& pcm : rr.pcms) any = any || pcm != nullptr;
  if (!any)
    lines.push_back(k.manifest.pads.empty() ? "kit '" + name + "' has no pads to play"
                                            : "kit '" + name + "' has no sample that loaded: its pads are silent");
  return lines;
}

}  // namespace plenvor::dsp::tonnell
