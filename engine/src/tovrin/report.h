// The capture tool's scoring report carried by a rig: read, kept and written back unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json/value.h"
#include "result/result.h"

namespace plenvor::tovrin {

struct Report {
  double score = 0.0;
  double confidence = 0.0;
  std::vector<float> target_env;
  std::vector<float> result_env;
  double env_err_db = 0.0;
  double dyn_err_db = 0.0;
  double density_err_db = 0.0;
  double eq_only_loss = 0.0;
  double loss = 0.0;
  std::string isolation;
  std::string fitted_with;
  std::vector<std::string> limits;
  double used_seconds = 0.0;
  std::string source;
  double fit_seconds = 0.0;
  std::string engine;
  std::string learn;
  double score_parametric = 0.0;
  bool scored = true;
  std::string closeness;
  double score_learned = 0.0;
  uint64_t learn_steps = 0;
  double learn_seconds = 0.0;
  std::string learn_mode;
  double heldout_parametric = 0.0;
  double heldout_learned = 0.0;
  double squash_db = 0.0;

  bool operator==(const Report&) const = default;
};

// All 27 keys, in declaration order.
json::Value report_json(const Report& report);
Result<Report> report_from_json(const json::Value& value);

}  // namespace plenvor::tovrin
