// The sub-commands of plenvor-host and their shared argument handling.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "result/result.h"

namespace plenvor::host {

struct Args {
  std::vector<std::string> positional;
  std::multimap<std::string, std::string> options;  // "--name value" pairs, in order per name

  bool has(const std::string& name) const { return options.count(name) != 0; }
  std::string get(const std::string& name, const std::string& fallback = {}) const;
  std::vector<std::string> all(const std::string& name) const;
};

// Prints the usage line of one sub-command and answers the exit status 2.
int usage(const std::string& line);
// Prints "plenvor-host: <what>" and the usage line; answers the exit status 2.
int missing(const std::string& what, const std::string& line);
// Prints "plenvor-host: <message>" and answers the exit status 1.
int fail(const std::string& message);
inline int fail(const Error& error) { return fail(error.message); }

// Whether the file an option writes is named for the format written: a name with another
// extension (x.mp3 for a WAV) is refused with a message; a name without one is taken.
Status written_format(const std::string& option, const std::string& path, const std::string& extension,
                      const std::string& format);

int cmd_list(const Args& args);
int cmd_info(const Args& args);
int cmd_render(const Args& args);
int cmd_bench(const Args& args);
int cmd_burst(const Args& args);
int cmd_levels(const Args& args);
int cmd_state(const Args& args);
int cmd_validate(const Args& args);
int cmd_gui(const Args& args);
int cmd_command(const Args& args);
int cmd_summary(const Args& args);

}  // namespace plenvor::host
