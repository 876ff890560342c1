// plenvor-host: a small headless CLAP host for tests and users.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/closest.h"
#include "host/commands.h"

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

int missing(const std::string& what, const std::string& line) {
  std::fprintf(stderr, "plenvor-host: %s\n", what.c_str());
  return usage(line);
}

int fail(const std::string& message) {
  std::fprintf(stderr, "plenvor-host: %s\n", message.c_str());
  return 1;
}

}  // namespace plenvor::host

namespace {

using namespace plenvor::host;

struct Command {
  const char* name;
  int (*run)(const Args&);
  std::vector<std::string> options;  // options that take a value
  const char* summary;
  std::vector<std::string> flags = {};  // options that take none
};

const Command COMMANDS[] = {
    {"list", cmd_list, {}, "list BUNDLE                  the bundle's plug-in descriptors, as JSON"},
    {"info", cmd_info, {"param", "state", "rate"},
     "info BUNDLE [--state FILE] [--rate R] [--param n=v]\n"
     "                               what the plug-in offers a host, as JSON"},
    {"render",
     cmd_render,
     {"in", "notes", "sidechain", "param", "out", "block", "rate", "tail", "notes-out", "tempo", "state", "tempo-map",
      "loop"},
     "render BUNDLE (--in FILE | --notes FILE) --out FILE.wav [--sidechain FILE] [--param n=v]\n"
     "                               [--tail SECONDS] [--block N] [--rate R] [--notes-out FILE.mid]\n"
     "                               [--tempo BPM | --tempo-map MAP] [--loop START:END] [--stopped]\n"
     "                               [--state FILE]\n"
     "                               runs a sound file or notes through the plug-in",
     {"stopped"}},
    {"bench",
     cmd_bench,
     {"seconds", "notes"},
     "bench BUNDLE [--seconds S] [--notes FILE]   the processing cost in ns per frame"},
    {"burst",
     cmd_burst,
     {"out", "rate"},
     "burst --out FILE.wav         writes the demo signal (tone bursts over noise)"},
    {"levels",
     cmd_levels,
     {},
     "levels FILE.wav              the RMS of the demo signal's loud and quiet parts"},
    {"summary", cmd_summary, {}, "summary FILE.wav ...         each file's length, peak and RMS, or that it is silent"},
    {"state",
     cmd_state,
     {"out", "in", "param", "chunk"},
     "state save|load|roundtrip BUNDLE ...  the plug-in's saved state"},
    {"validate", cmd_validate, {"seed"}, "validate BUNDLE [--seed N]   the checks a CLAP validator makes"},
    {"command",
     cmd_command,
     {"state", "state-out"},
     "command BUNDLE NAME JSON [--state IN] [--state-out OUT]\n"
     "                               runs one of the plug-in's commands and saves the state it leaves"},
    {"gui",
     cmd_gui,
     {"seconds", "input", "reopen", "timer-support", "print-param", "param", "screenshot", "notes", "notes-out",
      "size", "state-out", "record"},
     "gui BUNDLE [--seconds S] ...  opens the plug-in's editor in a window of its own",
     {"cpu"}},
};

void print_commands(std::FILE* to) {
  std::fprintf(to, "plenvor-host: a small headless CLAP host\n\ncommands:\n");
  for (const Command& c : COMMANDS) std::fprintf(to, "  %s\n", c.summary);
  std::fprintf(
      to, "\nBUNDLE is the path of a .clap file; a bare file name is looked for in the current folder.\n");
}

std::vector<std::string> dashed(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& n : names) out.push_back("--" + n);
  return out;
}

std::vector<std::string> all_options(const Command& c) {
  std::vector<std::string> out = c.options;
  out.insert(out.end(), c.flags.begin(), c.flags.end());
  return out;
}

bool is_option(const char* arg) { return std::strncmp(arg, "--", 2) == 0 && arg[2] != '\0'; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    print_commands(stderr);
    return 2;
  }
  const std::string name = argv[1];
  if (name == "help" || name == "--help" || name == "-h") {
    print_commands(stdout);
    return 0;
  }
  const Command* command = nullptr;
  for (const Command& c : COMMANDS)
    if (name == c.name) command = &c;
  if (!command) {
    std::vector<std::string> names;
    for (const Command& c : COMMANDS) names.emplace_back(c.name);
    std::fprintf(stderr,
                 "plenvor-host: unknown command '%s'; the nearest are %s (plenvor-host help lists all)\n",
                 name.c_str(), or_list(closest(name, names)).c_str());
    return 2;
  }
  Args args;
  for (int i = 2; i < argc; ++i) {
    if (!is_option(argv[i])) {
      args.positional.emplace_back(argv[i]);
      continue;
    }
    const std::string option = argv[i] + 2;
    if (option == "help") {
      print_commands(stdout);
      return 0;
    }
    bool known = false, flag = false;
    for (const auto& o : command->options) known = known || o == option;
    for (const auto& f : command->flags) flag = flag || f == option;
    if (flag) {
      args.options.emplace(option, "");
      continue;
    }
    if (!known) {
      const std::string offered =
          command->options.empty() && command->flags.empty()
              ? std::string(" (it takes no options)")
              : "; did you mean " + or_list(closest(option, dashed(all_options(*command)))) + "?";
      std::fprintf(stderr, "plenvor-host: %s has no option --%s%s\n", command->name, option.c_str(),
                   offered.c_str());
      return 2;
    }
    if (i + 1 >= argc || is_option(argv[i + 1])) {
      std::fprintf(stderr, "plenvor-host: --%s wants a value\n", option.c_str());
      return 2;
    }
    args.options.emplace(option, argv[++i]);
  }
  return command->run(args);
}
