/*
 * Constructs a project from its name and sample rate, and builds a fresh tempo map from its
 * present fields at each call.
 */
#include "model/project.h"

#include <utility>

namespace plenvor::model {

Project::Project(std::string name, double sample_rate) : name(std::move(name)), sample_rate(sample_rate) {}

tempo::TempoMap Project::tempo_map() const { return tempo::TempoMap(metre, tempo_points, sig_points, tempo); }

}  // namespace plenvor::model
