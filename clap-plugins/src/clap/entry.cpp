#include "clap/entry.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "assets/kept_libraries.h"
#include "clap/desc.h"
#include "clap/extensions.h"
#include "clap/guard.h"
#include "clap/instance.h"
#include "clap/shared_sample_count.h"
#include "clap_abi/clap_abi.h"
#include "engine/version.h"
#include "text/utf8.h"
#include "workers/bundle_static.h"
#include "workers/workers.h"

namespace plenvor::clap {
namespace {

constexpr const char* VENDOR = "Plenvor";
constexpr const char* WEB_ADDRESS = "https://plenvor.audio";
constexpr clap_version CLAP_1_2_10 = {1, 2, 10};

// ---- selection: a once-only cell, never cleared --------------------------------------

constexpr uint32_t NONE = UINT32_MAX;
std::once_flag selection_once;
std::atomic<uint32_t> selection{NONE};

// ---- stores: built once, immutable afterwards ------------------------------------------

// Keeps C texts alive for the process; a text with an embedded NUL becomes "".
class TextPool {
 public:
  const char* add(std::string_view s) {
    if (s.find('\0') != std::string_view::npos) s = {};
    return texts_.emplace_back(s).c_str();
  }

 private:
  std::deque<std::string> texts_;
};

const char* kind_feature(uint8_t kind) {
  switch (kind) {
    case KIND_INSTRUMENT: return "instrument";
    case KIND_NOTE_EFFECT: return "note-effect";
    default: return "audio-effect";
  }
}

struct DescStore {
  TextPool texts;
  std::deque<std::vector<const char*>> features;
  std::vector<clap_plugin_descriptor> descriptors;

  DescStore() {
    const char* vendor = texts.add(VENDOR);
    const char* address = texts.add(WEB_ADDRESS);
    const char* version = texts.add(plenvor::VERSION);
    descriptors.reserve(ROW_COUNT);
    for (const Def& def : defs()) {
      auto& list = features.emplace_back();
      list.push_back(kind_feature(def.kind));
      for (auto f : def.features) list.push_back(texts.add(f));
      list.push_back(nullptr);
      clap_plugin_descriptor d{};
      d.clap_version = CLAP_1_2_10;
      d.id = texts.add(def.clap_id());
      d.name = texts.add(def.info().name);
      d.vendor = vendor;
      d.url = address;
      d.manual_url = address;
      d.support_url = address;
      d.version = version;
      d.description = texts.add(def.description());
      d.features = list.data();
      descriptors.push_back(d);
    }
  }
};

const DescStore& desc_store() {
  static const DescStore store;
  return store;
}

struct Vst3Store {
  TextPool texts;
  std::vector<clap_plugin_info_as_vst3> infos;

