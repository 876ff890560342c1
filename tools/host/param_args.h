// Parameter settings from the command line (--param name=value), checked against the plug-in's
// own parameter list, and the whole-number options of the sub-commands.
#pragma once

#include <string>
#include <vector>

#include "host/block_io.h"
#include "host/commands.h"
#include "host/plugin_session.h"
#include "result/result.h"

namespace plenvor::host {

struct ParamSetting {
  clap_id id = 0;
  double value = 0.0;
};

// The suite's parameter id: 32-bit FNV-1a of the name with bit 31 cleared.
clap_id param_id(const std::string& name);

// A parameter under the name --param takes.
struct ParamName {
  clap_id id = 0;
  std::string name;
};

// Every parameter of the plug-in's list, in its order.
std::vector<ParamName> param_names(const Session& s);

// The id of a parameter by the name --param takes (the one info shows); an unknown name lists the
// nearest known ones, found in the list of the plug-in's parameters extension.
Result<clap_id> find_param(const Session& s, const std::string& name);

// Every --param of the command line, in order, each name found in the plug-in's parameter list.
Result<std::vector<ParamSetting>> read_params(const Args& args, const Session& session);

// The settings as value events at frame 0.
void add_events(const std::vector<ParamSetting>& settings, InputEvents& events);

// Every --param of the command line flushed into the created, inactive instance.
Status flush_params(const Args& args, Session& session);

// The option --`name` as a whole number in [lo, hi], `fallback` when absent.
Result<long> read_count(const Args& args, const std::string& name, long lo, long hi, long fallback);

// The option --`name` as seconds in [lo, hi], `fallback` when absent.
Result<double> read_seconds(const Args& args, const std::string& name, double lo, double hi, double fallback);

}  // namespace plenvor::host
