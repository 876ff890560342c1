/*
 * Builds a playable Kit from a manifest, a list of assignments and the sample files. effective
 * merges the assignments into a copy of the manifest; names_files_inside and fits_sample_budget
 * then judge the result before load decodes it. All three of the latter gather their files through
 * collect_files, so they agree on which files count. Decoded samples are shared between kits
 * through a process-wide map of weak references, guarded by its mutex. Inside load the order is
 * fixed: decode, build the pads, then draw the overviews.
 */
#include "dsp/tonnell/kit/loading.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <variant>

#include "assets/decode.h"
#include "dsp/value_range.h"
#include "assets/resample.h"
#include "dsp/file_jobs.h"
#include "dsp/tonnell/kit/paths.h"
#include "hash/siphash.h"
#include "text/case.h"
#include "text/utf8.h"
#include "workers/bundle_static.h"

namespace plenvor::dsp::tonnell::kit {

namespace fs = std::filesystem;

uint32_t progress_bits(float fraction) { return std::bit_cast<uint32_t>(fraction); }
float progress_value(uint32_t bits) { return std::bit_cast<float>(bits); }

// Lower-cased first, so names that differ only in case hash alike.
uint64_t name_hash(std::string_view text) {
  hash::SipHasher13 h;
  h.write(text::to_lower(text));
  h.write_u8(0xFF);
  return h.finish();
}

// ---------------------------------------------------------------------------------------------
// Assignments

namespace {

// Clamps both ends to 1..127 and swaps them when reversed: (90, 40) becomes 40..90, and (0, 200)
// becomes 1..127.
VelRange ordered_range(VelRange vel) {
  auto in_range = [](uint8_t v) { return static_cast<uint8_t>(std::clamp<int>(v, 1, 127)); };
  VelRange r{in_range(vel.first), in_range(vel.second)};
  if (r.second < r.first) std::swap(r.first, r.second);
  return r;
}

// The stem of the file's last name component, "Sample" when it has none.
std::string display_stem(const std::string& file) {
  const fs::path name = fs::path(file).filename();
  if (name.empty() || name == "." || name == "..") return "Sample";
  return text::lossy_utf8(name.stem().native());
}

// Cuts the new range out of the layers already there, then inserts it. A layer over 1..127 with a
// new range of 60..80 becomes 1..59, 60..80 and 81..127, and both outer parts keep the old round
// robins. A layer wholly inside the new range disappears. The bounds cannot wrap, since lo - 1 is
// taken only when a layer starts below lo, and hi + 1 only when one ends above hi.
void add_layer(PadDef& pad, VelRange range, const RrDef& rr) {
  const auto [lo, hi] = range;
  std::vector<LayerDef> kept;
  for (const LayerDef& l : pad.layers) {
    const auto [a, b] = l.vel;
    if (b < lo || a > hi) {
      kept.push_back(l);
      continue;
    }
    if (a < lo) kept.push_back(LayerDef{{a, static_cast<uint8_t>(lo - 1)}, l.rr});
    if (b > hi) kept.push_back(LayerDef{{static_cast<uint8_t>(hi + 1), b}, l.rr});
  }
  kept.push_back(LayerDef{range, {rr}});
  std::stable_sort(kept.begin(), kept.end(), [](const LayerDef& x, const LayerDef& y) { return x.vel.first < y.vel.first; });
  pad.layers = std::move(kept);
}

void apply(Manifest& k, const Assign& a) {
  const bool known_mic = a.mic && std::find(k.mics.begin(), k.mics.end(), *a.mic) != k.mics.end();
  // A microphone the kit does not list falls back to its first one, because round_robin looks
  // files up only under listed names.
  const std::string mic = known_mic ? *a.mic : (k.mics.empty() ? main_mic().front() : k.mics.front());
  const RrDef rr{{{mic, a.file}}, 0.0f};
  const std::string stem = display_stem(a.file);
  auto found = std::find_if(k.pads.begin(), k.pads.end(), [&](const PadDef& p) { return p.note == a.note; });
  if (found == k.pads.end()) {
    k.pads.push_back(PadDef{a.note, a.name.value_or(stem), "perc", std::nullopt, {}, {}});
    std::stable_sort(k.pads.begin(), k.pads.end(), [](const PadDef& x, const PadDef& y) { return x.note < y.note; });
    // Searched again because push_back may move the vector's storage and the sort may move the new
    // pad.
    found = std::find_if(k.pads.begin(), k.pads.end(), [&](const PadDef& p) { return p.note == a.note; });
  }
  PadDef& pad = *found;
  if (a.name) pad.name = *a.name;
  // Without a layer index the last layer is meant. A pad with no layers gives index 0, which is
  // not within, so "rr" and "layer" then put one layer over 1..127 in place, as they do for an
  // index past the end.
  const size_t li = a.layer.value_or(pad.layers.empty() ? 0 : pad.layers.size() - 1);
  const bool within = li < pad.layers.size();
  const std::vector<LayerDef> whole{LayerDef{{1, 127}, {rr}}};
  if (a.mode == "rr") {
    if (within) pad.layers[li].rr.push_back(rr);
    else pad.layers = whole;
  } else if (a.mode == "layer") {
    if (within) pad.layers[li].rr = {rr};
    else pad.layers = whole;
  } else if (a.mode == "add_layer") {
    add_layer(pad, a.vel ? ordered_range(*a.vel) : VelRange{100, 127}, rr);
  } else {
    // Any other mode, an empty one included, replaces all the pad's layers and, unless the
    // assignment brings a name, renames the pad after the file.
    pad.layers = whole;
    if (!a.name) pad.name = stem;
  }
}

}  // namespace

Manifest effective(const Manifest& manifest, const std::vector<Assign>& assigns) {
  Manifest k = manifest;
  // Applied in list order, so a later assignment works on the pads and layers that earlier ones
  // left.
  for (const Assign& a : assigns) apply(k, a);
  k.normalise();
  return k;
}

// ---------------------------------------------------------------------------------------------
// The sample cache

namespace {

struct SampleCache {
  std::mutex mutex;
  // Weak references, so the map alone keeps no sample in memory; it lives as long as some kit
  // holds it.
  std::map<std::pair<std::string, uint64_t>, std::weak_ptr<const Pcm>> map;
};

workers::BundleStatic<SampleCache> the_sample_cache;

SampleCache& sample_cache() { return the_sample_cache.get(); }

// Rounds as LoadSpec::key does, so requests that share a key also share their samples.
uint64_t whole_rate(double rate) { return rate > 0.0 ? static_cast<uint64_t>(std::llround(std::min(rate, 1e18))) : 0; }

// Whether the file is held decoded at this rate already (and so costs a new load nothing).
bool sample_alive(const fs::path& path, double rate) {
  SampleCache& cache = sample_cache();
  std::lock_guard lock(cache.mutex);
  const auto found = cache.map.find({path.native(), whole_rate(rate)});
  return found != cache.map.end() && !found->second.expired();
}

}  // namespace

// Returns the held sample if one is alive, and otherwise decodes, resamples if needed, encodes and
// stores it. The mutex is free during the decoding, so other files can load meanwhile; two threads
// that miss the same key may both decode it, and the later entry stays in the map.
Result<std::shared_ptr<const Pcm>> load_sample(const fs::path& path, double rate) {
  const std::pair<std::string, uint64_t> key{path.native(), whole_rate(rate)};
  SampleCache& cache = sample_cache();
  {
    std::lock_guard lock(cache.mutex);
    const auto found = cache.map.find(key);
    if (found != cache.map.end())
      if (auto alive = found->second.lock()) return alive;
  }
  // Asked only after the lookup, so a sample already held is returned even when decoding is
  // refused.
  if (Status allowed = decode_allowed(); !allowed) return allowed.error();
  auto decoded = assets::decode_to_play(path.native(), MAX_SAMPLE_FRAMES);
  if (!decoded) return decoded.error();
  auto& d = *decoded;
  double stored_rate = d.sample_rate;
  // Only files above the wanted rate are converted. At 48000 a 96000 Hz file is stored at 48000,
  // while a 44100 Hz file keeps its own rate, which the Pcm carries along. The half hertz avoids
  // resampling over a rounding difference.
  if (d.sample_rate > rate + 0.5) {
    auto resampled = assets::resample(std::move(d.channels), d.sample_rate, rate);
    if (!resampled) return resampled.error();
    d.channels = std::move(resampled).value();
    stored_rate = rate;
  }
  auto pcm = std::make_shared<const Pcm>(Pcm::encode(d.channels, static_cast<float>(stored_rate)));
  d.channels.clear();
  std::lock_guard lock(cache.mutex);
  // Sweeping dead entries at each insert keeps the map from growing with samples no kit holds any
  // more.
  std::erase_if(cache.map, [](const auto& entry) { return entry.second.expired(); });
  cache.map[key] = pcm;
  return pcm;
}

// ---------------------------------------------------------------------------------------------
// Loading

namespace {

// Folds only A to Z; other bytes, such as those of accented letters in UTF-8, must match exactly.
bool same_ascii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return low(x) == low(y);
         });
}

