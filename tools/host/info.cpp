// `plenvor-host info BUNDLE [--param name=value ...]`: what the bundle's first plug-in offers a
// host, as JSON: the extensions it answers, its audio and note ports, parameters (each under the
// name --param takes) with their present values and texts, tail, and the latency of an activation
// at 48 kHz (or the --rate given) with the settings given.
#include <cstdio>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "host/bundle.h"
#include "host/commands.h"
#include "host/param_args.h"
#include "host/plugin_session.h"
#include "host/state_streams.h"

namespace plenvor::host {
namespace {

using nlohmann::ordered_json;

// The plug-in extensions a host of this suite asks for.
constexpr const char* KNOWN_EXTENSIONS[] = {CLAP_EXT_AUDIO_PORTS, CLAP_EXT_NOTE_PORTS, CLAP_EXT_PARAMS,
                                            CLAP_EXT_STATE,       CLAP_EXT_LATENCY,    CLAP_EXT_TAIL,
                                            CLAP_EXT_RENDER,      CLAP_EXT_GUI};

// CLAP_INVALID_ID is the largest 32-bit value, so it becomes JSON null here; otherwise a reader of
// the output would see 4294967295 and could take it for a real port id.
ordered_json id_or_null(clap_id id) {
  return id == CLAP_INVALID_ID ? ordered_json(nullptr) : ordered_json(id);
}

// port_type may be a null pointer, which a JSON string cannot be built from, so that case is
// written as null. The main flag is masked out of the flag bits and compared with 0 to give a JSON
// boolean instead of a number.
ordered_json describe(const clap_audio_port_info& info) {
  return {{"id", info.id},
          {"name", info.name},
          {"main", (info.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0},
          {"channels", info.channel_count},
          {"type", info.port_type ? ordered_json(info.port_type) : ordered_json(nullptr)},
          {"in_place_pair", id_or_null(info.in_place_pair)}};
}

// Both dialect fields stay raw numbers. supported_dialects is a bit mask, so 3 means the CLAP and
// MIDI dialects together, while preferred_dialect holds one of those bits.
ordered_json describe(const clap_note_port_info& info) {
  return {{"id", info.id},
          {"name", info.name},
          {"dialects", info.supported_dialects},
          {"preferred", info.preferred_dialect}};
}

// The inputs and outputs of a port extension (audio or note).
template <class Info, class Ext>
ordered_json ports(const clap_plugin* p, const Ext& ext) {
  // Starts as null and turns into an object at the first keyed assignment. Both keys are set even
  // when a direction has no ports, which then shows as an empty array.
  ordered_json both;
  for (bool is_input : {true, false}) {
    ordered_json list = ordered_json::array();
    const uint32_t n = ext.count(p, is_input);
    for (uint32_t i = 0; i < n; ++i) {
      Info info{};
      // The Info type given by the caller selects the describe overload. A port whose get call
      // fails is skipped, so a list can be shorter than count and a position in it need not equal
      // the port index.
      if (ext.get(p, i, is_input, &info)) list.push_back(describe(info));
    }
    both[is_input ? "inputs" : "outputs"] = list;
  }
  return both;
}

ordered_json flag_names(clap_param_info_flags flags) {
  ordered_json names = ordered_json::array();
  const std::pair<clap_param_info_flags, const char*> known[] = {{CLAP_PARAM_IS_STEPPED, "stepped"},
                                                                 {CLAP_PARAM_IS_HIDDEN, "hidden"},
                                                                 {CLAP_PARAM_IS_READONLY, "readonly"},
                                                                 {CLAP_PARAM_IS_BYPASS, "bypass"},
                                                                 {CLAP_PARAM_IS_AUTOMATABLE, "automatable"},
                                                                 {CLAP_PARAM_IS_MODULATABLE, "modulatable"},
                                                                 {CLAP_PARAM_IS_ENUM, "enum"}};
  // Names come out in table order, whatever the mask: stepped and automatable both set gives
  // ["stepped", "automatable"]. A bit that is not in the table adds nothing.
  for (const auto& [bit, name] : known)
    if (flags & bit) names.push_back(name);
  return names;
}

ordered_json params(const Session& s, const clap_plugin_params& ext) {
  const clap_plugin* p = s.plugin();
  std::map<clap_id, std::string> names;
  // Keyed by id, not by index, so the lookup below holds even if param_names returns its entries
  // in another order.
  for (const ParamName& n : param_names(s)) names[n.id] = n.name;
  ordered_json list = ordered_json::array();
  const uint32_t n = ext.count(p);
  for (uint32_t i = 0; i < n; ++i) {
    clap_param_info info{};
    if (!ext.get_info(p, i, &info)) continue;
    // The map's operator[] inserts an empty string for an id it does not hold, so "param" is
    // present in each entry.
    ordered_json j = {{"param", names[info.id]},
                      {"id", info.id},
                      {"name", info.name},
                      {"module", info.module},
                      {"flags", flag_names(info.flags)},
                      {"min", info.min_value},
                      {"max", info.max_value},
                      {"default", info.default_value}};
    double value = 0;
    char text[CLAP_NAME_SIZE];
    // "value" and "text" are optional keys. The text buffer is uninitialised and is read only
    // after value_to_text reports success, and it is converted from the value just read so that
    // the two agree.
    if (ext.get_value(p, info.id, &value)) {
      j["value"] = value;
      if (ext.value_to_text(p, info.id, value, text, sizeof text)) j["text"] = text;
    }
    list.push_back(j);
  }
  return list;
}

}  // namespace

// Each step that fails returns early, and the JSON is printed only at the end, so a failed run
// never leaves half a document on the output.
int cmd_info(const Args& args) {
  if (args.positional.size() != 1) return usage("info BUNDLE [--state FILE] [--rate R] [--param name=value ...]");
  auto rate = read_count(args, "rate", 1, 1 << 22, 48000);
  if (!rate) return fail(rate.error());
  // Locals are destroyed in reverse order, so the session goes first, then the host it was built
  // on, then the bundle its plug-in came from. Keep the declarations in this order.
  Bundle bundle;
  if (auto status = bundle.open(args.positional[0]); !status) return fail(status.error());
  Host host;
  Session session(host);
  if (auto status = session.create(bundle); !status) return fail(status.error());
  // A saved state, then the settings given on the command line, count for the values and the
  // latency shown.
  if (args.has("state"))
    if (auto status = load_state_file(session, args.get("state")); !status) return fail(status.error());
  // Has to follow the state load, or the state would overwrite the settings given with --param.
  if (auto status = flush_params(args, session); !status) return fail(status.error());
  const clap_plugin* p = session.plugin();

  // ordered_json keeps insertion order, so the statements below fix the order of keys in the
  // output. A section whose extension is not offered is left out altogether.
  ordered_json out;
  out["id"] = p->desc && p->desc->id ? ordered_json(p->desc->id) : ordered_json(nullptr);
  ordered_json offered = ordered_json::array();
  for (const char* id : KNOWN_EXTENSIONS)
    if (session.extension(id)) offered.push_back(id);
  out["extensions"] = offered;
  if (auto* ext = static_cast<const clap_plugin_audio_ports*>(session.extension(CLAP_EXT_AUDIO_PORTS)))
    out["audio_ports"] = ports<clap_audio_port_info>(p, *ext);
  if (auto* ext = static_cast<const clap_plugin_note_ports*>(session.extension(CLAP_EXT_NOTE_PORTS)))
    out["note_ports"] = ports<clap_note_port_info>(p, *ext);
  if (auto* ext = static_cast<const clap_plugin_params*>(session.extension(CLAP_EXT_PARAMS)))
    out["params"] = params(session, *ext);
  if (auto* ext = static_cast<const clap_plugin_tail*>(session.extension(CLAP_EXT_TAIL)))
    out["tail"] = ext->get(p);
  // The latency is asked for while active, as the extension requires.
  if (auto* ext = static_cast<const clap_plugin_latency*>(session.extension(CLAP_EXT_LATENCY))) {
    // The plug-in is activated only if it offers the latency extension, for blocks of 1 to 1024
    // frames. A refused activation ends the command, and the sections gathered so far are not
    // printed.
    if (auto status = session.activate(static_cast<double>(*rate), 1, 1024); !status) return fail(status.error());
    out["latency"] = ext->get(p);
    session.deactivate();
  }
  std::printf("%s\n", out.dump(2).c_str());
  return 0;
}

}  // namespace plenvor::host
