// plenvor-host: a small headless CLAP host for tests and users.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "commands.h"

namespace plenvor::host {

std::string Args::get(const std::string& name, const std::string& fallback) const {
  auto it = options.find(name);
  return it == options.end() ? fallback : it->second;
}

std::vector<std::string> Args::all(const std::string& name) const {
  std::vector<std::string> out;
  auto [a, b] = options.equal_range(name);
  for (auto it = a; it != b; ++it) out.push_back(it->second);
  return out;
}

int usage(const std::string& line) {
  std::fprintf(stderr, "usage: plenvor-host %s\n", line.c_str());
  return 2;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "plenvor-host: %s\n", message.c_str());
  return 1;
}

}  // namespace plenvor::host

int main(int argc, char** argv) {
  using namespace plenvor::host;
  struct Command {
    const char* name;
    std::function<int(const Args&)> run;
  };
  const Command commands[] = {{"list", cmd_list},   {"info", cmd_info},         {"render", cmd_render},
                              {"bench", cmd_bench}, {"burst", cmd_burst},       {"levels", cmd_levels},
                              {"state", cmd_state}, {"validate", cmd_validate}, {"gui", cmd_gui}};
  if (argc < 2) {
    std::fprintf(stderr, "usage: plenvor-host list|info|render|bench|burst|levels|state|validate|gui ...\n");
    return 2;
  }
  Args args;
  for (int i = 2; i < argc; ++i) {
    if (std::strncmp(argv[i], "--", 2) == 0 && i + 1 < argc) {
      args.options.emplace(argv[i] + 2, argv[i + 1]);
      ++i;
    } else {
      args.positional.emplace_back(argv[i]);
    }
  }
  for (const auto& c : commands)
    if (std::strcmp(argv[1], c.name) == 0) return c.run(args);
  return fail(std::string("unknown command '") + argv[1] + "'");
}
