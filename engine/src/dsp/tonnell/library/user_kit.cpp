#include "dsp/tonnell/library/user_kit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "assets/decode.h"
#include "assets/resample.h"
#include "dsp/tonnell/kit/loading.h"
#include "dsp/tonnell/kit/manifest.h"
#include "dsp/tonnell/kit/paths.h"
#include "dsp/tonnell/library/flac.h"
#include "dsp/tonnell/library/installed.h"
#include "dsp/tonnell/mod/resolve.h"
#include "files/free_name.h"
#include "files/temp_file.h"
#include "text/ascii_case.h"
#include "text/case.h"
#include "text/trim.h"

namespace plenvor::dsp::tonnell::library {
namespace {

namespace fs = std::filesystem;

constexpr size_t ENCODERS = 4;

// A source sample as the save needs it: copied as it is, or its channels at 48 kHz (held only
// while its round robin is written) and the position of its first value above ONSET_LEVEL.
struct Source {
  bool copy = false;
  std::optional<size_t> onset;
  assets::Channels channels;
};

std::string cut_slug(std::string slug, size_t limit) {
  if (slug.size() > limit) slug.resize(limit);
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug;
}

std::string name_part(std::string_view text, const char* fallback) {
  const std::string slug = cut_slug(slugify(text), MAX_NAME_PART);
  return slug.empty() ? fallback : slug;
}

bool flac_extension(const fs::path& p) {
  std::string ext = p.extension().string();
  return ext.size() == 5 && text::same_ascii_case(ext, ".flac");
}

std::optional<size_t> onset_of(const assets::Channels& channels) {
  std::optional<size_t> first;
  for (const auto& ch : channels)
    for (size_t i = 0; i < ch.size() && (!first || i < *first); ++i)
      if (std::fabs(ch[i]) > ONSET_LEVEL) {
        first = i;
        break;
      }
  return first;
}

// Writes the round robins of the new kit into the work folder, each distinct source (at each
// trim it needs) once. Files are decoded here and encoded on up to ENCODERS threads.
class SampleWriter {
 public:
  SampleWriter(fs::path kit_dir, fs::path work, const std::vector<kit::Assign>& assigns)
      : kit_dir_(std::move(kit_dir)), work_(std::move(work)), assigns_(assigns) {}

  Result<kit::RrDef> round_robin(const kit::RrDef& rr, const std::string& prefix) {
    std::vector<std::pair<std::string, fs::path>> paths;  // mic, source; ascending mic names
    for (const auto& [mic, file] : rr.files) {
      auto path = source_path(file);
      if (!path) return path.error();
      if (auto loaded = load(*path); !loaded) return loaded.error();
      paths.emplace_back(mic, *path);
    }
    const size_t trim = trim_of(paths);
    kit::RrDef out;
    out.gain_db = rr.gain_db;
    for (const auto& [mic, path] : paths) {
      auto name = store(path, trim, prefix + "-" + name_part(mic, "mic"));
      if (!name) return name.error();
      out.files[mic] = *name;
    }
    for (const auto& [mic, path] : paths) sources_[path.native()].channels = {};
    return out;
  }

  // Waits for every encoding still running; the first failure in the order they began.
  Status finish() {
    Status first;
    for (auto& job : jobs_) {
      Status done = job.get();
      if (first && !done) first = std::move(done);
    }
    jobs_.clear();
    return first;
  }

  ~SampleWriter() { (void)finish(); }

 private:
  // The file a manifest names: the user's own absolute paths as they are, other names confined
  // to the kit folder as the loader takes them.
  Result<fs::path> source_path(const std::string& file) const {
    const bool users = !file.empty() && file[0] == '/' &&
                       std::any_of(assigns_.begin(), assigns_.end(), [&](const kit::Assign& a) { return a.file == file; });
    if (users) return fs::path(file);
    auto inside = kit::confined_file(kit_dir_, file);
    if (!inside) return Error{file + ": " + inside.error().message};
    return *inside;
  }