bool is_muted(const std::vector<std::string>& muted, std::string_view mic) {
  return std::any_of(muted.begin(), muted.end(), [&](const std::string& m) { return same_ascii(m, mic); });
}

using Job = FileJob<std::shared_ptr<const Pcm>>;
using Files = FileJobs<std::shared_ptr<const Pcm>>;

Files collect_files(const fs::path& dir, const Manifest& k, const std::vector<std::string>& muted,
                    const std::vector<Assign>& assigns) {
  Files files;
  const std::string over = "more than " + std::to_string(MAX_SAMPLE_FILES) + " sample files, the limit of one kit";
  auto add = [&](const std::string& name) {
    // An absolute name is taken as it stands only when an assignment names exactly that file.
    // Every other name goes through confined_file, and a refusal stays with its job for the
    // callers to read.
    const bool trusted = !name.empty() && name[0] == '/' &&
                         std::any_of(assigns.begin(), assigns.end(), [&](const Assign& a) { return a.file == name; });
    files.add(name, trusted ? Result<fs::path>(fs::path(name)) : confined_file(dir, name), MAX_SAMPLE_FILES, over);
  };
  for (const PadDef& p : k.pads)
    for (const LayerDef& l : p.layers)
      for (const RrDef& r : l.rr)
        for (const auto& [mic, name] : r.files)
          if (!is_muted(muted, mic)) add(name);
  return files;
}

