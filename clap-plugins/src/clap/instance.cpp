#include "clap/instance.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "dsp/factory.h"
#include "dsp/notices.h"
#include "dsp/tap.h"
#include "dsp/tune/scales.h"
#include "clap/extensions.h"
#include "clap/main_thread.h"
#include "clap/process.h"
#include "clap/tails.h"

namespace plenvor::clap {
namespace {

// [main-thread]
bool init(const clap_plugin* plugin) {
  Instance& inst = Instance::of(plugin);
  const clap_host* h = inst.host;
  // The host's log first, so that whatever fails afterwards can be reported.
  inst.host_log = host_log_of(h);
  if (h && h->get_extension) {
    inst.host_latency = static_cast<const clap_host_latency*>(h->get_extension(h, CLAP_EXT_LATENCY));
    inst.host_params = static_cast<const clap_host_params*>(h->get_extension(h, CLAP_EXT_PARAMS));
    inst.host_state = static_cast<const clap_host_state*>(h->get_extension(h, CLAP_EXT_STATE));
  }
  return inst.guard("initialising the plug-in", [&] {
    // An instrument's reasons for having nothing to play go to the same log, from whichever
    // thread finds them (the host's log may be called from any).
    inst.notices = std::make_shared<dsp::Notices>([host = h, log = inst.host_log, id = inst.row.id](std::string_view line) {
      const std::string text(line);
      log_to_host(host, log, CLAP_LOG_WARNING, std::string(id).c_str(), text.c_str());
    });
    // Only a processor that builds heavy state off the audio thread answers the probe.
    inst.prebuilds = dsp::prebuild(inst.row.id, inst.param_map(), std::nullopt) != nullptr;
    // Instruments that name their sounds start from a default state text.
    if (const auto initial = inst.row.traits->default_state) inst.state = initial();
  });
}

// [main-thread]
void destroy(const clap_plugin* plugin) {
  // The editor slot, once there is one, is dropped first so the editor closes before the rest.
  Instance* inst = &Instance::of(plugin);
  if (inst->notices) inst->notices->close();  // a loader still running speaks to no one
  delete inst;
}

// [main-thread, while inactive]
bool activate(const clap_plugin* plugin, double sample_rate, uint32_t, uint32_t) {
  Instance& inst = Instance::of(plugin);
  const Result<float> rate = processing_rate(sample_rate);
  if (!rate) {
    inst.log(CLAP_LOG_WARNING, "activation refused", rate.error().message.c_str());
    return false;
  }
  const double before_rate = inst.sample_rate;
  inst.sample_rate = sample_rate;
  std::unique_ptr<Rt> runtime;
  std::optional<MainEnds> main_ends;
  uint32_t latency = 0;
  // Everything that can fail comes first: a failed activation leaves the instance as it was.
  const bool built = inst.guard("activation", [&] {
    CoreBox core = inst.build();
    latency = core->processor->latency();
    auto [main, audio_ends] = make_core_rings();
    main_ends = std::move(main);
    // The drum-kit sampler watches its library's generation counter.
    std::optional<uint64_t> library_watch;
    if (const auto generation = inst.row.traits->library_generation) library_watch = generation();
    runtime = std::make_unique<Rt>(inst.row, inst.table, std::move(core), std::move(audio_ends), *rate,
                                   latency, inst.prebuilds, library_watch);
  });
  if (!built) {
    inst.sample_rate = before_rate;
    return false;
  }
  inst.runtime = std::move(runtime);
  inst.ends = std::move(main_ends);
  Shared& shared = *inst.shared;
  shared.clear(FLAG_LATENCY | FLAG_NOTICE | FLAG_APPLY_MAP);
  inst.restart_requested = false;
  const uint32_t before = shared.latency.exchange(latency);
  shared.active.store(true, std::memory_order_release);
  if (latency != before && inst.host_latency && inst.host_latency->changed)
    inst.host_latency->changed(inst.host);
  return true;
}

// [main-thread, while active]
void deactivate(const clap_plugin* plugin) {
  Instance& inst = Instance::of(plugin);
  inst.shared->active.store(false, std::memory_order_release);
  // Dropping the runtime and both ends of each ring frees the cores, the tails and whatever
  // the rings still hold, here on the main thread.
  inst.runtime.reset();
  inst.ends.reset();
}

// [audio-thread] Processing needs no preparation beyond activation.
bool start_processing(const clap_plugin*) { return true; }
void stop_processing(const clap_plugin*) {}

// [audio-thread, while active]
void reset(const clap_plugin* plugin) {
  Rt* rt = Instance::of(plugin).runtime.get();
  if (!rt) return;
  rt->core->processor->reset();
  rt->idle.wake();
  // The tails wait on the retired-core ring for the next drain or for deactivation.
  clear_tails(*rt);
}

}  // namespace

Result<float> processing_rate(double sample_rate) {
  // Doubles from FLT_MAX plus half a float step up round to infinity; converting them, or
  // anything not above zero, is not even defined, so they are refused before the conversion.
  constexpr double ROUNDS_TO_INFINITY = static_cast<double>(FLT_MAX) + 0x1p103;
  if (sample_rate > 0.0 && sample_rate < ROUNDS_TO_INFINITY) {
    const auto rate = static_cast<float>(sample_rate);
    if (rate >= 1.0f) return rate;
  }
  char text[96];
  std::snprintf(text, sizeof text, "the sample rate %g Hz is not a finite rate of at least 1 Hz",
                sample_rate);
  return Error{text};
}

Instance::Instance(uint32_t row_index, const clap_plugin_descriptor* desc, const clap_host* host)
    : row(defs()[row_index]),
      row_index(row_index),
      table(params::table(row_index)),
      shared(std::make_shared<Shared>(table)),
      host(host) {
  auto gui = spsc::make<GuiEv>(GUI_RING_CAPACITY);
  gui_producer = std::move(gui.producer);
  gui_consumer = std::move(gui.consumer);
  plugin.desc = desc;
  plugin.plugin_data = this;
  plugin.init = init;
  plugin.destroy = destroy;
  plugin.activate = activate;
  plugin.deactivate = deactivate;
  plugin.start_processing = start_processing;
  plugin.stop_processing = stop_processing;
  plugin.reset = reset;
  plugin.process = process;
  plugin.get_extension = get_extension;
  plugin.on_main_thread = on_main_thread;
  if (row.traits->keeps_tables) kept_tables = std::make_unique<dsp::ulvo::TableKeeper>();
}

const clap_plugin* Instance::create(uint32_t row_index, const clap_plugin_descriptor* desc,
                                    const clap_host* host) {
  if (row_index >= ROW_COUNT) fatal("plug-in row index out of range");
  return &(new Instance(row_index, desc, host))->plugin;
}

CoreBox Instance::build() {
  dsp::ProcessorBox processor = dsp::create(row.id);
  if (!processor) fatal("every plugin row names a built-in");
  processor->prepare(static_cast<float>(sample_rate), MAX_SUB_BLOCK);
  // A plug-in keeps its meters only while an editor reads them: the tap's standing reader goes,
  // and an open editor holds one of its own.
  if (const auto tap = processor->tap()) tap->drop_reader();
  // The editor's meters switch to the new tap; the old one is released here.
  shared->tap.exchange(processor->tap());
  if (auto* tells = dynamic_cast<dsp::TellsWhy*>(processor.get())) tells->set_notices(notices);
  processor->set_state(state ? std::optional<std::string_view>(*state) : std::nullopt);
  auto core = std::make_unique<Core>();
  core->params = param_map();
  core->bind(table);
  // The tables the parameters select, handed over before the processor looks them up; the
  // snapshot it had (none, for a new one) is freed here with the box.
  if (PrebuiltBox tables = keep_tables()) processor->install_prebuilt(*tables);
  processor->set_params(core->params);
  if (offline) processor->set_offline(true);
  if (auto sc = table.index_by_name(SIDECHAIN_SWITCH_NAME)) core->sidechain = shared->value(*sc) >= 0.5;
  core->processor = std::move(processor);
  return core;
}

dsp::ParamMap Instance::param_map() const {
  dsp::ParamMap map;
  for (uint32_t i = 0; i < table.defs.size(); ++i)
    if (table.defs[i].processor_index) map.emplace(std::string(table.defs[i].name), shared->value(i));
  // The pitch effects read the project's key and scale from the map; a plug-in in a host knows
  // neither, which they take as "no key" and the chromatic scale.
  if (row.traits->project_key) return dsp::tune::with_project(map, "", "");
  return map;
}

model::Plugin Instance::snapshot() const {
  model::Plugin p;
  p.id = "plugin";
  p.kind = std::string(row.id);
  p.name = p.kind;
  p.params = param_map();
  p.state = state;
  if (const auto sc = table.index_by_name(SIDECHAIN_SWITCH_NAME); sc && shared->value(*sc) >= 0.5)
    p.sidechain = model::SidechainSource{"host", 0};
  return p;
}

PrebuiltBox Instance::keep_tables() {
  if (!kept_tables) return nullptr;
  kept_tables->keep(param_map());
  return kept_tables->box();
}

void Instance::raise(uint32_t bits) const {
  shared->raise(bits);
  if (host && host->request_callback) host->request_callback(host);
}

}  // namespace plenvor::clap
