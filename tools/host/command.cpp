// `plenvor-host command`: runs one of the engine's commands on a plug-in, as its editor would
// (load a recording and cut it, load a capture or a rig, pick a preset, list presets), and saves
// the state the plug-in then holds, for `render --state`.
#include <cstdio>
#include <string>

#include "host/bundle.h"
#include "host/commands.h"
#include "host/plugin_session.h"
#include "host/state_streams.h"
#include "plenvor_ext/command.h"

namespace plenvor::host {
namespace {

constexpr const char* USAGE =
    "command BUNDLE NAME JSON [--state IN] [--state-out OUT]\n"
    "  runs the plug-in's command NAME with the JSON arguments (as its editor sends them) on the\n"
    "  state IN (else a new instance's), prints the answer and writes the state it leaves to OUT:\n"
    "    command plenvor-chop.clap chop '{\"source\": \"phrase.wav\"}' --state-out chop.json\n"
    "    command plenvor-tovrin.clap tovrin_load '{\"rig\": \"bass clean\"}' --state-out rig.json\n"
    "    command plenvor-ulvo.clap synth_presets '{\"category\": \"bass\"}'";

}  // namespace

int cmd_command(const Args& args) {
  if (args.positional.size() != 3) return missing("command wants BUNDLE NAME JSON", USAGE);
  Bundle bundle;
  if (auto status = bundle.open(args.positional[0]); !status) return fail(status.error());
  Host host;
  Session session(host);
  if (auto status = session.create(bundle); !status) return fail(status.error());
  if (args.has("state"))
    if (auto status = load_state_file(session, args.get("state")); !status) return fail(status.error());
  const auto* ext = static_cast<const plenvor_plugin_command*>(session.extension(PLENVOR_EXT_COMMAND));
  if (!ext || !ext->run) return fail(args.positional[0] + " offers no commands");
  OutStream reply;
  if (!ext->run(session.plugin(), args.positional[1].c_str(), args.positional[2].c_str(), reply.stream()))
    return fail(reply.bytes.empty() ? args.positional[1] + " failed" : reply.bytes);
  std::printf("%s\n", reply.bytes.c_str());
  if (!args.has("state-out")) return 0;
  auto written = save_state_file(session, args.get("state-out"));
  if (!written) return fail(written.error());
  std::fprintf(stderr, "plenvor-host: saved the state (%zu bytes) to %s\n", *written, args.get("state-out").c_str());
  return 0;
}

}  // namespace plenvor::host
