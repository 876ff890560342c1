// `plenvor-host list BUNDLE`: every factory the bundle answers, as JSON.
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "host/bundle.h"
#include "host/commands.h"

namespace plenvor::host {
namespace {

using nlohmann::ordered_json;

// A null pointer must not reach the JSON string constructor; it becomes JSON null, which also
// keeps an absent text apart from an empty one.
ordered_json text_or_null(const char* s) { return s ? ordered_json(s) : ordered_json(nullptr); }

ordered_json describe(const clap_plugin_descriptor& d) {
  // The ordered variant prints keys in the order they are assigned here.
  ordered_json j;
  j["clap_version"] = std::to_string(d.clap_version.major) + "." + std::to_string(d.clap_version.minor) +
                      "." + std::to_string(d.clap_version.revision);
  j["id"] = text_or_null(d.id);
  j["name"] = text_or_null(d.name);
  j["vendor"] = text_or_null(d.vendor);
  j["url"] = text_or_null(d.url);
  j["manual_url"] = text_or_null(d.manual_url);
  j["support_url"] = text_or_null(d.support_url);
  j["version"] = text_or_null(d.version);
  j["description"] = text_or_null(d.description);
  ordered_json features = ordered_json::array();
  // The list ends at a null pointer, and the list itself may be null; both cases leave a valid
  // array, empty in the second.
  for (auto f = d.features; f && *f; ++f) features.push_back(*f);
  j["features"] = features;
  return j;
}

}  // namespace

int cmd_list(const Args& args) {
  if (args.positional.size() != 1) return usage("list BUNDLE");
  Bundle bundle;
  if (auto status = bundle.open(args.positional[0]); !status) return fail(status.error());

  ordered_json out;
  out["bundle"] = bundle.path();
  ordered_json plugins = ordered_json::array();
  auto* factory = static_cast<const clap_plugin_factory*>(bundle.factory(CLAP_PLUGIN_FACTORY_ID));
  // Without this factory there is nothing to list, so its absence is an error. The VST3 and AUv2
  // factories below are optional, and their keys are simply left out.
  if (!factory) return fail("the bundle has no plug-in factory");
  uint32_t count = factory->get_plugin_count(factory);
  auto* vst3 = static_cast<const clap_plugin_factory_as_vst3*>(bundle.factory(CLAP_PLUGIN_FACTORY_INFO_VST3));
  auto* auv2 = static_cast<const clap_plugin_factory_as_auv2*>(bundle.factory(CLAP_PLUGIN_FACTORY_INFO_AUV2));
  for (uint32_t i = 0; i < count; ++i) {
    const clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, i);
    if (!d) return fail("descriptor " + std::to_string(i) + " is missing");
    ordered_json p = describe(*d);
    if (vst3) {
      // The index is the one used for the CLAP descriptor, which ties the extra details to the
      // same plug-in. A null answer omits the key.
      if (const clap_plugin_info_as_vst3* v = vst3->get_vst3_info(vst3, i)) {
        p["vst3"] = {{"vendor", text_or_null(v->vendor)}, {"features", text_or_null(v->features)}};
      }
    }
    if (auv2) {
      // The callee fills this struct, so its fields are used only when the call reports success.
      clap_plugin_info_as_auv2 info{};
      if (auv2->get_auv2_info(auv2, i, &info))
        p["auv2"] = {{"type", info.au_type}, {"subtype", info.au_subt}};
    }
    plugins.push_back(p);
  }
  out["plugins"] = plugins;
  if (vst3)
    out["vst3_factory"] = {{"vendor", text_or_null(vst3->vendor)},
                           {"vendor_url", text_or_null(vst3->vendor_url)}};
  if (auv2)
    out["auv2_factory"] = {{"manufacturer_code", auv2->manufacturer_code},
                           {"manufacturer_name", auv2->manufacturer_name}};
  // Printed in one go at the end, so a failure above leaves standard output empty instead of
  // holding half a document.
  std::printf("%s\n", out.dump(2).c_str());
  return 0;
}

}  // namespace plenvor::host
