/*
 * Builds the messages that explain silence, for two stages. Before an instrument is loaded,
 * unplayable() turns the wanted state into a first line and then scans the instruments folder for
 * manifests that fail to read. After loading, instrument_problems() sums up what the instrument
 * recorded about itself and checks whether any sample has data. File system queries report through
 * error codes, so a folder that cannot be listed just adds no lines.
 */
#include "dsp/sampled/reasons.h"

#include <system_error>

#include "dsp/sampled/library.h"
#include "text/utf8.h"

namespace plenvor::dsp::sampled {
namespace {

namespace fs = std::filesystem;

constexpr size_t NAMED_PROBLEMS = 5;

// For display only: the conversion may lose bytes, so the text must not be used as a path again.
std::string shown(const fs::path& p) { return text::lossy_utf8(p.native()); }

// Also false for a plain file and when the query itself fails.
bool is_folder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// The messages of the manifests under `root` (one grouping folder deep, as the library looks)
// that do not read.
std::vector<std::string> unreadable_manifests(const fs::path& root) {
  std::vector<std::string> out;
  std::error_code ec;
  // True as soon as the folder has a manifest, readable or not; the caller then does not search
  // inside it.
  auto look = [&](const fs::path& folder) {
    std::error_code file_ec;
    if (!fs::is_regular_file(folder / "instrument.json", file_ec)) return false;
    if (auto m = Manifest::read(folder); !m) out.push_back(m.error().message);
    return true;
  };
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!is_folder(it->path()) || look(it->path())) continue;
    // Its own error code, so that one unreadable subfolder does not end the outer scan.
    std::error_code inner_ec;
    for (fs::directory_iterator inner(it->path(), inner_ec), stop; !inner_ec && inner != stop; inner.increment(inner_ec))
      if (is_folder(inner->path())) look(inner->path());
  }
  return out;
}

}  // namespace

std::vector<std::string> unplayable(const State& state) {
  const fs::path root = instruments_root();
  std::string first;
  // An empty folder text counts as none and falls through to the id.
  if (state.instrument && !state.instrument->empty()) {
    first = "no instrument to play: the folder " + *state.instrument +
            (is_folder(fs::path(*state.instrument)) ? " holds no instrument.json" : " does not exist");
    if (state.id) first += ", and no instrument '" + *state.id + "' is installed in " + shown(root);
  } else if (state.id) {
    first = "no instrument to play: no instrument '" + *state.id + "' is installed in " + shown(root);
  } else if (!is_folder(root)) {
    return {"no instrument to play: the instruments folder " + shown(root) +
            " does not exist (put an instrument folder with an instrument.json there, or set "
            "PLENVOR_INSTRUMENTS_DIR)"};
  } else {
    first = "no instrument to play: no instrument folder in " + shown(root) + " holds an instrument.json that reads";
  }
  std::vector<std::string> lines{first};
  // A wanted folder or id gets here without the root having been checked.
  if (is_folder(root))
    for (std::string& m : unreadable_manifests(root)) lines.push_back(std::move(m));
  return lines;
}

std::vector<std::string> instrument_problems(const Inst& inst) {
  std::vector<std::string> lines;
  const std::string& name = inst.manifest.name;
  for (size_t i = 0; i < inst.problems.size() && i < NAMED_PROBLEMS; ++i)
    lines.push_back("instrument '" + name + "': " + inst.problems[i]);
  // Seven problems give five lines and then "2 more problems".
  if (inst.problems.size() > NAMED_PROBLEMS)
    lines.push_back("instrument '" + name + "': " + std::to_string(inst.problems.size() - NAMED_PROBLEMS) +
                    " more problems");
  // One channel of one sample is enough to count as playable.
  bool any = false;
  for (const load::Art& art : inst.arts)
    for (const load::Zone& zone : art.zones)
      for (const load::Layer& layer : zone.layers)
        for (const Smp& smp : layer.smps) any = any || smp.pcm[0] || smp.pcm[1];
  if (!any)
    lines.push_back(inst.arts.empty() ? "instrument '" + name + "' has no articulations to play"
                                      : "instrument '" + name + "' has no sample that loaded: it plays nothing");
  return lines;
}

}  // namespace plenvor::dsp::sampled
