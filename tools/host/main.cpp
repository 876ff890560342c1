// plenvor-host: a small headless CLAP host for tests and users.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/closest.h"
#include "host/commands.h"

namespace plenvor::host {

std::string Args::get(const std::string& name, const std::string& fallback) const {
  // A flag is stored with an empty value, so asking for one that was given returns "" and not the
  // fallback.
  auto it = options.find(name);
  return it == options.end() ? fallback : it->second;
}

std::vector<std::string> Args::all(const std::string& name) const {
  std::vector<std::string> out;
  // Equal keys keep the order in which they were inserted, so the values come back in command-line
  // order.
  auto [a, b] = options.equal_range(name);
  for (auto it = a; it != b; ++it) out.push_back(it->second);
  return out;
}

int usage(const std::string& line) {
  std::fprintf(stderr, "usage: plenvor-host %s\n", line.c_str());
  // Exit status 2 means the command line was wrong; fail returns 1 for a command that could not do
  // its work.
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

Status written_format(const std::string& option, const std::string& path, const std::string& extension,
                      const std::string& format) {
  // Without a slash find_last_of returns npos, and adding 1 wraps it to 0, the start of the path.
  const size_t name = path.find_last_of('/') + 1, dot = path.rfind('.');
  // Only a dot inside the file name, past its first character, begins an extension. "out.d/take"
  // (dot at 3, name at 6) and ".wav" (both at 0) therefore count as having none and are accepted.
  if (dot == std::string::npos || dot <= name) return {};
  std::string given = path.substr(dot + 1);
  // tolower is undefined for negative values, which a plain char may hold, hence the cast.
  // "take.WAV" matches "wav"; the caller passes the extension in lower case and without its dot.
  for (char& c : given) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (given == extension) return {};
  return Error{"--" + option + " writes " + format + " only, and " + path + " names another format; give a name ending in ." +
               extension};
}

}  // namespace plenvor::host

namespace {

using namespace plenvor::host;

// One row of the command table, which drives parsing, dispatch, the help text and the suggestions
// for misspelt names.
struct Command {
  const char* name;
  int (*run)(const Args&);
  std::vector<std::string> options;  // options that take a value
  const char* summary;
  std::vector<std::string> flags = {};  // options that take none
  int arguments = 1;                    // the most arguments besides options; -1 for any number
};

// The options that may be given more than once; any other given twice would lose one silently.
const char* const REPEATABLE[] = {"param", "print-param"};

// A new row is all main needs to list, suggest and run a command. An option missing from its row
// is refused before the command runs, so each name a command looks up must appear here.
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
     "burst --out FILE.wav         writes the demo signal (tone bursts over noise)",
     {},
     0},
    {"levels",
     cmd_levels,
     {},
     "levels FILE.wav              the RMS of the demo signal's loud and quiet parts"},
    {"summary", cmd_summary, {}, "summary FILE.wav ...         each file's length, peak and RMS, or that it is silent",
     {}, -1},
    {"state",
     cmd_state,
     {"out", "in", "param", "chunk"},
     "state save|load|roundtrip BUNDLE ...  the plug-in's saved state",
     {},
     2},
    {"validate", cmd_validate, {"seed"}, "validate BUNDLE [--seed N]   the checks a CLAP validator makes"},
    {"command",
     cmd_command,
     {"state", "state-out"},
     "command BUNDLE NAME JSON [--state IN] [--state-out OUT]\n"
     "                               runs one of the plug-in's commands and saves the state it leaves",
     {},
     3},
    {"gui",
     cmd_gui,
     {"seconds", "input", "reopen", "timer-support", "print-param", "param", "screenshot", "notes", "notes-out",
      "size", "scale", "state-out", "record"},
     "gui BUNDLE [--seconds S] ...  opens the plug-in's editor in a window of its own",
     {"cpu"}},
};

// Goes to standard output when help was asked for, and to standard error when the command is
// missing.
void print_commands(std::FILE* to) {
  std::fprintf(to, "plenvor-host: a small headless CLAP host\n\ncommands:\n");
  for (const Command& c : COMMANDS) std::fprintf(to, "  %s\n", c.summary);
  std::fprintf(
      to, "\nBUNDLE is the path of a .clap file; a bare file name is looked for in the current folder.\n");
}

// Adds the dashes so that suggestions read the way they are typed.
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

// A lone "--" and anything with a single dash are not options, so "-3" can serve as a value or an
// argument.
bool is_option(const char* arg) { return std::strncmp(arg, "--", 2) == 0 && arg[2] != '\0'; }

bool takes(const Command& c, const std::string& option) {
  const auto all = all_options(c);
  return std::find(all.begin(), all.end(), option) != all.end();
}

// An argument left over after the command's own, with what it most likely meant.
std::string stray(const std::string& arg, const Command& c) {
  std::string said = "'" + arg + "'";
  // "-rate" given to render is recognised as a slip for "--rate"; a word whose remainder is no
  // option of this command gets no such hint.
  if (arg.size() > 1 && arg[0] == '-' && takes(c, arg.substr(1)))
    return said + " (options start with two dashes: -" + arg + ")";
  // Catches the pieces of a setting typed with spaces: "--param gain = 0.5" takes "gain" as the
  // value and leaves "=", which earns the hint, and "0.5", which does not.
  if (arg.find('=') != std::string::npos && (arg[0] == '=' || arg.back() == '='))
    return said + " (a setting is one word: --param name=value)";
  return said;
}

