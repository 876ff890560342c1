// The engine's project model: the context the editor's panels draw against.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/plugin.h"
#include "tempo/tempo_map.h"

namespace plenvor::model {

// What a full project holds beyond the plug-in's needs: carried as JSON values, never read here.
using Track = nlohmann::ordered_json;
using Marker = nlohmann::ordered_json;
using Reference = nlohmann::ordered_json;
using Asset = nlohmann::ordered_json;
using Automation = nlohmann::ordered_json;

struct Master {
  std::vector<Plugin> plugins;
  std::vector<Automation> automation;
  bool bypassed = false;
};

struct Project {
  Project(std::string name, double sample_rate);

  std::string name;
  std::string key = "C";
  std::string scale = "major";
  std::vector<Track> tracks;
  Master master;
  std::vector<tempo::TempoPoint> tempo_points;
  std::vector<tempo::SigPoint> sig_points;
  std::vector<Marker> markers;
  std::vector<Reference> references;
  std::map<std::string, Asset> assets;
  std::optional<std::string> notes;
  double sample_rate = 48000.0;
  double tempo = 120.0;  // BPM
  tempo::Metre metre{4, 4};
  double loop_start = 0.0;  // beats
  double loop_end = 8.0;
  bool loop_on = false;
  bool metronome_on = false;
  bool snap_to_grid = true;

  // The tempo map of the project's points, with its metre and tempo as the defaults.
  tempo::TempoMap tempo_map() const;
};

}  // namespace plenvor::model