  Status load(const fs::path& path) {
    auto it = sources_.find(path.native());
    if (it != sources_.end() && (it->second.copy || !it->second.channels.empty())) return {};
    auto decoded = assets::decode_to_play(path.native(), kit::MAX_SAMPLE_FRAMES);
    if (!decoded) return Error{decoded.error().message};
    Source s;
    s.copy = flac_extension(path) && std::fabs(decoded->sample_rate - USER_KIT_RATE) <= 0.5;
    if (!s.copy) {
      auto at48 = assets::resample(std::move(decoded->channels), decoded->sample_rate, USER_KIT_RATE);
      if (!at48) return at48.error();
      s.channels = std::move(*at48);
      s.onset = onset_of(s.channels);
    }
    sources_[path.native()] = std::move(s);
    return {};
  }

  // One cut for all the mics of a round robin, so that they stay aligned: none when a mic's file
  // is copied as it is, else up to LEAD_IN samples before the earliest onset among them.
  size_t trim_of(const std::vector<std::pair<std::string, fs::path>>& paths) const {
    std::optional<size_t> earliest;
    for (const auto& [mic, path] : paths) {
      const Source& s = sources_.at(path.native());
      if (s.copy) return 0;
      if (s.onset && (!earliest || *s.onset < *earliest)) earliest = s.onset;
    }
    return earliest && *earliest >= LEAD_IN ? *earliest - LEAD_IN : 0;
  }

  Result<std::string> store(const fs::path& path, size_t trim, const std::string& stem) {
    Source& s = sources_.at(path.native());
    const auto key = std::make_pair(path.native(), s.copy ? 0 : trim);
    if (const auto it = saved_.find(key); it != saved_.end()) return it->second;
    const std::string name = unique(stem);
    std::error_code ec;
    if (s.copy) {
      fs::copy_file(path, work_ / name, fs::copy_options::overwrite_existing, ec);
      if (ec) return Error{"cannot copy " + kit::display(path) + ": " + ec.message()};
    } else {
      assets::Channels cut = s.channels;
      for (auto& ch : cut) ch.erase(ch.begin(), ch.begin() + static_cast<std::ptrdiff_t>(std::min(trim, ch.size())));
      if (auto written = encode(work_ / name, std::move(cut)); !written) return written.error();
    }
    saved_[key] = name;
    return name;
  }

  // Encodes on a thread of its own, at most ENCODERS at once; reports a failure of an earlier
  // encoding as soon as it is known.
  Status encode(fs::path path, assets::Channels channels) {
    while (jobs_.size() >= ENCODERS) {
      Status done = jobs_.front().get();
      jobs_.pop_front();
      if (!done) return done;
    }
    jobs_.push_back(std::async(std::launch::async, [path = std::move(path), channels = std::move(channels)] {
      return write_flac24(path, channels, static_cast<uint32_t>(USER_KIT_RATE));
    }));
    return {};
  }

  // "samples/<stem>.flac", or with "-2", "-3" ... when an earlier file has that name.
  std::string unique(const std::string& stem) {
    std::string name = "samples/" + stem + ".flac";
    for (int n = 2; used_.count(name); ++n) name = "samples/" + stem + "-" + std::to_string(n) + ".flac";
    used_.insert(name);
    return name;
  }