  Vst3Store() {
    infos.reserve(ROW_COUNT);
    const char* vendor = texts.add(VENDOR);
    for (const Def& def : defs()) {
      clap_plugin_info_as_vst3 info{};
      info.vendor = vendor;
      info.componentId = nullptr;  // the wrapper derives the class id itself
      info.features = texts.add(def.category);
      infos.push_back(info);
    }
  }
};

const Vst3Store& vst3_store() {
  static const Vst3Store store;
  return store;
}

// Index rule shared by the three factories: before selection index i is row i; after it
// only index 0 is valid and means the selected row.
std::optional<uint32_t> row_at(uint32_t index) {
  uint32_t s = selection.load(std::memory_order_acquire);
  if (s == NONE) return index < ROW_COUNT ? std::optional(index) : std::nullopt;
  return index == 0 ? std::optional(s) : std::nullopt;
}

// ---- plug-in factory --------------------------------------------------------------------

uint32_t f_count(const clap_plugin_factory*) {
  return selection.load(std::memory_order_acquire) == NONE ? ROW_COUNT : 1;
}

// The stores are built on first use and may run out of memory then. The host's log may not be
// asked for before a plug-in's init, so these failures go unlogged.
const DescStore* desc_store_or_none() {
  const DescStore* store = nullptr;
  guarded(nullptr, nullptr, "describing the plug-ins", [&] { store = &desc_store(); });
  return store;
}

const clap_plugin_descriptor* f_desc(const clap_plugin_factory*, uint32_t index) {
  auto row = row_at(index);
  const DescStore* store = row ? desc_store_or_none() : nullptr;
  return store ? &store->descriptors[*row] : nullptr;
}

const clap_plugin* f_create(const clap_plugin_factory*, const clap_host* host, const char* plugin_id) {
  if (!host || !plugin_id) return nullptr;
  std::string_view id(plugin_id);
  if (!text::valid_utf8(id)) return nullptr;
  auto found = desc::find(id);
  if (!found) return nullptr;
  auto s = selected_row();
  if (s && *s != found->first) return nullptr;
  const DescStore* store = desc_store_or_none();
  const clap_plugin* plugin = nullptr;
  if (store)
    guarded(nullptr, nullptr, "creating a plug-in",
            [&] { plugin = Instance::create(found->first, &store->descriptors[found->first], host); });
  return plugin;
}

const clap_plugin_factory PLUGIN_FACTORY = {f_count, f_desc, f_create};

// ---- information factories for the VST3 and AUv2 wrappers ------------------------------

const clap_plugin_info_as_vst3* vst3_info(const clap_plugin_factory_as_vst3*, uint32_t index) {
  auto row = row_at(index);
  const Vst3Store* store = nullptr;
  if (row) guarded(nullptr, nullptr, "describing the plug-ins", [&] { store = &vst3_store(); });
  return store ? &store->infos[*row] : nullptr;
}

bool au_info(const clap_plugin_factory_as_auv2*, uint32_t index, clap_plugin_info_as_auv2* info) {
  auto row = row_at(index);
  if (!row || !info) return false;
  const Def& def = defs()[*row];
  const char* type = def.kind == KIND_INSTRUMENT ? "aumu" : def.kind == KIND_NOTE_EFFECT ? "aumi" : "aufx";
  std::memcpy(info->au_type, type, 4);
  info->au_type[4] = '\0';
  std::memcpy(info->au_subt, def.code.data(), 4);
  info->au_subt[4] = '\0';
  return true;
}

const clap_plugin_factory_as_vst3 VST3_FACTORY = {VENDOR, WEB_ADDRESS, nullptr, vst3_info};

const clap_plugin_factory_as_auv2 AUV2_FACTORY = {"Plvr", VENDOR, au_info};

}  // namespace

std::optional<uint32_t> selected_row() {
  uint32_t s = selection.load(std::memory_order_acquire);
  return s == NONE ? std::nullopt : std::optional(s);
}

const clap_plugin_descriptor* descriptor(uint32_t row) {
  const DescStore* store = row < ROW_COUNT ? desc_store_or_none() : nullptr;
  return store ? &store->descriptors[row] : nullptr;
}

}  // namespace plenvor::clap

using namespace plenvor::clap;

bool plenvor_clap_select(const char* row_id) {
  if (!row_id) return false;
  std::string_view id(row_id);
  if (!plenvor::text::valid_utf8(id)) return false;
  for (uint32_t i = 0; i < ROW_COUNT; ++i) {
    if (defs()[i].id != id) continue;
    std::call_once(selection_once, [i] { selection.store(i, std::memory_order_release); });
    return selection.load(std::memory_order_acquire) == i;
  }
  return false;
}

bool plenvor_clap_init(void) {
  plenvor::assets::keep_libraries_loaded();
  plenvor::dsp::attach_sample_budget(other_bundles_sample_count());
  return desc_store_or_none() != nullptr;
}

const void* plenvor_clap_get_factory(const char* factory_id) {
  if (!factory_id) return nullptr;
  std::string_view id(factory_id);
  if (id == CLAP_PLUGIN_FACTORY_ID) return &PLUGIN_FACTORY;
  if (id == CLAP_PLUGIN_FACTORY_INFO_VST3) return &VST3_FACTORY;
  if (id == CLAP_PLUGIN_FACTORY_INFO_AUV2) return &AUV2_FACTORY;
  if (id == SAMPLE_COUNT_FACTORY_ID) return plenvor::dsp::attached_sample_count();
  return nullptr;
}

// The host may unload the bundle after this: no thread of ours may still run its code (every
// load, installation and request is cancelled and joined) and nothing we made may stay behind
// (the caches of kits, instruments and recordings, the library's tables, the editors' display
// connection).
void plenvor_clap_deinit(void) {
  if (const plenvor::clap::EditorHooks* editor = plenvor::clap::editor_hooks(); editor && editor->release)
    editor->release();
  plenvor::workers::stop_all();
  plenvor::workers::free_bundle_statics();
  // Last: the caches just freed gave their samples' shares back.
  plenvor::dsp::detach_sample_budget();
}
