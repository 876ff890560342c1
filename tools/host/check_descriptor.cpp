/*
 * Checks what a plug-in says about itself: its descriptor, ports, parameters and extensions. No
 * audio is processed here. descriptor_checks pairs each title with a function that asks the target
 * for a fresh instance, queries it through the CLAP structures and reports to Findings. Where a
 * later step would use a missing value, the result of expect decides whether to go on, so one
 * fault does not lead to a null access. read_all_ports serves both the descriptor check, which
 * compares kind and ports, and the port check, which looks at each port in detail.
 */
#include "host/check_descriptor.h"

#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

namespace plenvor::host {
namespace {

// The main categories of the CLAP feature list: the first feature names one.
constexpr std::string_view KINDS[] = {"instrument", "audio-effect", "note-effect", "note-detector",
                                      "analyzer"};

bool is_kind(std::string_view feature) {
  for (auto k : KINDS)
    if (feature == k) return true;
  return false;
}

bool filled(const char* s) { return s && *s; }

// Reverse-domain form: letters, digits, '.', '-' and '_', with at least one dot between parts.
bool well_formed_id(std::string_view id) {
  // "com.maker.synth" passes; "synth" fails for want of a dot, and "com..synth" for its empty
  // part.
  if (id.empty() || id.front() == '.' || id.back() == '.' || id.find("..") != std::string_view::npos ||
      id.find('.') == std::string_view::npos)
    return false;
  // The cast is needed because isalnum is undefined for negative values other than EOF, and a
  // plain char can be negative for bytes outside ASCII.
  for (char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
  return true;
}

// A version starts with a number and holds no blanks ("1.0.0", "2.1-beta").
bool well_formed_version(std::string_view v) {
  if (v.empty() || !std::isdigit(static_cast<unsigned char>(v.front()))) return false;
  for (char c : v)
    if (std::isspace(static_cast<unsigned char>(c))) return false;
  return true;
}

// A fixed-size name field holds its NUL and some text before it.
bool name_ok(const char* field, size_t size) { return field[0] != '\0' && std::memchr(field, '\0', size); }

void check_descriptor(const clap_plugin_descriptor& d, Findings& f) {
  f.expect(d.clap_version.major >= 1, "the descriptor's CLAP version is below 1");
  // filled comes first because a string_view cannot be built from a null pointer; && skips the
  // form check then.
  f.expect(filled(d.id) && well_formed_id(d.id), "the id is empty or not in reverse-domain form");
  f.expect(filled(d.name), "the name is empty");
  f.expect(filled(d.vendor), "the vendor is empty");
  f.expect(filled(d.version) && well_formed_version(d.version), "the version is empty or malformed");
  // The code below reads features[0] and walks the array, so a missing or empty list ends the
  // check here.
  if (!f.expect(d.features && d.features[0], "the feature list is empty")) return;
  f.expect(is_kind(d.features[0]), std::string("the first feature '") + d.features[0] + "' is not a kind");
  std::set<std::string_view> seen;
  // The list has no count; a null pointer ends it. The set holds views into the plug-in's own
  // strings, which is enough as it lives no longer than this call.
  for (auto* feature = d.features; *feature; ++feature) {
    std::string_view text = *feature;
    f.expect(!text.empty() && text.find(' ') == std::string_view::npos,
             "feature '" + std::string(text) + "' is empty or has blanks");
    f.expect(seen.insert(text).second, "feature '" + std::string(text) + "' is listed twice");
    // Only the first entry may name a main category: in "instrument", "stereo", "audio-effect" the
    // third entry is reported.
    if (feature != d.features)
      f.expect(!is_kind(text), "kind '" + std::string(text) + "' is not the first feature");
  }
}

struct Ports {
  std::vector<clap_audio_port_info> in, out;
  std::vector<clap_note_port_info> notes_in, notes_out;
};

// Audio and note ports share this code because both extensions have count and get with the same
// argument order. Only ports that gave information enter the list, so it can be shorter than the
// count.
template <class Info, class Ext>
std::vector<Info> read_ports(const clap_plugin* p, const Ext& ext, bool is_input, const char* what,
                             Findings& f) {
  std::vector<Info> list;
  const uint32_t n = ext.count(p, is_input);
  const std::string dir = is_input ? " input " : " output ";
  for (uint32_t i = 0; i < n; ++i) {
    Info info{};
    if (f.expect(ext.get(p, i, is_input, &info), std::string(what) + dir + std::to_string(i) + " of " +
                                                     std::to_string(n) + " has no information"))
      list.push_back(info);
  }
  // Index n is the first one past the end, which get must refuse. With no ports at all this asks
  // for index 0.
  Info past{};
  f.expect(!ext.get(p, n, is_input, &past), std::string(what) + dir + "past the count answers information");
  // The set belongs to one call, so ids must be unique within one kind and direction; an input and
  // an output may share an id.
  std::set<clap_id> ids;
  for (const auto& info : list) {
    f.expect(info.id != CLAP_INVALID_ID && ids.insert(info.id).second,
             std::string(what) + dir + "id " + std::to_string(info.id) + " is invalid or not unique");
    f.expect(name_ok(info.name, sizeof info.name),
             std::string(what) + dir + std::to_string(info.id) + " has an empty or unterminated name");
  }
  return list;
}

// An extension the plug-in does not offer leaves its lists empty without a finding. Whether that
// is acceptable depends on the kind, which descriptor compares with the ports.
Ports read_all_ports(const Fresh& fresh, Findings& f) {
  Ports ports;
  const clap_plugin* p = fresh.plugin();
  if (auto* a = static_cast<const clap_plugin_audio_ports*>(fresh.session.extension(CLAP_EXT_AUDIO_PORTS))) {
    ports.in = read_ports<clap_audio_port_info>(p, *a, true, "audio", f);
    ports.out = read_ports<clap_audio_port_info>(p, *a, false, "audio", f);
  }
  if (auto* n = static_cast<const clap_plugin_note_ports*>(fresh.session.extension(CLAP_EXT_NOTE_PORTS))) {
    ports.notes_in = read_ports<clap_note_port_info>(p, *n, true, "note", f);
    ports.notes_out = read_ports<clap_note_port_info>(p, *n, false, "note", f);
  }
  return ports;
}

// Looks at the first port alone; audio_ports reports a main flag on a later one.
bool has_main(const std::vector<clap_audio_port_info>& list) {
  return !list.empty() && (list[0].flags & CLAP_AUDIO_PORT_IS_MAIN);
}

void descriptor(const Target& t, Rng&, Findings& f) {
  auto* factory = static_cast<const clap_plugin_factory*>(t.bundle.factory(CLAP_PLUGIN_FACTORY_ID));
  if (!f.expect(factory != nullptr, "the bundle has no plug-in factory")) return;
  const uint32_t n = factory->get_plugin_count(factory);
  f.expect(n >= 1, "the factory counts no plug-in");
  f.expect(factory->get_plugin_descriptor(factory, n) == nullptr,
           "the factory answers a descriptor past its count");
  std::set<std::string> ids;
  for (uint32_t i = 0; i < n; ++i) {
    const clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, i);
    if (!f.expect(d != nullptr, "descriptor " + std::to_string(i) + " is missing")) continue;
    check_descriptor(*d, f);
    // A null id was already reported by check_descriptor; the test here keeps the set from
    // building a string out of it.
    if (d->id) f.expect(ids.insert(d->id).second, std::string("id ") + d->id + " is listed twice");
  }
  // The host record is given to create_plugin, so the host is declared before the instance and
  // outlives it. A plug-in wrongly created is destroyed at once, after the finding.
  Host host;
  const clap_plugin* stranger =
      factory->create_plugin(factory, host.record(), "com.plenvor.validate.no-such-plugin");
  f.expect(stranger == nullptr, "the factory creates a plug-in for an unknown id");
  if (stranger) stranger->destroy(stranger);

  // The instance carries its factory descriptor, and its kind agrees with its ports.
  auto fresh = t.fresh(f);
  // Without a listed plug-in there is no descriptor 0 to compare with.
  if (!fresh || n == 0) return;
  const clap_plugin_descriptor* d = fresh->plugin()->desc;
  const clap_plugin_descriptor* listed = factory->get_plugin_descriptor(factory, 0);
  // Compares the id texts and not the pointers, so an instance may carry its own copy of the
  // descriptor. The feature tests that follow protect the read of features[0] below.
  if (!f.expect(d && d->id && listed && listed->id && std::strcmp(d->id, listed->id) == 0,
                "the instance's descriptor is not the factory's") ||
      !d->features || !d->features[0])
    return;
  const Ports ports = read_all_ports(*fresh, f);
  // "note-detector" and "analyzer" have no port rule here; for the other kinds a missing main port
  // or note port is a finding.
  const std::string_view kind = d->features[0];
  if (kind == "audio-effect")
    f.expect(has_main(ports.in) && has_main(ports.out),
             "an audio effect without a main audio input and output");
  if (kind == "instrument")
    f.expect(has_main(ports.out) && !ports.notes_in.empty(),
             "an instrument without a main output and a note input");
  if (kind == "note-effect")
    f.expect(!ports.notes_in.empty() && !ports.notes_out.empty(),
             "a note effect without note input and output");
}

void audio_ports(const Target& t, Rng&, Findings& f) {
  auto fresh = t.fresh(f);
  if (!fresh) return;
  const Ports ports = read_all_ports(*fresh, f);
  // Running both directions checks each in-place pair from either side, so a link stated by one
  // port alone is found whichever port states it.
  for (bool is_input : {true, false}) {
    const auto& list = is_input ? ports.in : ports.out;
    const auto& other = is_input ? ports.out : ports.in;
    const std::string dir = is_input ? "input " : "output ";
    for (size_t i = 0; i < list.size(); ++i) {
      const auto& port = list[i];
      const std::string name = dir + std::to_string(port.id);
      f.expect(port.channel_count == 2,
               name + " has " + std::to_string(port.channel_count) + " channels, not 2");
      // A null port type is accepted; one that is given must say stereo, in agreement with the two
      // channels required above.
      f.expect(!port.port_type || std::strcmp(port.port_type, CLAP_PORT_STEREO) == 0,
               name + " is not of the stereo port type");
      f.expect(i == 0 || !(port.flags & CLAP_AUDIO_PORT_IS_MAIN), name + " is main but not the first port");
      // The invalid id means that the port has no in-place partner, so the pair rules do not
      // apply.
      if (port.in_place_pair == CLAP_INVALID_ID) continue;
      const clap_audio_port_info* pair = nullptr;
      for (const auto& o : other)
        if (o.id == port.in_place_pair) pair = &o;
      if (!f.expect(pair != nullptr, name + " is paired in place with a port that does not exist")) continue;
      // If input 0 names output 1 as its partner, output 1 must name input 0. The channel counts
      // must match too, as both ports would use the same arrays.
      f.expect(pair->in_place_pair == port.id, name + "'s in-place partner does not pair back");
      f.expect(pair->channel_count == port.channel_count,
               name + " is paired in place with another channel count");
    }
  }
  for (bool is_input : {true, false})
    for (const auto& port : is_input ? ports.notes_in : ports.notes_out) {
      const std::string name =
          std::string("note ") + (is_input ? "input " : "output ") + std::to_string(port.id);
      f.expect(port.supported_dialects != 0, name + " supports no dialect");
      // Exactly one bit may be set, and it must be among the supported ones: preferred 2 with
      // supported 3 passes, while preferred 3 or 0 fails.
      f.expect(
          std::popcount(port.preferred_dialect) == 1 && (port.preferred_dialect & port.supported_dialects),
          name + " prefers a dialect it does not support");
    }
}

// Needs an instance whose parameters nobody has touched, because it compares each current value
// with the stated default.
void param_infos(const Target& t, Rng&, Findings& f) {
  auto fresh = t.fresh(f);
  if (!fresh) return;
  auto* params = params_of(*fresh, f);
  if (!params) return;
  const clap_plugin* p = fresh->plugin();
  const uint32_t n = params->count(p);
  clap_param_info past{};
  f.expect(!params->get_info(p, n, &past), "get_info past the count answers true");
  std::set<clap_id> ids;
  for (uint32_t i = 0; i < n; ++i) {
    clap_param_info info{};
    if (!f.expect(params->get_info(p, i, &info), "get_info " + std::to_string(i) + " answers false"))
      continue;
    const std::string name = "parameter " + std::to_string(info.id);
    f.expect(info.id != CLAP_INVALID_ID && ids.insert(info.id).second, name + ": id invalid or not unique");
    f.expect(name_ok(info.name, sizeof info.name), name + ": empty or unterminated name");
    // Unlike the name, the module may be empty, but its terminating NUL must lie within the field.
    f.expect(std::memchr(info.module, '\0', sizeof info.module) != nullptr, name + ": unterminated module");
    // Order alone would let infinite limits through, since minus infinity <= 0 <= infinity holds,
    // so finiteness is tested separately.
    const bool finite =
        std::isfinite(info.min_value) && std::isfinite(info.max_value) && std::isfinite(info.default_value);
    // The last comparison is strict: a range from 1 to 1 is refused even though its default lies
    // inside it.
    f.expect(finite && info.min_value <= info.default_value && info.default_value <= info.max_value &&
                 info.min_value < info.max_value,
             name + ": range and default out of order");
    // Rounding leaves a whole number unchanged, so a default of 0.5, which rounds to 1, is
    // reported.
    if (info.flags & CLAP_PARAM_IS_STEPPED)
      f.expect(info.min_value == std::round(info.min_value) && info.max_value == std::round(info.max_value) &&
                   info.default_value == std::round(info.default_value),
               name + ": stepped with a range or default that is not whole");
    if (info.flags & CLAP_PARAM_IS_ENUM)
      f.expect(info.flags & CLAP_PARAM_IS_STEPPED, name + ": an enum not stepped");
    // NaN equals nothing, not even itself, so a plug-in that answers true without writing the
    // value fails the comparison.
    double value = NAN;
    f.expect(params->get_value(p, info.id, &value) && value == info.default_value,
             name + ": a fresh instance does not report the default");
  }
  // Each call that takes an id must refuse this one, rather than answer for some other parameter.
  const clap_id unknown = unknown_id(t);
  double value = 0;
  char text[64];
  f.expect(!params->get_value(p, unknown, &value), "get_value of an unknown id answers true");
  f.expect(!params->value_to_text(p, unknown, 0.0, text, sizeof text),
           "value_to_text of an unknown id answers true");
  f.expect(!params->text_to_value(p, unknown, "0", &value), "text_to_value of an unknown id answers true");
}

void extension_ids(const Target& t, Rng&, Findings& f) {
  auto fresh = t.fresh(f);
  if (!fresh) return;
  // Some of these differ from a real id by a trailing space or by letter case, which catches a
  // plug-in that compares only a prefix or ignores case.
  for (const char* id : {"", "clap.validate.unknown", "clap.render ", "clap.GUI", "clap.params.draft/0"})
    f.expect(fresh->session.extension(id) == nullptr, std::string("extension '") + id + "' is answered");
  // Asks twice and compares the pointers. An extension that is absent both times passes, as null
  // equals null; the next check requires parameters and state.
  for (const char* id : {CLAP_EXT_AUDIO_PORTS, CLAP_EXT_NOTE_PORTS, CLAP_EXT_PARAMS, CLAP_EXT_STATE,
                         CLAP_EXT_LATENCY, CLAP_EXT_TAIL, CLAP_EXT_RENDER})
    f.expect(fresh->session.extension(id) == fresh->session.extension(id),
             std::string("extension ") + id + " changes between calls");
  f.expect(fresh->session.extension(CLAP_EXT_PARAMS) && fresh->session.extension(CLAP_EXT_STATE),
           "the parameters or state extension is missing");
}

}  // namespace

std::vector<Check> descriptor_checks() {
  return {{"descriptor: id, name, vendor, version and features, kind first and agreeing with the ports",
           descriptor},
          {"ports: counts and information agree, unique ids, in-place pairs, 2 channels", audio_ports},
          {"parameter information: unique ids, ordered ranges, defaults reported, unknown ids refused",
           param_infos},
          {"extension ids: unknown ones answer null, known ones are stable", extension_ids}};
}

}  // namespace plenvor::host
