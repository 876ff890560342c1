/*
 * Turns key and scale names and parameter maps into what the pitch effects work with: a tonic, a
 * scale row, a twelve-note mask, a voice row and a latency. The project's names travel as numbers:
 * with_project writes "_pkey" and "_pscale", project_from_map reads them back, and resolve_key
 * weighs them against the map's own parameters before resolve_mask builds the mask. Nothing here
 * keeps state, so the same map gives the same notes wherever it is read.
 */
#include "dsp/tune/scales.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/note_names.h"
#include "dsp/choice.h"
#include "text/case.h"
#include "text/trim.h"

namespace plenvor::dsp::tune {

std::optional<unsigned> scale_index(std::string_view name) {
  // " Natural-Minor " becomes "natural_minor" before the exact comparison below.
  std::string key = text::to_lower(text::trim(name));
  for (char& c : key)
    if (c == ' ' || c == '-') c = '_';
  // Each index is a row of SCALES and has to move with that table; several spellings may share a
  // row.
  static constexpr struct {
    std::string_view name;
    unsigned index;
  } NAMES[] = {
      {"major", 0},
      {"ionian", 0},
      {"minor", 1},
      {"aeolian", 1},
      {"natural_minor", 1},
      {"chromatic", 2},
      {"dorian", 3},
      {"phrygian", 4},
      {"lydian", 5},
      {"mixolydian", 6},
      {"locrian", 7},
      {"major_pentatonic", 8},
      {"pentatonic", 8},
      {"pentatonic_major", 8},
      {"minor_pentatonic", 9},
      {"pentatonic_minor", 9},
      {"blues", 10},
      {"minor_blues", 10},
      {"harmonic_minor", 11},
      {"melodic_minor", 12},
      {"custom", 13},
  };
  for (const auto& n : NAMES)
    if (key == n.name) return n.index;
  return std::nullopt;
}

ProjectKey project_from_names(std::string_view project_key, std::string_view project_scale) {
  ProjectKey p;
  if (auto k = analysis::key_index(project_key)) p.key = static_cast<unsigned>(*k);
  p.scale = scale_index(project_scale);
  return p;
}

std::optional<ProjectKey> project_from_map(const ParamMap& params) {
  const auto key = params.find(std::string_view("_pkey"));
  const auto scale = params.find(std::string_view("_pscale"));
  // Whole pitch classes and rows only: the fraction is cut off, and NaN names nothing.
  if (key == params.end() || !(key->second >= 0.0)) return std::nullopt;
  ProjectKey p;
  // The bound is applied while the value is still a double, so a huge one cannot overflow the
  // cast: 7.9 gives 7, 40 gives 11.
  p.key = static_cast<unsigned>(std::min(key->second, 11.0));
  if (scale != params.end() && scale->second >= 0.0)
    p.scale = static_cast<unsigned>(std::min(scale->second, double(CUSTOM)));
  return p;
}

std::optional<ProjectKey> project_of(const ParamMap& params, std::string_view project_key,
                                     std::string_view project_scale) {
  // The presence of "_pkey" decides, not its value: a stored -1 gives no project, and the texts
  // are not consulted.
  if (params.count(std::string_view("_pkey"))) return project_from_map(params);
  return project_from_names(project_key, project_scale);
}

KeyScale resolve_key(const ParamMap& params, const std::optional<ProjectKey>& project) {
  KeyScale ks{choice(get(params, "key", 0.0f), 0, 11), choice(get(params, "scale", 0.0f), 0, CUSTOM)};
  const auto follow = params.find(std::string_view("follow_project"));
  // A missing switch counts as on; a NaN fails the comparison and counts as off.
  const bool follows = follow == params.end() || static_cast<float>(follow->second) > 0.5f;
  if (!follows || !project) return ks;
  if (project->key) ks.key = *project->key;
  ks.scale = project->scale ? *project->scale : CHROMATIC;
  return ks;
}

KeyScale resolve_key(const ParamMap& params, std::string_view project_key, std::string_view project_scale) {
  return resolve_key(params, project_from_names(project_key, project_scale));
}

NoteMask mask_of(unsigned key, unsigned scale) {
  NoteMask mask{};
  // A minor, key 9 with steps 0 2 3 5 7 8 10, sets entries 9, 11, 0, 2, 4, 5 and 7.
  for (uint8_t step : SCALES[std::min(scale, CUSTOM)].steps) mask[(key + step) % 12] = NOTE_ON;
  return mask;
}

NoteMask custom_mask(const ParamMap& params) {
  NoteMask mask{};
  for (size_t pc = 0; pc < 12; ++pc)
    mask[pc] = static_cast<uint8_t>(choice(get(params, NOTE_PARAMS[pc], 1.0f), 0, 2));
  return mask;
}

NoteMask resolve_mask(const ParamMap& params, const std::optional<ProjectKey>& project) {
  const KeyScale ks = resolve_key(params, project);
  return ks.scale == CUSTOM ? custom_mask(params) : mask_of(ks.key, ks.scale);
}

NoteMask resolve_mask(const ParamMap& params, std::string_view project_key, std::string_view project_scale) {
  return resolve_mask(params, project_from_names(project_key, project_scale));
}

ParamMap with_project(const ParamMap& params, std::string_view project_key, std::string_view project_scale) {
  const ProjectKey p = project_from_names(project_key, project_scale);
  ParamMap out = params;
  // The -1 makes project_from_map return no project, so the scale written beside it then has no
  // effect.
  out["_pkey"] = p.key ? static_cast<double>(*p.key) : -1.0;
  out["_pscale"] = static_cast<double>(p.scale ? *p.scale : CHROMATIC);
  return out;
}

unsigned voice_of(const ParamMap& params) { return choice(get(params, "voice", 1.0f), 0, 3); }

uint32_t latency_of(const ParamMap& params, float sample_rate) {
  const auto mode = params.find(std::string_view("mode"));
  if (mode == params.end() || !(static_cast<float>(mode->second) > 0.5f)) return 0;
  // 16 ms at 48 kHz gives 768 samples; a NaN or negative product fails the test below and gives 0.
  const double frames = double(sample_rate) * double(VOICES[voice_of(params)].lookahead_ms) * 0.001;
  return frames > 0.0 ? static_cast<uint32_t>(std::round(frames)) : 0;
}

}  // namespace plenvor::dsp::tune
