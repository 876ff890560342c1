#include "dsp/sampled/instrument.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "assets/decode.h"
#include "assets/resample.h"
#include "dsp/file_jobs.h"
#include "dsp/value_range.h"
#include "dsp/tonnell/kit/loading.h"

namespace plenvor::dsp::sampled {

namespace fs = std::filesystem;

std::optional<size_t> Inst::zone_for(size_t art, int note, std::optional<uint8_t> string, std::optional<int> from) const {
  if (art >= arts.size()) return std::nullopt;
  const auto& zones = arts[art].zones;
  std::optional<size_t> best;
  int best_cost = 0;
  for (size_t i = 0; i < zones.size(); ++i) {
    const load::Zone& z = zones[i];
    const int d = std::abs(int(z.root) - note);
    int base = 0;
    if (note < z.lo || note > z.hi) {
      if (d > 12) continue;
      base = 1000 + 10 * d;
    }
    int cost = base + d;
    if (string && z.string != NO_STRING && z.string != *string) cost += 300;
    if (from && z.from >= 0) cost += 4 * std::abs(int(z.from) - *from);
    if (!best || cost < best_cost) {
      best = i;
      best_cost = cost;
    }
  }
  return best;
}

std::optional<size_t> Inst::zone_near(size_t art, int note, std::optional<uint8_t> string) const {
  if (art >= arts.size()) return std::nullopt;
  const auto& zones = arts[art].zones;
  std::optional<size_t> best;
  int best_cost = 0;
  for (size_t i = 0; i < zones.size(); ++i) {
    int cost = std::abs(int(zones[i].root) - note);
    if (string && zones[i].string != NO_STRING && zones[i].string != *string) cost += 200;
    if (!best || cost < best_cost) {
      best = i;
      best_cost = cost;
    }
  }
  return best;
}

uint64_t name_hash(std::string_view text) {
  const uint64_t h = tonnell::kit::name_hash(text);
  return h == 0 ? 1 : h;
}

namespace load {

Result<std::pair<std::shared_ptr<const Pcm>, double>> load_pcm(const fs::path& path, double rate) {
  if (Status allowed = decode_allowed(); !allowed) return allowed.error();
  auto decoded = assets::decode_to_play(path.native(), MAX_SAMPLE_FRAMES);
  if (!decoded) return decoded.error();
  const double src = decoded->sample_rate;
  std::vector<std::vector<float>> channels = std::move(decoded->channels);
  if (std::fabs(src - rate) > 0.5) {
    auto resampled = assets::resample(std::move(channels), src, rate);
    if (!resampled) return resampled.error();
    channels = std::move(resampled).value();
  }
  auto pcm = std::make_shared<const Pcm>(Pcm::encode(channels, static_cast<float>(rate)));
  return std::pair{std::move(pcm), src};
}

namespace {

using Files = FileJobs<std::pair<std::shared_ptr<const Pcm>, double>>;

Files collect_files(const fs::path& folder, const Manifest& m) {
  Files files;
  const std::string over = "more than " + std::to_string(MAX_SAMPLE_FILES) + " sample files, the limit of one instrument";
  auto add = [&](const std::string& name) {
    auto inside = inside_folder(folder, name);
    if (!inside && inside.error().message == "outside") inside = Error{"not a file inside the instrument folder"};
    files.add(name, std::move(inside), MAX_SAMPLE_FILES, over);
  };
  for (const Articulation& a : m.articulations)
    for (const sampled::Zone& z : a.zones)
      for (const sampled::Layer& l : z.layers)
        for (const Sample& s : l.rr)
          for (const std::string& out : m.outputs)
            if (auto f = s.files.find(out); f != s.files.end()) add(f->second);
  return files;
}

Kind kind_of(const std::string& k) {
  if (k == "oneshot") return ONESHOT;
  if (k == "legato") return LEGATO;
  if (k == "release") return RELEASE;
  if (k == "noise") return NOISE;
  return SUSTAIN;
}

Via via_of(const std::optional<std::string>& v) {
  if (v == "hammer") return HAMMER;
  if (v == "pull") return PULL;
  if (v == "slide") return SLIDE;
  return NO_VIA;
}

On on_of(const std::optional<std::string>& v) {
  static const char* const NAMES[] = {"shift", "slide", "release", "pedal_down", "pedal_up"};
  for (uint8_t i = 0; i < 5; ++i)
    if (v == NAMES[i]) return static_cast<On>(i);
  return ON_NONE;
}

struct Build {
  Inst& inst;
  const Files& files;
  std::set<const Pcm*> counted;
  float level = 1.0f;
};

// One sample, or none when it has no audio or nothing left to play.
std::optional<Smp> build_sample(Build& b, const Sample& s, uint8_t zone_root) {
  Smp smp;
  double src = 0.0;
  const auto& outputs = b.inst.manifest.outputs;
  for (size_t k = 0; k < 2 && k < outputs.size(); ++k) {
    const auto f = s.files.find(outputs[k]);
    if (f == s.files.end()) continue;
    const auto& job = b.files.of(f->second);
    if (job.refused) {
      b.inst.problems.push_back(f->second + ": " + *job.refused);
    } else if (!job.result) {
      b.inst.problems.push_back(f->second + ": " + job.result.error().message);
    } else {
      smp.pcm[k] = job.result->first;
      src = job.result->second;
      if (b.counted.insert(smp.pcm[k].get()).second) b.inst.bytes += smp.pcm[k]->memory();
    }
  }
  if (src <= 0.0) return std::nullopt;
  const double f = b.inst.rate / src;
  double end = 0.0;
  for (const auto& p : smp.pcm)
    if (p) end = std::max(end, static_cast<double>(p->frames));
  if (s.end) end = std::min(end, static_cast<double>(*s.end) * f);
  double start = 0.0;
  if (s.offset) start = std::max(0.0, std::min(static_cast<double>(*s.offset) * f, end - 1.0));
  if (end <= 0.0 || start >= end - 1.0) return std::nullopt;
  if (s.loop_frames) {
    // Frame numbers are clamped to the decoded audio: a loop that ends before it starts, or runs
    // past the end, keeps only what lies inside.
    const double ls = std::min(static_cast<double>(s.loop_frames->first) * f, end);
    const double le = std::min(static_cast<double>(s.loop_frames->second) * f, end);
    if (le - ls >= 64.0) smp.loop = std::pair{ls, le};
  }
  const double cents = dsp::in_range(s.tune_cents, TUNE_CENTS);
  const int sample_root = s.root.value_or(zone_root);
  smp.ratio = std::exp2((int(zone_root) - sample_root) / 12.0) * std::exp2(-cents / 1200.0);
  smp.start = start;
  smp.end = end;
  smp.gain = b.level * std::pow(10.0f, static_cast<float>(dsp::in_range(s.gain_db, GAIN_DB)) / 20.0f);
  return smp;
}

load::Zone build_zone(Build& b, const sampled::Zone& z) {
  load::Zone out;
  out.from = z.from ? int16_t(*z.from) : int16_t(-1);
  out.root = z.root;
  out.lo = z.keys ? z.keys->first : z.root;
  out.hi = z.keys ? z.keys->second : z.root;
  out.string = z.position ? z.position->string : NO_STRING;
  out.fret = z.position ? z.position->fret : 0;
  for (const sampled::Layer& l : z.layers) {
    load::Layer layer;
    layer.lo = l.vel.first;
    layer.hi = l.vel.second;
    for (const Sample& s : l.rr)
      if (auto smp = build_sample(b, s, z.root)) layer.smps.push_back(std::move(*smp));
    if (layer.smps.empty()) continue;
    layer.id = static_cast<uint16_t>(b.inst.layers++);
    out.layers.push_back(std::move(layer));
  }
  return out;
}

void build_tables(Inst& inst) {
  const size_t n = inst.arts.size();
  inst.legato.assign(n, {});
  inst.release.assign(n, {});
  inst.noise.assign(n, {});
  for (size_t i = 0; i < n; ++i) {
    const load::Art& a = inst.arts[i];
    if ((a.kind == SUSTAIN || a.kind == ONESHOT) && !a.zones.empty()) inst.playable.push_back(i);
    if (a.zones.empty()) continue;
    auto* list = a.kind == LEGATO ? &inst.legato : a.kind == RELEASE ? &inst.release : a.kind == NOISE ? &inst.noise : nullptr;
    if (!list) continue;
    for (size_t target = 0; target < n; ++target)
      if (!a.for_index || *a.for_index == target) (*list)[target].push_back(i);
  }
  inst.keyswitch.fill(-1);
  for (size_t i : inst.playable)
    if (inst.arts[i].keyswitch) inst.keyswitch[*inst.arts[i].keyswitch % 128] = static_cast<int16_t>(i);
  const Manifest& m = inst.manifest;
  if (m.profile == "fretted" && m.fretted) {
    inst.strings = static_cast<uint32_t>(std::min(m.fretted->strings.size(), MAX_STRINGS));
    for (size_t s = 0; s < inst.strings; ++s) inst.open[s] = m.fretted->strings[s].open;
    inst.frets = m.fretted->frets;
  }
  inst.outputs = static_cast<uint32_t>(std::max<size_t>(m.outputs.size(), 1));
}

}  // namespace

Status fits_sample_budget(const fs::path& folder, const Manifest& manifest, double rate) {
  const Files files = collect_files(folder, manifest);
  std::vector<fs::path> paths;
  for (const auto& job : files.jobs)
    if (!job.refused) paths.push_back(job.path);
  // Every sample is stored at the player's rate.
  return dsp::fits_sample_budget("the instrument", paths, [rate](double) { return rate; });
}

Inst load(uint64_t key, const fs::path& folder, const Manifest& manifest, std::atomic<uint32_t>* progress, double rate) {
  const auto began = std::chrono::steady_clock::now();
  Inst inst;
  inst.folder = folder;
  inst.manifest = manifest;
  inst.key = key;
  inst.rate = static_cast<float>(rate);
  Files files = collect_files(folder, manifest);
  decode_jobs(files.jobs, worker_count(MAX_DECODERS, MAX_DECODERS), progress,
              [&](const fs::path& path) { return load_pcm(path, rate); });
  Build b{inst, files, {}, std::pow(10.0f, static_cast<float>(dsp::in_range(manifest.level_db, LEVEL_DB)) / 20.0f)};
  for (const Articulation& a : manifest.articulations) {
    load::Art art;
    art.id = a.id;
    art.name = a.name.empty() ? a.id : a.name;
    art.keyswitch = a.keyswitch;
    art.stack = a.mode == "stack";
    art.via = via_of(a.via);
    art.kind = kind_of(a.kind);
    art.on = on_of(a.on);
    if (a.for_id)
      for (size_t i = 0; i < manifest.articulations.size(); ++i)
        if (manifest.articulations[i].id == *a.for_id) {
          art.for_index = i;
          break;
        }
    for (const sampled::Zone& z : a.zones)
      if (load::Zone zone = build_zone(b, z); !zone.layers.empty()) art.zones.push_back(std::move(zone));
    inst.art_hashes.push_back({name_hash(art.id), name_hash(art.name)});
    inst.arts.push_back(std::move(art));
  }
  build_tables(inst);
  inst.load_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  return inst;
}

}  // namespace load

}  // namespace plenvor::dsp::sampled