void decode_all(std::vector<Job>& jobs, double rate, std::atomic<uint32_t>* progress) {
  decode_jobs(jobs, worker_count(MAX_DECODERS, 4), progress, [&](const fs::path& path) { return load_sample(path, rate); });
}

// The frame value of a stored sample for the overview: the mean of the first two stored channels of
// a sample whose source had two or more (a folded one counts its single channel twice).
float frame_value(const Pcm& pcm, size_t frame) {
  // Samples lie channel after channel, and each block of a channel has its own scale, which turns
  // the stored number back into a level.
  auto value = [&](size_t c) { return static_cast<float>(pcm.data[c * pcm.frames + frame]) * pcm.scales[c * pcm.blocks + frame / Pcm::BLOCK]; };
  if (pcm.chans == 0 || frame >= pcm.frames) return 0.0f;
  if (!pcm.multi) return value(0);
  return (value(0) + value(pcm.chans - 1)) * 0.5f;
}

void draw_overview(Rr& rr) {
  std::vector<const Pcm*> present;
  for (const auto& p : rr.pcms)
    if (p) present.push_back(p.get());
  if (rr.seconds <= 0.0 || present.empty()) {
    rr.overview.assign(MIN_OVERVIEW, {0.0f, 0.0f});
    return;
  }
  // One point per millisecond, held between MIN_OVERVIEW and MAX_OVERVIEW.
  const auto n = static_cast<size_t>(std::clamp(std::trunc(rr.seconds * 1000.0), double(MIN_OVERVIEW), double(MAX_OVERVIEW)));
  double top = 0.0;
  for (const Pcm* p : present) top = std::max(top, static_cast<double>(p->rate));
  rr.overview.resize(n);
  for (size_t i = 0; i < n; ++i) {
    // Point i covers the frames from a up to b, counted at the highest rate present. With 1000
    // points over one second at 48000 Hz, point 0 spans frames 0 to 47 and point 1 spans 48 to 95.
    // The floor of a + 1 gives every point at least one frame when points outnumber frames.
    const auto a = static_cast<int64_t>(rr.seconds * static_cast<double>(i) / static_cast<double>(n) * top);
    const int64_t b = std::max(static_cast<int64_t>(rr.seconds * static_cast<double>(i + 1) / static_cast<double>(n) * top), a + 1);
    // Starting from 0 makes each range include silence, so lo is never above 0 and hi never below
    // it.
    float lo = 0.0f, hi = 0.0f;
    for (int64_t j = a; j < b; ++j) {
      float sum = 0.0f;
      for (const Pcm* p : present) {
        // Maps the frame to the same moment in a sample of another rate: frame 48 at 48000 Hz is
        // frame 24 at 24000 Hz. Past the end of a shorter sample frame_value gives 0.
        const auto k = static_cast<int64_t>(static_cast<double>(j) / top * static_cast<double>(p->rate));
        if (k >= 0) sum += frame_value(*p, static_cast<size_t>(k));
      }
      lo = std::min(lo, sum);
      hi = std::max(hi, sum);
    }
    rr.overview[i] = {lo, hi};
  }
}