// The plug-ins read the sample memory budget from the environment and take their default for a
// value that is no number of megabytes; the host says so, since they cannot.
void check_environment() {
  const char* text = std::getenv("PLENVOR_SAMPLE_MEMORY_MB");
  // Unset and empty are treated alike, without a warning.
  if (!text || !*text) return;
  uint64_t mb = 0;
  const char* end = text + std::strlen(text);
  const auto [at, ec] = std::from_chars(text, end, mb);
  // The number must reach the end of the text: "512MB" stops at the M and draws the warning, as do
  // 0 and a value too large for 64 bits.
  if (ec == std::errc() && at == end && mb > 0) return;
  std::fprintf(stderr,
               "plenvor-host: warning: PLENVOR_SAMPLE_MEMORY_MB=%s is not a whole number of megabytes above 0: "
               "the plug-ins keep the default budget of 512 MB\n",
               text);
}

// Arguments beyond those the command takes are named, never dropped or taken for the bundle.
bool too_many(const Command& c, const Args& args) {
  // The negative limit is tested first, because casting -1 to size_t would turn it into a huge
  // number.
  if (c.arguments < 0 || args.positional.size() <= static_cast<size_t>(c.arguments)) return false;
  std::string list;
  // Starts at the first argument past the limit. Three leftovers read "a, b and c", two read "a
  // and b".
  for (size_t i = static_cast<size_t>(c.arguments); i < args.positional.size(); ++i)
    list += (list.empty() ? "" : i + 1 == args.positional.size() ? " and " : ", ") + stray(args.positional[i], c);
  // Entry n words a limit of n, so this array must grow along with any command that takes more
  // than three.
  const char* const counts[] = {"no arguments", "one argument", "two arguments", "three arguments"};
  std::fprintf(stderr, "plenvor-host: %s takes %s besides its options; left over: %s\n", c.name,
               counts[std::min(c.arguments, 3)], list.c_str());
  return true;
}

// An option given twice, unless it adds to a list, is a mistake: one of the two would be lost.
bool repeated(const Command& c, const Args& args) {
  // upper_bound jumps past all entries of the same name, so each name is looked at once however
  // often it was given.
  for (auto it = args.options.begin(); it != args.options.end(); it = args.options.upper_bound(it->first)) {
    if (args.options.count(it->first) < 2 ||
        std::find(std::begin(REPEATABLE), std::end(REPEATABLE), it->first) != std::end(REPEATABLE))
      continue;
    std::fprintf(stderr, "plenvor-host: --%s is given %zu times; %s takes one\n", it->first.c_str(),
                 args.options.count(it->first), c.name);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    // A missing command is an error, unlike the request for help below, which exits with 0.
    print_commands(stderr);
    return 2;
  }
  const std::string name = argv[1];
  if (name == "help" || name == "--help" || name == "-h") {
    print_commands(stdout);
    return 0;
  }
  // Stays null when no row has exactly this name; abbreviations are not accepted.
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
    // Skips the two dashes; is_option has made sure that something follows them. The text is not
    // split at "=", so "--rate=48000" is looked up whole and refused as unknown.
    const std::string option = argv[i] + 2;
    // Handled before the table is consulted, so it works after every command without being listed
    // in the rows.
    if (option == "help") {
      print_commands(stdout);
      return 0;
    }
    bool known = false, flag = false;
    for (const auto& o : command->options) known = known || o == option;
    for (const auto& f : command->flags) flag = flag || f == option;
    // A flag leaves the next argument alone, and the empty value merely marks its presence.
    if (flag) {
      args.options.emplace(option, "");
      continue;
    }
    if (!known) {
      // A command without options has no names to suggest, so it gets a plain remark instead.
      const std::string offered =
          command->options.empty() && command->flags.empty()
              ? std::string(" (it takes no options)")
              : "; did you mean " + or_list(closest(option, dashed(all_options(*command)))) + "?";
      std::fprintf(stderr, "plenvor-host: %s has no option --%s%s\n", command->name, option.c_str(),
                   offered.c_str());
      return 2;
    }
    // Another option in the value's place means the value was forgotten: "--tail --block 64" stops
    // here rather than taking "--block" as the tail.
    if (i + 1 >= argc || is_option(argv[i + 1])) {
      std::fprintf(stderr, "plenvor-host: --%s wants a value\n", option.c_str());
      return 2;
    }
    // Advancing i consumes the value, which would otherwise be parsed again as an argument.
    args.options.emplace(option, argv[++i]);
  }
  // Both checks need the complete command line, so they wait until the loop is done, and a mistake
  // is reported before the command has any effect.
  if (too_many(*command, args) || repeated(*command, args)) return 2;
  // Only warns; the command runs either way.
  check_environment();
  return command->run(args);
}
