// `plenvor-host state save|load|roundtrip`: the plug-in's saved state through the CLAP state
// extension, as a DAW saves it into a project and restores it.
#include <cstdio>
#include <memory>
#include <string>

#include "host/bundle.h"
#include "host/commands.h"
#include "host/param_args.h"
#include "host/plugin_session.h"
#include "host/state_streams.h"

namespace plenvor::host {
namespace {

constexpr const char* USAGE =
    "state save BUNDLE --out FILE [--param name=value ...] [--chunk N]\n"
    "       plenvor-host state load BUNDLE --in FILE|- [--chunk N]\n"
    "       plenvor-host state roundtrip BUNDLE [--in FILE] [--param name=value ...] [--chunk N]";

// One instance of the bundle's plug-in with a host of its own.
struct Loaded {
  Host host;
  Session session{host};
};

// Creates the instance and flushes the command line's --param values into it when asked.
Status create(const Bundle& bundle, const Args& args, Loaded& l, bool with_params) {
  if (auto status = l.session.create(bundle); !status) return status.error();
  if (!l.session.extension(CLAP_EXT_STATE)) return Error{"the plug-in offers no state extension"};
  return with_params ? flush_params(args, l.session) : Status();
}

// Bytes per stream call: --chunk, or as many as asked for.
Result<uint64_t> read_chunk(const Args& args) {
  auto n = read_count(args, "chunk", 1, 1L << 40, 0);
  if (!n) return n.error();
  return *n ? static_cast<uint64_t>(*n) : WHOLE;
}

std::string plugin_id(const Session& s) {
  const clap_plugin* p = s.plugin();
  return p->desc && p->desc->id ? p->desc->id : "the plug-in";
}

// One line per parameter: display name, value and its text.
void print_values(const Session& s) {
  auto* params = static_cast<const clap_plugin_params*>(s.extension(CLAP_EXT_PARAMS));
  if (!params) return;
  const uint32_t n = params->count(s.plugin());
  for (uint32_t i = 0; i < n; ++i) {
    clap_param_info info{};
    double value = 0;
    char text[CLAP_NAME_SIZE] = "";
    if (!params->get_info(s.plugin(), i, &info) || !params->get_value(s.plugin(), info.id, &value)) continue;
    params->value_to_text(s.plugin(), info.id, value, text, sizeof text);
    std::printf("  %s = %.17g (%s)\n", info.name, value, text);
  }
}

int save(const Bundle& bundle, const Args& args, uint64_t chunk) {
  if (!args.has("out")) return missing("state save wants --out FILE", USAGE);
  Loaded l;
  if (auto status = create(bundle, args, l, true); !status) return fail(status.error());
  const std::string path = args.get("out");
  auto written = save_state_file(l.session, path, chunk);
  if (!written) return fail(plugin_id(l.session) + ": " + written.error().message);
  std::printf("saved %zu bytes of %s state to %s\n", *written, plugin_id(l.session).c_str(), path.c_str());
  return 0;
}

int load(const Bundle& bundle, const Args& args, uint64_t chunk) {
  if (!args.has("in")) return missing("state load wants --in FILE", USAGE);
  const std::string path = args.get("in");
  Loaded l;
  if (auto status = create(bundle, args, l, false); !status) return fail(status.error());
  // Standard input is read as it comes, as a pipe is meant to be; a named file must be a regular one.
  auto f = path == "-" ? Result<OpenFile>(OpenFile(stdin, [](std::FILE*) { return 0; })) : open_state_file(path);
  if (!f) return fail(f.error());
  const std::string source = path == "-" ? "standard input" : path;
  InStream in(f->get(), chunk);
  const bool accepted = load_state(l.session, in);
  if (in.file_error) return fail("cannot read " + source);
  if (!accepted)
    return fail(plugin_id(l.session) + " refused the state from " + source + " (" +
                std::to_string(in.delivered) + " bytes read)");
  std::printf("accepted: %s loaded %llu bytes from %s\n", plugin_id(l.session).c_str(),
              static_cast<unsigned long long>(in.delivered), source.c_str());
  print_values(l.session);
  return 0;
}

// Saves, loads into a fresh instance and saves again: a state that survives a host's project
// round trip comes back byte for byte.
int roundtrip(const Bundle& bundle, const Args& args, uint64_t chunk) {
  Loaded first, second;
  if (auto status = create(bundle, args, first, true); !status) return fail(status.error());
  if (auto status = create(bundle, args, second, false); !status) return fail(status.error());
  // A stored state to start from, for states a fresh instance never writes itself.
  if (args.has("in")) {
    const std::string path = args.get("in");
    auto f = open_state_file(path);
    if (!f) return fail(f.error());
    InStream in(f->get(), chunk);
    if (!load_state(first.session, in) || in.file_error)
      return fail(plugin_id(first.session) + " refused the state from " + path);
  }
  auto saved = save_state(first.session, chunk);
  if (!saved) return fail(plugin_id(first.session) + " failed to save its state");
  if (!load_state(second.session, *saved, chunk))
    return fail(plugin_id(second.session) + " refused the state it saved");
  auto again = save_state(second.session, chunk);
  if (!again) return fail(plugin_id(second.session) + " failed to save the loaded state");
  if (*again == *saved) {
    std::printf("byte-identical: %zu bytes saved, loaded into a fresh instance and saved again\n",
                saved->size());
    return 0;
  }
  size_t at = 0;
  while (at < saved->size() && at < again->size() && (*saved)[at] == (*again)[at]) ++at;
  std::printf("not byte-identical: %zu bytes saved, %zu saved again, first difference at byte %zu\n",
              saved->size(), again->size(), at);
  return 1;
}

}  // namespace

int cmd_state(const Args& args) {
  if (args.positional.size() != 2) return usage(USAGE);
  auto chunk = read_chunk(args);
  if (!chunk) return fail(chunk.error());
  const std::string& action = args.positional[0];
  if (action != "save" && action != "load" && action != "roundtrip") return usage(USAGE);
  Bundle bundle;
  if (auto status = bundle.open(args.positional[1]); !status) return fail(status.error());
  if (action == "save") return save(bundle, args, *chunk);
  if (action == "load") return load(bundle, args, *chunk);
  return roundtrip(bundle, args, *chunk);
}

}  // namespace plenvor::host