// Every round robin's overview and peak, spread over the same pool as decoding, and their bytes.
void draw_overviews(Kit& kit) {
  std::vector<Rr*> all;
  for (Pad& p : kit.pads)
    for (Layer& l : p.layers)
      for (Rr& r : l.rrs) all.push_back(&r);
  std::atomic<size_t> next{0};
  run_pool(worker_count(MAX_DECODERS, 4), [&] {
    // The shared counter hands each index to one worker, so no two threads write the same round
    // robin.
    for (size_t i = next.fetch_add(1); i < all.size(); i = next.fetch_add(1)) {
      Rr& rr = *all[i];
      draw_overview(rr);
      for (const auto& [lo, hi] : rr.overview) rr.peak = std::max({rr.peak, hi, -lo});
    }
  });
  // Summed after the pool has run, since kit.bytes is not atomic. Each point is two floats, 8
  // bytes.
  for (const Rr* rr : all) kit.bytes += 8 * rr->overview.size();
}

struct Builder {
  const Manifest& k;
  const std::vector<std::string>& muted;
  const Files& files;
  Kit& kit;
  // Samples already added to kit.bytes: one used by several round robins is counted once.
  std::set<const Pcm*> counted;
  float level;

  // The round robin, or none when it is to be dropped.
  std::optional<Rr> round_robin(const RrDef& def) {
    Rr rr;
    for (const std::string& mic : k.mics) {
      std::shared_ptr<const Pcm> pcm;
      const auto file = def.files.find(mic);
      if (file != def.files.end() && !is_muted(muted, mic)) {
        const Job& job = files.of(file->second);
        // A refused or undecodable file becomes a line in kit.errors and does not stop the load.
        if (job.refused) {
          kit.errors.push_back(file->second + ": " + *job.refused);
        } else if (!job.result) {
          kit.errors.push_back(file->second + ": " + job.result.error().message);
        } else {
          pcm = *job.result;
          if (counted.insert(pcm.get()).second) kit.bytes += pcm->memory();
        }
      }
      if (pcm && pcm->rate > 0.0f) rr.seconds = std::max(rr.seconds, static_cast<double>(pcm->frames) / pcm->rate);
      // Pushed even when null, so that pcms keeps one entry per microphone in the order of k.mics,
      // the order load also uses for mic_hashes.
      rr.pcms.push_back(std::move(pcm));
    }
    const bool audible = std::any_of(def.files.begin(), def.files.end(), [&](const auto& f) { return !is_muted(muted, f.first); });
    // Drops a round robin that should sound but got no usable sample. One whose files are all
    // muted stays, with zero seconds, so muting does not remove its layer or pad.
    if (rr.seconds <= 0.0 && audible) return std::nullopt;
    // Decibels become a factor, about 0.5 for -6 dB, multiplied by the kit's own level.
    rr.gain = level * std::pow(10.0f, static_cast<float>(dsp::in_range(def.gain_db, RR_GAIN_DB)) / 20.0f);
    return rr;  // its overview is drawn once every round robin is known (draw_overviews)
  }