  fs::path kit_dir_;
  fs::path work_;
  const std::vector<kit::Assign>& assigns_;
  std::map<std::string, Source> sources_;
  std::map<std::pair<std::string, size_t>, std::string> saved_;
  std::set<std::string> used_;
  std::deque<std::future<Status>> jobs_;
};

// A pad's own settings with the user's overrides for its note over them, by field name.
kit::Values pad_settings(const kit::PadDef& pad, const state::State& s) {
  kit::Values out;
  auto put = [&](const kit::Values& values) {
    for (const auto& [key, x] : values)
      if (const auto row = state::field(key)) out[std::string(state::PAD_FIELDS[*row].name)] = x;
  };
  put(pad.settings);
  if (const auto it = s.pads.find(pad.note); it != s.pads.end())
    put(kit::Values(it->second.begin(), it->second.end()));
  return out;
}

// The kit's mic mix with the user's per-mic overrides over it.
std::map<std::string, kit::Values> mic_mix(const kit::Manifest& source, const state::State& s) {
  std::map<std::string, kit::Values> out = source.mix;
  for (const auto& [mic, values] : s.mics)
    for (const auto& [key, x] : values) out[mic][key] = x;
  return out;
}

kit::Manifest new_manifest(const kit::Manifest& source, const kit::Manifest& eff, const state::State& s,
                           const std::string& slug, std::string_view name, const std::optional<std::string>& category) {
  kit::Manifest m;
  m.id = slug;
  m.name = std::string(text::trim(name));
  m.category = category ? text::to_lower(*category) : source.category;
  m.tags = source.tags;
  m.about = source.about.empty() ? "Made from " + source.name : "Made from " + source.name + ". " + source.about;
  m.license = source.license;
  m.credit = source.credit;
  m.source = source.source;
  m.mics = eff.mics;
  m.level_db = source.level_db;
  m.mix = mic_mix(source, s);
  m.mixes = source.mixes;
  return m;
}

Status write_text(const fs::path& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Error{"cannot write " + kit::display(path) + ": " + std::strerror(errno)};
  size_t at = 0;
  int err = 0;
  while (at < text.size() && err == 0) {
    const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
    if (n > 0) at += static_cast<size_t>(n);
    else if (!(n < 0 && errno == EINTR)) err = n < 0 ? errno : ENOSPC;
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) return Error{"cannot write " + kit::display(path) + ": " + std::strerror(err)};
  return {};
}

void copy_licences(const fs::path& from, const fs::path& to) {
  for (const char* name : {"LICENSE.txt", "LICENSE", "LICENCE.txt"}) {
    std::error_code ec;
    if (fs::symlink_status(from / name, ec).type() == fs::file_type::regular)
      fs::copy_file(from / name, to / name, fs::copy_options::overwrite_existing, ec);
  }
}

// What a kit folder under "user" is to a save of the kit named `lower_name`: free, the kit of that
// very name (a save under its own name replaces it), or something to keep (a kit of another name
// that shares the slug, a kit.json this build cannot read, a file).
enum class Place { free, same_kit, taken };

Place place_of(const fs::path& folder, const std::string& lower_name) {
  std::error_code ec;
  const auto type = fs::symlink_status(folder, ec).type();
  if (type == fs::file_type::not_found) return Place::free;
  if (type != fs::file_type::directory) return Place::taken;
  const auto held = kit::Manifest::read(folder);
  return held && text::to_lower(text::trim(held->name)) == lower_name ? Place::same_kit : Place::taken;
}

Error move_failed(int err) { return Error{std::string("cannot move the kit into place: ") + std::strerror(err)}; }

// A save's work folder, removed with what is in it when the save ends, unless kept: once it has
// become the kit, or when what it holds is not the save's to remove.
class WorkFolder {
 public:
  explicit WorkFolder(fs::path path) : path_(std::move(path)) {}
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  ~WorkFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  void keep() { path_.clear(); }

