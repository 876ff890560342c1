// `plenvor-host validate`: the checks a CLAP validator makes of a bundle's plug-in. Every check
// works on fresh instances and draws its inputs from a generator seeded from the run's seed, so a
// failure can be reproduced with the same --seed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "clap_abi/clap_abi.h"
#include "host/bundle.h"
#include "host/plugin_session.h"

namespace plenvor::host {

using Rng = std::mt19937_64;

// What a check found wrong; it passes when it found nothing.
class Findings {
 public:
  void add(std::string what) { list_.push_back(std::move(what)); }
  // Records `what` unless `ok`; answers ok.
  bool expect(bool ok, const std::string& what) {
    if (!ok) add(what);
    return ok;
  }
  const std::vector<std::string>& list() const { return list_; }

 private:
  std::vector<std::string> list_;
};

// One instance of the plug-in with a host of its own.
struct Fresh {
  Host host;
  Session session{host};
  const clap_plugin* plugin() const { return session.plugin(); }
};

// The audio buses a host gives the plug-in, from its audio ports.
struct Layout {
  uint32_t in_channels = 0;         // main input (port 0), 0 without one
  uint32_t sidechain_channels = 0;  // second input port, 0 without one
  uint32_t out_channels = 0;        // main output (port 0), 0 without one
  bool in_place = false;            // the main output is paired with the main input
};

struct Target {
  const Bundle& bundle;
  uint64_t seed = 0;
  Layout layout;
  std::vector<clap_param_info> params;

  // A created and initialised instance; none, with a finding, when the plug-in cannot make one.
  std::unique_ptr<Fresh> fresh(Findings& f) const;
};

struct Check {
  std::string name;
  std::function<void(const Target&, Rng&, Findings&)> run;
};

// The parameters extension of an instance, or none with a finding.
const clap_plugin_params* params_of(const Fresh& fresh, Findings& f);
// Hands the values to an inactive instance through a parameter flush; answers the value each
// then reports (the plug-in's own cleaning), in the order given.
std::vector<double> set_and_read(Fresh& fresh, const std::vector<std::pair<clap_id, double>>& values,
                                 Findings& f);
// "'Name'" of a parameter id, for findings.
std::string param_name(const Target& t, clap_id id);
// An id that names none of the plug-in's parameters.
clap_id unknown_id(const Target& t);
// Random values for every parameter, inside each range (whole numbers for stepped ones).
std::vector<std::pair<clap_id, double>> random_settings(const Target& t, Rng& rng);

}  // namespace plenvor::host