  void pads() {
    kit.note_map.fill(NO_PAD);
    for (const PadDef& def : k.pads) {
      Pad pad{def.note, def.name, def.group, def.choke, {}};
      for (const LayerDef& ldef : def.layers) {
        Layer layer{ldef.vel, {}};
        for (const RrDef& rdef : ldef.rr)
          if (auto rr = round_robin(rdef)) layer.rrs.push_back(std::move(*rr));
        if (!layer.rrs.empty()) pad.layers.push_back(std::move(layer));
      }
      // A pad left without layers gets no entry, so its note stays at NO_PAD. Notes above 127 are
      // left out before note_map is indexed.
      if (pad.layers.empty() || def.note > 127) continue;
      // Takes the size before push_back, which is the index the pad is about to get.
      kit.note_map[def.note] = static_cast<uint16_t>(kit.pads.size());
      kit.pads.push_back(std::move(pad));
    }
  }
};

}  // namespace

plenvor::Status names_files_inside(const fs::path& dir, const Manifest& manifest, const std::vector<std::string>& muted_mics,
                                   const std::vector<Assign>& assigns) {
  const Files files = collect_files(dir, manifest, muted_mics, assigns);
  for (const auto& [name, at] : files.by_name)
    if (files.jobs[at].refused == OUTSIDE_KIT_FOLDER)
      return Error{"kit.json names " + name + ", " + OUTSIDE_KIT_FOLDER + ": a kit plays only the files in its own folder"};
  return {};
}

plenvor::Status fits_sample_budget(const fs::path& dir, const Manifest& manifest, const std::vector<std::string>& muted_mics,
                          double rate, const std::vector<Assign>& assigns) {
  const Files files = collect_files(dir, manifest, muted_mics, assigns);
  std::vector<fs::path> paths;
  for (const Job& job : files.jobs)
    if (!job.refused && !sample_alive(job.path, rate)) paths.push_back(job.path);
  // Files above the kit's rate are stored resampled down to it, others at their own.
  return dsp::fits_sample_budget("the kit", paths, [rate](double file_rate) { return std::min(file_rate, rate); });
}

Kit load(uint64_t key, const fs::path& dir, const Manifest& manifest, const std::vector<std::string>& muted_mics,
         std::atomic<uint32_t>* progress, double rate, const std::vector<Assign>& assigns) {
  const auto start = std::chrono::steady_clock::now();
  Files files = collect_files(dir, manifest, muted_mics, assigns);
  // Must come before build.pads, which reads each job's result.
  decode_all(files.jobs, rate, progress);
  Kit kit;
  const auto level_db = static_cast<float>(dsp::in_range(manifest.level_db, KIT_LEVEL_DB));
  Builder build{manifest, muted_mics, files, kit, {}, std::pow(10.0f, level_db / 20.0f)};
  build.pads();
  // Runs only once the pads are complete: it keeps pointers to round robins, and a growing vector
  // would leave them dangling.
  draw_overviews(kit);
  for (const std::string& mic : manifest.mics) kit.mic_hashes.push_back(name_hash(mic));
  kit.manifest = manifest;
  kit.dir = dir;
  kit.key = key;
  kit.rate = static_cast<float>(rate);
  kit.load_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return kit;
}

}  // namespace plenvor::dsp::tonnell::kit