 private:
  fs::path path_;
};

// Puts the finished work folder in place, in one step, as the first of "<slug>", "<slug>-2", ...
// that is free or holds the kit of this very name; that kit is swapped out and removed with the
// work folder afterwards. kit.json is written for the folder chosen (the kit's id is its name). A
// save that takes the chosen folder in the meantime makes this one choose again.
Result<fs::path> publish(WorkFolder& folder, const fs::path& user, const std::string& slug, kit::Manifest& m) {
  const fs::path work = folder.path();
  constexpr int MAX_KITS_OF_ONE_SLUG = 1000;
  constexpr int ATTEMPTS = 20;
  const std::string lower_name = text::to_lower(m.name);
  for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
    Place found = Place::taken;
    const auto name = files::first_free_name(slug, "-", "", MAX_KITS_OF_ONE_SLUG, [&](const std::string& n) {
      found = place_of(user / n, lower_name);
      return found != Place::taken;
    });
    if (!name)
      return Error{"cannot move the kit into place: " + std::to_string(MAX_KITS_OF_ONE_SLUG) +
                   " kits of other names already use this name's folder"};
    const fs::path target = user / *name;
    m.id = *name;
    if (auto written = write_text(work / "kit.json", kit::write_manifest(m)); !written) return written.error();
    const unsigned how = found == Place::free ? RENAME_NOREPLACE : RENAME_EXCHANGE;
    if (::renameat2(AT_FDCWD, work.c_str(), AT_FDCWD, target.c_str(), how) != 0) {
      const int err = errno;
      if (err == EEXIST || err == ENOTEMPTY || err == ENOENT) continue;  // another save came first
      return move_failed(err);
    }
    if (found == Place::free) folder.keep();
    if (found == Place::free || place_of(work, lower_name) == Place::same_kit) return target;
    // What was swapped out is no longer the kit of this name: it goes back and the choice is made again.
    if (::renameat2(AT_FDCWD, work.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
      folder.keep();
      return move_failed(errno);
    }
  }
  return Error{"cannot move the kit into place: other saves keep taking its folder"};
}

// Work folders that saves left behind when they could not clean up (a host that crashed or was
// killed): ".saving-" and ".old-" folders in "user" untouched for an hour. A save at work adds a
// file to its folder or its "samples" folder at least every few seconds.
void remove_stale_work(const fs::path& user) {
  constexpr auto STALE = std::chrono::hours(1);
  const auto now = fs::file_time_type::clock::now();
  std::error_code ec;
  for (fs::directory_iterator it(user, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(".saving-") && !name.starts_with(".old-")) continue;
    std::error_code time_ec;
    auto newest = fs::last_write_time(it->path(), time_ec);
    if (time_ec) continue;
    if (const auto samples = fs::last_write_time(it->path() / "samples", time_ec); !time_ec)
      newest = std::max(newest, samples);
    if (now - newest > STALE) {
      std::error_code gone;
      fs::remove_all(it->path(), gone);
    }
  }
}

Result<std::vector<kit::PadDef>> write_pads(const fs::path& dir, const fs::path& work, const kit::Manifest& eff,
                                            const state::State& s) {
  SampleWriter writer(dir, work, s.samples);
  std::vector<kit::PadDef> pads;
  for (const kit::PadDef& p : eff.pads) {
    kit::PadDef out{p.note, p.name, p.group, p.choke, {}, pad_settings(p, s)};
    const std::string pad = std::to_string(p.note) + "-" + name_part(p.name, "pad");
    for (size_t l = 0; l < p.layers.size(); ++l) {
      kit::LayerDef layer{p.layers[l].vel, {}};
      for (size_t r = 0; r < p.layers[l].rr.size(); ++r) {
        const std::string prefix = pad + "-v" + std::to_string(l + 1) + "-" + std::string(1, char('a' + r % 26));
        auto rr = writer.round_robin(p.layers[l].rr[r], prefix);
        if (!rr) return rr.error();
        layer.rr.push_back(std::move(*rr));
      }
      out.layers.push_back(std::move(layer));
    }
    pads.push_back(std::move(out));
  }
  if (auto written = writer.finish(); !written) return written.error();
  return pads;
}

}  // namespace

std::string user_slug(std::string_view name) { return cut_slug(slugify(name), MAX_SLUG); }

Result<fs::path> save_user_kit(const fs::path& root, const state::State& s, std::string_view name,
                               const std::optional<std::string>& category) {
  const auto dir = resolve_dir(s);
  if (!dir) return Error{"this Tonnell has no kit to save"};
  auto source = kit::Manifest::read(*dir);
  if (!source) return source.error();
  const kit::Manifest eff = kit::effective(*source, s.samples);
  const std::string slug = user_slug(name);
  if (slug.empty()) return Error{"give the kit a name"};

  const fs::path user = root / "user";
  std::error_code ec;
  fs::create_directories(user, ec);  // a failure shows in making the work folder
  remove_stale_work(user);
  // A work folder of this save's own: saves of one name side by side never share one.
  const auto made = files::make_temp_folder((user / (".saving-" + slug + "-")).string());
  if (!made) return Error{"cannot create " + kit::display(user / (".saving-" + slug)) + ": " + made.error().message};
  WorkFolder work(*made);
  fs::create_directory(work.path() / "samples", ec);
  if (ec) return Error{"cannot create " + kit::display(work.path()) + ": " + ec.message()};

  auto pads = write_pads(*dir, work.path(), eff, s);
  if (!pads) return pads.error();
  kit::Manifest m = new_manifest(*source, eff, s, slug, name, category);
  m.pads = std::move(*pads);
  copy_licences(*dir, work.path());
  return publish(work, user, slug, m);
}

}  // namespace plenvor::dsp::tonnell::library
