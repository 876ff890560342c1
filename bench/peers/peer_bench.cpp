// Side by side: each effect as a host pays for it, its built bundle loaded and run through the CLAP
// boundary, beside the open-source LV2 plug-ins doing the same job (loaded through liblilv), timed in
// one run on the same material: stereo white noise at about -25 dBFS, 48 kHz, default settings unless
// the row names others. Each row is timed at blocks of 256, 128, 64 and 16 frames (--blocks=N,N,...
// picks others); a batch is 16384 frames
// by the thread's CPU time, and the contestants of a row take turns batch by batch, so a busy machine
// weighs on all of them alike. The table shows our median ns per frame, the fastest peer's, and the
// ratio. Peers that are not installed are skipped; the program then reports that and succeeds.
// An instrument row holds the same notes on ours (CLAP note events) and on the LV2 instruments at
// their default patches (an LV2 MIDI event sequence), all sent in the first block, and shows ns per
// frame per voice: eight notes for the wavetable synth and the basic synth, one for the mono analog
// synth. (Calf Wavetable is left out: its first run with notes crashes inside the plug-in under this
// host.) The
// amp rig rows load each starting rig into ours as a saved state and time it beside an amplifier and
// a cabinet run in series, a mono plug-in as one instance per side; rows labelled "same" feed every
// contestant the left noise on both sides. The cabinet row gives a mono
// convolver the rig's 1,024-tap response as a float WAV through its state, and times it only once an
// impulse comes out of it.
// A sampler row loads one generated recording (a sox tone, 48 kHz stereo) into ours through its
// saved state and into each peer by a patch:Set of the peer's sample-file property, then holds more
// notes than the chord (consecutive keys around C4) and shows ns per frame per voice. The notes go
// in once the sample plays: ours loads its recording on a thread of its own, so its notes are sent
// block by block until it sounds, and a peer gets them in the block after its patch:Set.
// Last (or alone, given "rt60"), the decay times of the shimmer and the hall beside a peer hall's.
#include <dlfcn.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "clap_abi/clap_abi.h"
#include "dsp/chop/state.h"
#include "dsp/denormals.h"
#include "dsp/sampled/manifest.h"
#include "dsp/tovrin/cab/cab.h"
#include "dsp/tovrin/voicing.h"
#include "tovrin/nam/capture.h"
#include "host/wav.h"
#include "hash/fnv1a.h"
#include "support/schroeder.h"

#ifndef PLENVOR_BUNDLE_DIR
#define PLENVOR_BUNDLE_DIR "build/default/bundles"
#endif

namespace {

// Where our bundles are loaded from: the build's own unless --bundles=DIR names the installed ones.
std::string bundle_dir = PLENVOR_BUNDLE_DIR;

constexpr double RATE = 48000.0;
constexpr size_t MAX_BLOCK = 256;
constexpr size_t BATCH_FRAMES = 16384;  // frames per timed batch
constexpr size_t ROUNDS = 30;           // timed batches per contestant
constexpr size_t WARM_UP = 4;           // untimed batches first
constexpr size_t ATOM_BYTES = 8192;     // each atom port's buffer
constexpr size_t HEAR_BLOCKS = 4000;    // blocks a sampler row waits for its sample to sound
// The notes an instrument row holds: the first `held` of the chord, or with more voices than it
// has, consecutive keys around C4.
constexpr uint8_t CHORD[8] = {48, 52, 55, 59, 60, 64, 67, 71};
std::vector<uint8_t> keys(size_t held) {
  if (held <= std::size(CHORD)) return {CHORD, CHORD + held};
  std::vector<uint8_t> out;
  for (size_t i = 0; i < held && i < 128; ++i) out.push_back(uint8_t(std::max<int>(0, 60 - int(held / 2)) + int(i)));
  return out;
}

bool silent(std::span<const float> l, std::span<const float> r) {
  return std::all_of(l.begin(), l.end(), [](float x) { return x == 0.0f; }) &&
         std::all_of(r.begin(), r.end(), [](float x) { return x == 0.0f; });
}

double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

std::vector<float> noise(uint32_t seed) {
  std::vector<float> v(BATCH_FRAMES);
  for (auto& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.2f;
  }
  return v;
}

struct Material {
  std::vector<float> l = noise(1), r = noise(2), key_l = noise(3), key_r = noise(4);
};

// A contestant: runs the block of `frames` frames starting at frame `at` of the material.
using Run = std::function<void(size_t at, size_t frames)>;

// One timed batch: the whole material in blocks of `block`, in ns per frame.
double time_batch(const Run& run, size_t block) {
  const double start = thread_seconds();
  for (size_t at = 0; at + block <= BATCH_FRAMES; at += block) run(at, block);
  return (thread_seconds() - start) * 1e9 / double(BATCH_FRAMES);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Times every contestant, taking turns batch by batch; the median ns per frame of each.
std::vector<double> time_interleaved(const std::vector<Run>& runs, size_t block) {
  std::vector<std::vector<double>> figures(runs.size());
  for (size_t round = 0; round < WARM_UP + ROUNDS; ++round)
    for (size_t c = 0; c < runs.size(); ++c) {
      const double ns = time_batch(runs[c], block);
      if (round >= WARM_UP) figures[c].push_back(ns);
    }
  std::vector<double> out;
  for (auto& f : figures) out.push_back(median(std::move(f)));
  return out;
}

// ---- Ours: the bundle through the CLAP boundary --------------------------------------------------

// The least a host offers: no extensions, requests ignored.
const clap_host* bench_host() {
  static clap_host host = [] {
    clap_host h{};
    h.clap_version = {1, 2, 10};
    h.name = "plenvor peer bench";
    h.vendor = "plenvor";
    h.url = "";
    h.version = "1";
    h.get_extension = [](const clap_host*, const char*) -> const void* { return nullptr; };
    h.request_restart = [](const clap_host*) {};
    h.request_process = [](const clap_host*) {};
    h.request_callback = [](const clap_host*) {};
    return h;
  }();
  return &host;
}

// One plug-in of a built bundle, opened as a host opens it (dlopen, clap_entry, the factory),
// activated for blocks of up to MAX_BLOCK frames and processing. Empty when it cannot be loaded.
// An instrument (`held` > 0) gets no audio input and the note-ons of `keys(held)` with its first
// block (with `until_heard`, with every block until it sounds).
struct Ours {
  void* handle = nullptr;
  const clap_plugin_entry* entry = nullptr;
  const clap_plugin* plugin = nullptr;
  std::vector<float> out_l = std::vector<float>(MAX_BLOCK), out_r = std::vector<float>(MAX_BLOCK);
  std::vector<clap_event_param_value> settings;
  std::vector<clap_event_note> notes;
  bool settings_sent = false;
  bool notes_sent = false;
  bool until_heard = false;
  uint32_t input_buses = 2;
  // The host's transport, playing when the row asks (a processor that makes sound only then).
  clap_event_transport transport{};
  bool playing = false;
  clap_input_events in_events{};
  clap_output_events out_events{};

  Ours(const std::string& id, const std::vector<std::pair<const char*, double>>& values, size_t held,
       const std::string& state = {}) {
    const std::string path = bundle_dir + "/plenvor-" + id + ".clap";
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    entry = static_cast<const clap_plugin_entry*>(dlsym(handle, "clap_entry"));
    if (!entry || !entry->init(path.c_str())) {
      entry = nullptr;
      return;
    }
    const auto* factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    const clap_plugin_descriptor* d = factory ? factory->get_plugin_descriptor(factory, 0) : nullptr;
    plugin = d ? factory->create_plugin(factory, bench_host(), d->id) : nullptr;
    if (plugin && (!plugin->init(plugin) || (!state.empty() && !load_state(state)))) {
      plugin->destroy(plugin);
      plugin = nullptr;
    }
    if (!plugin || !plugin->activate(plugin, RATE, 1, MAX_BLOCK) ||
        !plugin->start_processing(plugin)) {
      plugin = nullptr;
      return;
    }
    // The settings go in with the first block, as a host's automation would: by the parameter id,
    // which is the name's FNV-1a hash with the top bit clear.
    for (const auto& [name, value] : values) {
      clap_event_param_value e{};
      e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
      e.param_id = plenvor::hash::fnv1a32(name) & 0x7FFFFFFFu;
      e.note_id = -1;
      e.port_index = e.channel = e.key = -1;
      e.value = value;
      settings.push_back(e);
    }
    if (held > 0) {
      input_buses = 0;
      for (const uint8_t key : keys(held)) {
        clap_event_note n{};
        n.header = {sizeof n, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0};
        n.note_id = -1;
        n.port_index = 0;
        n.channel = 0;
        n.key = key;
        n.velocity = 100.0 / 127.0;
        notes.push_back(n);
      }
    }
    in_events.ctx = this;
    in_events.size = [](const clap_input_events* l) {
      auto* o = static_cast<const Ours*>(l->ctx);
      return static_cast<uint32_t>((o->settings_sent ? 0 : o->settings.size()) + (o->notes_sent ? 0 : o->notes.size()));
    };
    in_events.get = [](const clap_input_events* l, uint32_t i) -> const clap_event_header* {
      auto* o = static_cast<const Ours*>(l->ctx);
      const size_t first = o->settings_sent ? 0 : o->settings.size();
      return i < first ? &o->settings[i].header : &o->notes[i - first].header;
    };
    out_events.try_push = [](const clap_output_events*, const clap_event_header*) { return true; };
  }
  ~Ours() {
    if (plugin) {
      plugin->stop_processing(plugin);
      plugin->deactivate(plugin);
      plugin->destroy(plugin);
    }
    if (entry) entry->deinit();
    if (handle) dlclose(handle);
  }
  Ours(const Ours&) = delete;
  Ours& operator=(const Ours&) = delete;

  // A saved state (the text `plenvor-host state save` writes) through the state extension.
  bool load_state(const std::string& text) {
    const auto* ext = static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    if (!ext) return false;
    struct Reader {
      const std::string* text;
      size_t at = 0;
    } reader{&text};
    clap_istream in{};
    in.ctx = &reader;
    in.read = [](const clap_istream* s, void* buffer, uint64_t size) -> int64_t {
      auto* r = static_cast<Reader*>(s->ctx);
      const size_t n = std::min<size_t>(size, r->text->size() - r->at);
      std::memcpy(buffer, r->text->data() + r->at, n);
      r->at += n;
      return int64_t(n);
    };
    return ext->load(plugin, &in);
  }

  // Frames [at, at + frames) of the material through the plug-in, the key on the second input bus.
  void run(const Material& m, size_t at, size_t frames) {
    const float* ins[2] = {m.l.data() + at, m.r.data() + at};
    const float* keys[2] = {m.key_l.data() + at, m.key_r.data() + at};
    float* outs[2] = {out_l.data(), out_r.data()};
    clap_audio_buffer in_buses[2] = {{const_cast<float**>(ins), nullptr, 2, 0, 0},
                                     {const_cast<float**>(keys), nullptr, 2, 0, 0}};
    clap_audio_buffer out_bus = {outs, nullptr, 2, 0, 0};
    clap_process record{};
    record.steady_time = int64_t(at);
    record.frames_count = uint32_t(frames);
    record.audio_inputs = in_buses;
    record.audio_inputs_count = input_buses;
    record.audio_outputs = &out_bus;
    record.audio_outputs_count = 1;
    record.in_events = &in_events;
    record.out_events = &out_events;
    if (playing) {
      transport.header = {sizeof transport, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
      transport.flags = CLAP_TRANSPORT_IS_PLAYING;
      record.transport = &transport;
    }
    plugin->process(plugin, &record);
    settings_sent = true;
    notes_sent = notes_sent || !until_heard || !silent(std::span(out_l).first(frames), std::span(out_r).first(frames));
  }

  // Blocks until the held notes sound (bounded, with a pause between blocks so that a loader thread
  // can finish); whether they do.
  bool hold_until_heard(const Material& m) {
    until_heard = true;
    for (size_t i = 0; i < HEAR_BLOCKS && !notes_sent; ++i) {
      run(m, 0, MAX_BLOCK);
      if (!notes_sent) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return notes_sent;
  }
};

// ---- Peers: LV2 plug-ins through liblilv ---------------------------------------------------------

// The URID map some plug-ins require: URIs numbered in order of first use.
std::vector<std::string>& uris() {
  static std::vector<std::string> table;
  return table;
}
LV2_URID map_uri(LV2_URID_Map_Handle, const char* uri) {
  auto& t = uris();
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] == uri) return LV2_URID(i + 1);
  t.emplace_back(uri);
  return LV2_URID(t.size());
}

// The worker some plug-ins schedule work on (the reverbs ask for it). The work runs at once, on the
// calling thread, and its responses are delivered after the block, as a host's worker thread would
// deliver them at the start of the next; its cost counts against the plug-in.
struct Worker {
  LilvInstance* instance = nullptr;
  const LV2_Worker_Interface* iface = nullptr;
  std::vector<std::vector<uint8_t>> responses;

  static LV2_Worker_Status respond(LV2_Worker_Respond_Handle h, uint32_t size, const void* data) {
    auto* w = static_cast<Worker*>(h);
    const auto* bytes = static_cast<const uint8_t*>(data);
    w->responses.emplace_back(bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
  }
  static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle h, uint32_t size, const void* data) {
    auto* w = static_cast<Worker*>(h);
    if (!w->iface || !w->iface->work) return LV2_WORKER_ERR_UNKNOWN;
    return w->iface->work(lilv_instance_get_handle(w->instance), respond, w, size, data);
  }
  void after_run() {
    if (!iface) return;
    for (const auto& r : responses)
      if (iface->work_response)
        iface->work_response(lilv_instance_get_handle(instance), uint32_t(r.size()), r.data());
    responses.clear();
    if (iface->end_run) iface->end_run(lilv_instance_get_handle(instance));
  }
};

// A peer loaded through lilv with every control at its default (or the row's setting), the audio
// inputs on the stereo buffers (left, right, left, ... for a plug-in with a carrier or key input as
// well), the first two outputs on the stereo buffers and any others on spare ones, and atom ports
// on empty sequences. `events` is the first atom input: MIDI for an instrument. Empty when not
// installed.
struct Peer {
  LilvInstance* instance = nullptr;
  Worker worker;
  LV2_Worker_Schedule schedule = {&worker, Worker::schedule};
  std::vector<float> controls;
  std::vector<std::vector<uint8_t>> atoms;
  LV2_Atom_Sequence* events = nullptr;
  std::vector<LV2_Atom_Sequence*> outputs;  // handed back empty before each block
  std::vector<float> in_l = std::vector<float>(MAX_BLOCK), in_r = std::vector<float>(MAX_BLOCK),
                     out_l = std::vector<float>(MAX_BLOCK), out_r = std::vector<float>(MAX_BLOCK);
  std::vector<std::vector<float>> spare;
  bool mono = false;  // one audio input and one output

  Peer(LilvWorld* world, const char* uri, const std::vector<std::pair<const char*, float>>& values) {
    const LilvPlugins* all = lilv_world_get_all_plugins(world);
    LilvNode* name = lilv_new_uri(world, uri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(all, name);
    lilv_node_free(name);
    if (!plugin) return;
    instantiate(plugin);
    if (instance) connect(world, plugin, values);
  }
  ~Peer() {
    if (!instance) return;
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  void instantiate(const LilvPlugin* plugin) {
    static LV2_URID_Map map = {nullptr, map_uri};
    static LV2_Feature map_feature = {LV2_URID__map, &map};
    // The block lengths and the rate, for plug-ins that ask for them.
    static const int32_t min_block = 1, max_block = MAX_BLOCK;
    static const float rate = float(RATE);
    static LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, map_uri(nullptr, LV2_BUF_SIZE__minBlockLength), sizeof min_block,
         map_uri(nullptr, LV2_ATOM__Int), &min_block},
        {LV2_OPTIONS_INSTANCE, 0, map_uri(nullptr, LV2_BUF_SIZE__maxBlockLength), sizeof max_block,
         map_uri(nullptr, LV2_ATOM__Int), &max_block},
        {LV2_OPTIONS_INSTANCE, 0, map_uri(nullptr, LV2_BUF_SIZE__nominalBlockLength), sizeof max_block,
         map_uri(nullptr, LV2_ATOM__Int), &max_block},
        {LV2_OPTIONS_INSTANCE, 0, map_uri(nullptr, "http://lv2plug.in/ns/ext/parameters#sampleRate"),
         sizeof rate, map_uri(nullptr, LV2_ATOM__Float), &rate},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    static LV2_Feature options_feature = {LV2_OPTIONS__options, options};
    static LV2_Feature bounded = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
    // The schedule record lives as long as the peer (the plug-in keeps its address).
    LV2_Feature schedule_feature = {LV2_WORKER__schedule, &schedule};
    const LV2_Feature* features[] = {&map_feature, &options_feature, &bounded, &schedule_feature, nullptr};
    instance = lilv_plugin_instantiate(plugin, RATE, features);
    if (!instance) return;
    worker.instance = instance;
    worker.iface =
        static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(instance, LV2_WORKER__interface));
  }

  void connect(LilvWorld* world, const LilvPlugin* plugin, const std::vector<std::pair<const char*, float>>& values) {
    LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
    LilvNode* atom = lilv_new_uri(world, LV2_ATOM__AtomPort);
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    controls.assign(ports, 0.0f);
    atoms.assign(ports, std::vector<uint8_t>(ATOM_BYTES));
    std::vector<float> defaults(ports, 0.0f);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    int audio_in = 0, audio_out = 0;
    spare.reserve(ports);
    for (uint32_t i = 0; i < ports; ++i) {
      const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
      const bool is_input = lilv_port_is_a(plugin, port, input);
      if (lilv_port_is_a(plugin, port, audio)) {
        std::vector<float>* buffers[4] = {&in_l, &in_r, &out_l, &out_r};
        int& count = is_input ? audio_in : audio_out;
        float* buffer = is_input    ? buffers[count % 2]->data()
                        : count < 2 ? buffers[2 + count]->data()
                                    : nullptr;
        if (!buffer) buffer = spare.emplace_back(MAX_BLOCK).data();
        ++count;
        lilv_instance_connect_port(instance, i, buffer);
      } else if (lilv_port_is_a(plugin, port, atom)) {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(atoms[i].data());
        seq->atom.type = map_uri(nullptr, LV2_ATOM__Sequence);
        seq->atom.size =
            is_input ? sizeof(LV2_Atom_Sequence_Body) : uint32_t(atoms[i].size() - sizeof(LV2_Atom));
        if (is_input && !events) events = seq;
        if (!is_input) outputs.push_back(seq);
        lilv_instance_connect_port(instance, i, seq);
      } else if (lilv_port_is_a(plugin, port, control)) {
        controls[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
        const char* symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
        for (const auto& [s, v] : values)
          if (std::strcmp(s, symbol) == 0) controls[i] = v;
        lilv_instance_connect_port(instance, i, &controls[i]);
      } else {
        lilv_instance_connect_port(instance, i, nullptr);
      }
    }
    for (LilvNode* n : {audio, control, input, atom}) lilv_node_free(n);
    mono = audio_in == 1 && audio_out == 1;
    lilv_instance_activate(instance);
  }

  // Restores a state holding one path property (the plug-in's file), as a host restores a saved
  // session; false when the plug-in has no state interface.
  bool restore_path(const char* key_uri, const std::string& path) {
    const auto* iface =
        static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    if (!iface) return false;
    struct Held {
      LV2_URID key, type;
      const std::string* path;
    } held = {map_uri(nullptr, key_uri), map_uri(nullptr, LV2_ATOM__Path), &path};
    auto retrieve = [](LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
      const auto* d = static_cast<const Held*>(h);
      if (key != d->key) return nullptr;
      *size = d->path->size() + 1;
      *type = d->type;
      *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
      return d->path->c_str();
    };
    static LV2_State_Map_Path map_path = {
        nullptr, [](LV2_State_Map_Path_Handle, const char* p) { return strdup(p); },
        [](LV2_State_Map_Path_Handle, const char* p) { return strdup(p); }};
    static LV2_Feature map_path_feature = {LV2_STATE__mapPath, &map_path};
    const LV2_Feature* features[] = {&map_path_feature, nullptr};
    iface->restore(lilv_instance_get_handle(instance), retrieve, &held, 0, features);
    return true;
  }

  // Whether an impulse comes out, within a bounded wait for the plug-in's own loading.
  bool answers() {
    const std::vector<float> silence(MAX_BLOCK, 0.0f);
    std::vector<float> impulse(MAX_BLOCK, 0.0f);
    impulse[0] = 1.0f;
    for (int attempt = 0; attempt < 200; ++attempt) {
      run_from(impulse.data(), impulse.data(), MAX_BLOCK);
      for (int quiet = 0; quiet < 4; ++quiet) {
        for (size_t i = 0; i < MAX_BLOCK; ++i)
          if (std::fabs(out_l[i]) > 1e-6f) return true;
        run_from(silence.data(), silence.data(), MAX_BLOCK);
      }
      usleep(10000);
    }
    return false;
  }

  // A patch:Set of the plug-in's sample-file `property` to `path`, at the start of the next block.
  void load_sample(const char* property, const std::string& path) {
    static LV2_URID_Map map = {nullptr, map_uri};
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &map);
    alignas(8) uint8_t buffer[2048] = {};
    auto* event = reinterpret_cast<LV2_Atom_Event*>(buffer);
    lv2_atom_forge_set_buffer(&forge, buffer + offsetof(LV2_Atom_Event, body), sizeof buffer - sizeof(LV2_Atom_Event));
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object(&forge, &frame, 0, map_uri(nullptr, "http://lv2plug.in/ns/ext/patch#Set"));
    lv2_atom_forge_key(&forge, map_uri(nullptr, "http://lv2plug.in/ns/ext/patch#property"));
    lv2_atom_forge_urid(&forge, map_uri(nullptr, property));
    lv2_atom_forge_key(&forge, map_uri(nullptr, "http://lv2plug.in/ns/ext/patch#value"));
    lv2_atom_forge_path(&forge, path.c_str(), uint32_t(path.size() + 1));
    lv2_atom_forge_pop(&forge, &frame);
    event->time.frames = 0;
    lv2_atom_sequence_append_event(events, uint32_t(ATOM_BYTES - sizeof(LV2_Atom)), event);
  }

  // The note-ons of `keys(held)`, as MIDI events at the start of the next block.
  void hold_chord(size_t held) {
    struct Midi {
      LV2_Atom_Event event;
      uint8_t data[8];
    };
    const LV2_URID midi_type = map_uri(nullptr, LV2_MIDI__MidiEvent);
    for (const uint8_t key : keys(held)) {
      Midi m{};
      m.event.body = {3, midi_type};
      m.data[0] = 0x90;
      m.data[1] = key;
      m.data[2] = 100;
      lv2_atom_sequence_append_event(events, uint32_t(ATOM_BYTES - sizeof(LV2_Atom)), &m.event);
    }
  }

  // Frames [at, at + frames) of the material; an output sequence is handed back empty each block,
  // and the input events are taken once.
  void run(const Material& m, size_t at, size_t frames) { run_from(m.l.data() + at, m.r.data() + at, frames); }
  void run_from(const float* l, const float* r, size_t frames) {
    plenvor::dsp::FlushDenormals ftz;
    std::memcpy(in_l.data(), l, frames * sizeof(float));
    std::memcpy(in_r.data(), r, frames * sizeof(float));
    for (LV2_Atom_Sequence* seq : outputs) seq->atom.size = uint32_t(ATOM_BYTES - sizeof(LV2_Atom));
    lilv_instance_run(instance, uint32_t(frames));
    worker.after_run();
    if (events) lv2_atom_sequence_clear(events);
  }
};

// ---- The rows ------------------------------------------------------------------------------------

struct PeerRow {
  const char* uri;
  const char* name;
  std::vector<std::pair<const char*, float>> settings = {};
  std::vector<const char*> then = {};  // plug-ins after it in series, at their defaults
  // A file given to the first plug-in through its state: the property's URI and the file's path.
  const char* file_key = nullptr;
  std::string file = {};
  const char* sample = nullptr;         // a sampler's sample-file property (a patch:Set of the row's file)
};

// Peers in series, each fed the one before; a mono plug-in runs as two instances, left and right.
struct Series {
  std::vector<std::unique_ptr<Peer>> left, right;  // right[i] is null for a stereo stage

  Series(LilvWorld* world, const PeerRow& row) {
    std::vector<const char*> uris = {row.uri};
    uris.insert(uris.end(), row.then.begin(), row.then.end());
    for (size_t i = 0; i < uris.size(); ++i) {
      const auto& settings = i == 0 ? row.settings : std::vector<std::pair<const char*, float>>{};
      left.push_back(std::make_unique<Peer>(world, uris[i], settings));
      right.push_back(left.back()->mono ? std::make_unique<Peer>(world, uris[i], settings) : nullptr);
    }
    if (row.file_key && ready())
      for (auto* side : {left[0].get(), right[0].get()})
        if (side && !(side->restore_path(row.file_key, row.file) && side->answers())) loaded = false;
  }
  bool loaded = true;  // the first plug-in took its file (a convolver that did not would time silence)
  bool ready() const {
    if (!loaded) return false;
    for (size_t i = 0; i < left.size(); ++i)
      if (!left[i]->instance || (right[i] && !right[i]->instance)) return false;
    return true;
  }
  Peer& first() { return *left[0]; }
  void run(const Material& m, size_t at, size_t frames) {
    const float* l = m.l.data() + at;
    const float* r = m.r.data() + at;
    for (size_t i = 0; i < left.size(); ++i) {
      left[i]->run_from(l, right[i] ? l : r, frames);
      if (right[i]) right[i]->run_from(r, r, frames);
      l = left[i]->out_l.data();
      r = right[i] ? right[i]->out_l.data() : left[i]->out_r.data();
    }
  }
};

struct Row {
  const char* label;
  const char* ours;
  std::vector<std::pair<const char*, double>> settings;
  std::vector<PeerRow> peers;
  size_t held = 0;  // an instrument holding `keys(held)`; the figures are per voice
  std::string state = {};  // a saved state loaded into ours before activation
  std::string sample = {};  // the recording a sampler row plays (ours names it in `state`)
  bool same_sides = false;  // every contestant gets the left noise on both sides
  bool playing = false;     // ours runs with the host's transport playing
};

// The amp rig effect playing each starting rig, beside the guitar amplifier and cabinet of an
// open-source suite in series.
std::vector<Row> rig_rows() {
  const PeerRow pair = {"http://guitarix.sourceforge.net/plugins/gx_amp_stereo#GUITARIX_ST", "gx amp + cabinet",
                        {}, {"http://guitarix.sourceforge.net/plugins/gx_cabinet#CABINET"}};
  static const char* labels[] = {"rig gtr clean", "rig gtr edge", "rig gtr crunch", "rig gtr high",
                                 "rig gtr fuzz",  "rig bass cln", "rig bass grit", "rig bass drv"};
  std::vector<Row> out;
  const auto rigs = plenvor::tovrin::factory();
  for (size_t i = 0; i < rigs.size(); ++i) {
    const nlohmann::json saved = {{"format", "plenvor-plugin"}, {"version", 1}, {"plugin", "com.plenvor.tovrin"},
                                  {"params", nlohmann::json::object()}, {"state", plenvor::tovrin::rig_text(rigs[i])}};
    out.push_back({labels[i], "tovrin", {}, {pair}, 0, saved.dump()});
  }
  return out;
}

// The amp rig effect playing the generated captures of three sizes as a loaded capture plays
// (the "linear" rig, the default cabinet after it) beside the same pair, on the stereo noise and
// on identical sides ("same" rows, where ours plays one side once its shortcut has started), and
// the parametric amp's default rig on identical sides.
std::vector<Row> capture_rows() {
  const PeerRow pair = {"http://guitarix.sourceforge.net/plugins/gx_amp_stereo#GUITARIX_ST", "gx amp + cabinet",
                        {}, {"http://guitarix.sourceforge.net/plugins/gx_cabinet#CABINET"}};
  static const char* sizes[] = {"nano", "feather", "standard"};
  static const char* labels[] = {"rig nam nano", "rig nam feath", "rig nam std"};
  static const char* same_labels[] = {"same nam nano", "same nam feat", "same nam std"};
  std::vector<Row> out;
  for (size_t i = 0; i < 3; ++i) {
    const std::string path = std::string(PLENVOR_TEST_DATA) + "/nam/" + sizes[i] + ".nam";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    auto capture = plenvor::tovrin::nam::Capture::parse(text.str(), path);
    if (!capture) continue;
    plenvor::tovrin::Rig rig = plenvor::tovrin::starter(plenvor::tovrin::Instrument::guitar, "clean");
    rig.voicing = "linear";
    rig.tight_hz = 15.0;
    rig.nam = std::move(*capture);
    const nlohmann::json saved = {{"format", "plenvor-plugin"}, {"version", 1}, {"plugin", "com.plenvor.tovrin"},
                                  {"params", nlohmann::json::object()}, {"state", plenvor::tovrin::rig_text(rig)}};
    out.push_back({labels[i], "tovrin", {}, {pair}, 0, saved.dump()});
    out.push_back({same_labels[i], "tovrin", {}, {pair}, 0, saved.dump(), {}, true});
  }
  // The parametric amp's default rig on identical sides too.
  const nlohmann::json crunch = {{"format", "plenvor-plugin"}, {"version", 1}, {"plugin", "com.plenvor.tovrin"},
                                 {"params", nlohmann::json::object()},
                                 {"state", plenvor::tovrin::rig_text(plenvor::tovrin::starter(plenvor::tovrin::Instrument::guitar, "crunch"))}};
  out.push_back({"same crunch", "tovrin", {}, {pair}, 0, crunch.dump(), {}, true});
  return out;
}

// Eight bells spread over the range, alternately up and down, on ours and on the peer.
std::vector<std::pair<const char*, double>> our_bells() {
  static const char* names[8][4] = {
      {"b1_on", "b1_type", "b1_freq", "b1_gain"}, {"b2_on", "b2_type", "b2_freq", "b2_gain"},
      {"b3_on", "b3_type", "b3_freq", "b3_gain"}, {"b4_on", "b4_type", "b4_freq", "b4_gain"},
      {"b5_on", "b5_type", "b5_freq", "b5_gain"}, {"b6_on", "b6_type", "b6_freq", "b6_gain"},
      {"b7_on", "b7_type", "b7_freq", "b7_gain"}, {"b8_on", "b8_type", "b8_freq", "b8_gain"}};
  std::vector<std::pair<const char*, double>> v;
  for (int b = 0; b < 8; ++b) {
    v.emplace_back(names[b][0], 1.0);
    v.emplace_back(names[b][1], 0.0);  // bell
    v.emplace_back(names[b][2], 100.0 * std::pow(2.0, b));
    v.emplace_back(names[b][3], b % 2 ? -3.0 : 3.0);
  }
  return v;
}
std::vector<std::pair<const char*, float>> peer_bells() {
  static const char* names[8][3] = {{"ft_0", "f_0", "g_0"}, {"ft_1", "f_1", "g_1"}, {"ft_2", "f_2", "g_2"},
                                    {"ft_3", "f_3", "g_3"}, {"ft_4", "f_4", "g_4"}, {"ft_5", "f_5", "g_5"},
                                    {"ft_6", "f_6", "g_6"}, {"ft_7", "f_7", "g_7"}};
  std::vector<std::pair<const char*, float>> v;
  for (int b = 0; b < 8; ++b) {
    v.emplace_back(names[b][0], 1.0f);  // bell
    v.emplace_back(names[b][1], float(100.0 * std::pow(2.0, b)));
    v.emplace_back(names[b][2], float(std::pow(10.0, (b % 2 ? -3.0 : 3.0) / 20.0)));  // linear gain
  }
  return v;
}

std::vector<Row> rows() {
  const PeerRow darc = {"http://gareus.org/oss/lv2/darc#stereo", "x42 darc"};
  const PeerRow dpl = {"http://gareus.org/oss/lv2/dpl#stereo", "x42 dpl"};
  const PeerRow lsp_eq = {"http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo", "LSP Para EQ x16"};
  const PeerRow pulsator = {"http://calf.sourceforge.net/plugins/Pulsator", "Calf Pulsator"};
  const char* vinyl = "http://calf.sourceforge.net/plugins/Vinyl";
  // The settings with the peer's seven noises on.
  const auto with_noises = [](std::vector<std::pair<const char*, float>> v) {
    for (const char* on : {"active0", "active1", "active2", "active3", "active4", "active5", "active6"})
      v.emplace_back(on, 1.0f);
    return v;
  };
  return {
      {"limiter", "limiter", {}, {dpl, {"http://lsp-plug.in/plugins/lv2/limiter_stereo", "LSP Limiter"}}},
      {"eq 8 bells", "eq", our_bells(), {{lsp_eq.uri, lsp_eq.name, peer_bells()}}},
      {"eq all off", "eq", {}, {lsp_eq}},
      {"delay", "delay", {}, {{"urn:zamaudio:ZamDelay", "ZamDelay"},
                              {"http://calf.sourceforge.net/plugins/VintageDelay", "Calf Vintage Delay"}}},
      {"reverb plate", "reverb", {{"algo", 1}}, {{"urn:dragonfly:plate", "Dragonfly Plate"}}},
      {"reverb hall", "reverb", {{"algo", 2}},
       {{"https://github.com/michaelwillis/dragonfly-reverb", "Dragonfly Hall"},
        {"http://calf.sourceforge.net/plugins/Reverb", "Calf Reverb"}}},
      {"reverb/early", "reverb", {}, {{"urn:dragonfly:early", "Dragonfly Early"}}},
      {"compressor", "compressor", {}, {darc}},
      {"opto", "opto", {}, {darc}},
      {"fet", "fet", {}, {darc}},
      {"buscomp", "buscomp", {}, {darc}},
      {"clipper", "clipper", {}, {{dpl.uri, "x42 dpl true peak", {{"truepeak", 1.0f}}}}},
      {"tubeeq", "tubeeq", {}, {{"urn:zamaudio:ZamEQ2", "ZamEQ2"}}},
      {"voice", "voice", {}, {{"http://calf.sourceforge.net/plugins/Pitch", "Calf Pitch"}}},
      {"flanger", "flanger", {}, {{"http://calf.sourceforge.net/plugins/Flanger", "Calf Flanger"}}},
      {"phaser", "phaser", {}, {{"http://calf.sourceforge.net/plugins/Phaser", "Calf Phaser"}}},
      {"saturator", "saturator", {}, {{"http://calf.sourceforge.net/plugins/Saturator", "Calf Saturator"}}},
      {"tune", "tune", {}, {{"http://gareus.org/oss/lv2/fat1", "x42 fat1"}}},
      {"multiband", "multiband", {}, {{"urn:zamaudio:ZaMultiCompX2", "ZaMultiCompX2"}}},
      {"gate", "gate", {}, {{"http://calf.sourceforge.net/plugins/Gate", "Calf Gate"}}},
      {"deesser", "deesser", {}, {{"http://calf.sourceforge.net/plugins/Deesser", "Calf Deesser"}}},
      {"chorus", "chorus", {}, {{"http://calf.sourceforge.net/plugins/MultiChorus", "Calf Multi Chorus"}}},
      {"vocoder", "vocoder", {}, {{"http://calf.sourceforge.net/plugins/Vocoder", "Calf Vocoder"}}},
      {"ott", "ott", {}, {{"http://lsp-plug.in/plugins/lv2/mb_dyna_processor_stereo", "LSP MB Dyna Processor"},
                          {"urn:zamaudio:ZaMultiCompX2", "ZaMultiCompX2"}}},
      {"pump", "pump", {}, {pulsator}},
      {"pump/keyed", "pump", {{"trigger", 1}, {"sc_external", 1}},
       {{"http://lsp-plug.in/plugins/lv2/sc_compressor_stereo", "LSP SC Compressor", {{"sct", 1.0f}}}}},
      {"gater", "gater", {}, {pulsator}},
      {"shimmer", "shimmer", {}, {{"https://github.com/michaelwillis/dragonfly-reverb", "Dragonfly Hall"},
                                  {"http://calf.sourceforge.net/plugins/Reverb", "Calf Reverb"}}},
      // The Bode shifter is mono: its figure is for one channel where ours runs two.
      {"shifter", "shifter", {}, {{"http://plugin.org.uk/swh-plugins/bodeShifter", "swh Bode shifter (mono)", {{"shift", 20.0f}}}}},
      {"shifter/ring", "shifter", {{"mode", 1}, {"shift_hz", 300}},
       {{"http://calf.sourceforge.net/plugins/RingModulator", "Calf Ring Modulator"}}},
      {"autowah", "autowah", {}, {{"http://calf.sourceforge.net/plugins/EnvelopeFilter", "Calf Envelope Filter"}}},
      // Like with like. At its defaults the peer does little: about 18 ns a frame here whether its
      // turntable wobbles or stands (speed 0), where ours runs wow and flutter, a 2x oversampled drive,
      // a room, tape magnetics and the tone. Its colouring stage is its aging (0.5 adds about 37 ns a
      // frame) and its noises are its crackle (all seven add about 14 ns), on in the first row, where
      // ours plays its crackle with the transport running; the peer's drone (about 21 ns) stays off,
      // as ours plays no hum at its defaults. The second row stops the transport (our noise falls
      // silent) beside the peer's aging alone; the busy row turns on all of the peer's stages, and the
      // last keeps the peer at its defaults.
      {.label = "retro",
       .ours = "retro",
       .settings = {},
       .peers = {{vinyl, "Calf Vinyl, aging and noises on", with_noises({{"aging", 0.5f}})}},
       .playing = true},
      {"retro/stopped", "retro", {}, {{vinyl, "Calf Vinyl, aging on", {{"aging", 0.5f}}}}},
      {"retro/busy", "retro", {},
       {{vinyl, "Calf Vinyl, aging, drone and noises on", with_noises({{"aging", 0.5f}, {"drone", 0.5f}})}}},
      {"retro/peer defaults", "retro", {}, {{vinyl, "Calf Vinyl at its defaults"}}},
      {"distortion", "distortion", {}, {{"http://calf.sourceforge.net/plugins/Saturator", "Calf Saturator"}}},
      {"ulvo/voice",
       "ulvo",
       {},
       {{"http://synthv1.sourceforge.net/lv2", "synthv1"},
        {"http://zynaddsubfx.sourceforge.net", "ZynAddSubFX"}},
       std::size(CHORD)},
      {"synth/voice",
       "synth",
       {},
       {{"http://synthv1.sourceforge.net/lv2", "synthv1"}, {"http://code.google.com/p/amsynth/amsynth", "amsynth"}},
       std::size(CHORD)},
      {"kavra/voice",
       "kavra",
       {},
       {{"http://synthv1.sourceforge.net/lv2", "synthv1"}, {"http://code.google.com/p/amsynth/amsynth", "amsynth"}},
       1},
  };
}

// Where the convolver's response is written for this run (removed when the run ends).
std::string cab_wav_path() {
  static const std::string path = "/tmp/plenvor-peer-cab-" + std::to_string(getpid()) + ".wav";
  return path;
}

// The guitar cabinet's 1,024-tap FIR (ours: the "linear" voicing at full cabinet blend, which also
// runs the rig's input gain, tight high-pass and push, the tone stack being flat) beside a convolver
// given the same taps as a float WAV, one instance per side.
Row cab_row() {
  const plenvor::tovrin::Rig linear = plenvor::tovrin::starter(plenvor::tovrin::Instrument::guitar, "linear");
  const std::string path = cab_wav_path();
  plenvor::host::Audio taps;
  taps.rate = uint32_t(RATE);
  taps.channels.push_back(plenvor::tovrin::cab::min_phase(linear.cab_db, 1024, float(RATE)));
  const nlohmann::json saved = {{"format", "plenvor-plugin"}, {"version", 1}, {"plugin", "com.plenvor.tovrin"},
                                {"params", nlohmann::json::object()}, {"state", plenvor::tovrin::rig_text(linear)}};
  Row row = {"cab fir 1024", "tovrin", {}, {}, 0, saved.dump()};
  if (plenvor::host::write_wav(path, taps))
    row.peers.push_back({"http://lsp-plug.in/plugins/lv2/impulse_responses_mono", "LSP Impulse Responses (mono)",
                         {{"cs", 1.0f}, {"dry", 0.0f}, {"wet", 1.0f}}, {}, "http://lsp-plug.in/plugins/lv2/impulse_responses_mono/ports#ifn", path});
  return row;
}

// A sound every sampler row plays: 4 s of a 220 Hz tone at 48 kHz, 16-bit stereo, written by sox
// into `folder`; empty when sox cannot make it.
std::string tone_file(const std::string& folder) {
  const std::string path = folder + "/tone220.wav";
  const char* argv[] = {"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", path.c_str(), "synth", "4", "sine", "220",
                        "vol", "0.5", nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "sox", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return {};
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? path : std::string{};
}

// The slicer with the whole recording as its one cut, every key playing it at the key's own pitch
// (C4 as recorded), looping while held, every effect off (their defaults).
std::string chop_state(const std::string& sample) {
  plenvor::dsp::chop::State cuts;
  cuts.source = sample;
  cuts.slices.push_back(plenvor::dsp::chop::Slice::of(0.0, 4.0));
  const auto text = plenvor::dsp::chop::State::encode(cuts);
  if (!text) return {};
  const nlohmann::json saved = {{"format", "plenvor-plugin"},
                                {"version", 1},
                                {"plugin", "com.plenvor.chop"},
                                {"params", {{"keymap", 2}, {"play", 2}, {"pitch_lock", 0}, {"root", 60}}},
                                {"state", *text}};
  return saved.dump();
}

// The multi-sampled player's instrument for the same recording: one zone over every key, one layer
// and one round robin, root C4, looping 76 whole periods of the tone (2400 frames are 11 periods).
// Written beside the recording (the file stays inside the instrument folder) and removed, with the
// folder, when the program ends.
struct InstrumentFile {
  std::string path;
  ~InstrumentFile() {
    if (path.empty()) return;
    std::remove(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
  }
};

std::string sampled_state(const std::string& sample) {
  static InstrumentFile written;
  const std::string folder = sample.substr(0, sample.rfind('/'));
  const std::string name = sample.substr(sample.rfind('/') + 1);
  const nlohmann::json manifest = {
      {"articulations",
       {{{"id", "sustain"},
         {"kind", "sustain"},
         {"zones",
          {{{"root", 60},
            {"keys", {0, 127}},
            {"layers", {{{"vel", {1, 127}}, {"rr", {{{"files", {{"main", name}}}, {"loop_frames", {4800, 187200}}}}}}}}}}}}}}};
  written.path = folder + "/instrument.json";
  std::FILE* f = std::fopen(written.path.c_str(), "w");
  if (!f) return {};
  const std::string text = manifest.dump();
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !ok) return {};
  const auto state = plenvor::dsp::sampled::State::encode({folder, std::nullopt, std::nullopt});
  if (!state) return {};
  const nlohmann::json saved = {{"format", "plenvor-plugin"},
                                {"version", 1},
                                {"plugin", "com.plenvor.sampled"},
                                {"params", nlohmann::json::object()},
                                {"state", *state}};
  return saved.dump();
}

// Samplers playing one recording: the peer loops the whole sample with its filter, LFO and limiter
// off (its effects are off by default), as a plain player beside ours.
std::vector<Row> sampler_rows(const std::string& sample) {
  const PeerRow samplv1 = {"http://samplv1.sourceforge.net/lv2",
                           "samplv1",
                           {{"GEN1_LOOP", 1.0f}, {"DCF1_ENABLED", 0.0f}, {"LFO1_ENABLED", 0.0f}, {"DYN1_LIMITER", 0.0f}},
                           {},
                           nullptr,
                           {},
                           "http://samplv1.sourceforge.net/lv2#P101_SAMPLE_FILE"};
  if (sample.empty()) return {};
  return {{"chop/voice", "chop", {}, {samplv1}, 16, chop_state(sample), sample},
          {"sampled/voice", "sampled", {}, {samplv1}, 64, sampled_state(sample), sample}};
}

std::vector<Row> all_rows(const std::string& sample) {
  auto out = rows();
  for (Row& r : rig_rows()) out.push_back(std::move(r));
  for (Row& r : capture_rows()) out.push_back(std::move(r));
  for (Row& r : sampler_rows(sample)) out.push_back(std::move(r));
  out.push_back(cab_row());
  return out;
}

// Loads the row's recording into a sampler peer and holds the row's notes from the next block; whether
// they sound within HEAR_BLOCKS blocks (when not, the line says so).
bool play_sample(Peer& peer, const PeerRow& p, const Row& row, const Material& m) {
  peer.load_sample(p.sample, row.sample);
  peer.run(m, 0, MAX_BLOCK);
  peer.hold_chord(row.held);
  for (size_t i = 0; i < HEAR_BLOCKS; ++i) {
    peer.run(m, 0, MAX_BLOCK);
    if (!silent(peer.out_l, peer.out_r)) return true;
  }
  std::printf("%-13s   %s stayed silent after loading %s, left out\n", row.label, p.name, row.sample.c_str());
  return false;
}

// Times one row at one block length; prints its line, or why it was skipped.
void run_row(LilvWorld* world, const Row& row, const Material& m, size_t block) {
  Ours ours(row.ours, row.settings, row.held, row.state);
  if (!ours.plugin) {
    std::printf("%-13s %5zu   bundle plenvor-%s.clap not built, skipped\n", row.label, block, row.ours);
    return;
  }
  ours.playing = row.playing;
  std::vector<std::unique_ptr<Series>> peers;
  std::vector<const PeerRow*> named;
  if (!row.sample.empty() && !ours.hold_until_heard(m)) {
    std::printf("%-13s %5zu   plenvor-%s.clap did not play %s, skipped\n", row.label, block, row.ours,
                row.sample.c_str());
    return;
  }
  std::vector<Run> runs = {[&](size_t at, size_t n) { ours.run(m, at, n); }};
  for (const PeerRow& p : row.peers) {
    auto peer = std::make_unique<Series>(world, p);
    if (!peer->ready() || (row.held > 0 && !peer->first().events)) continue;
    if (p.sample && !play_sample(peer->first(), p, row, m)) continue;
    if (row.held > 0 && !p.sample) peer->first().hold_chord(row.held);
    Series* raw = peer.get();
    runs.push_back([raw, &m](size_t at, size_t n) { raw->run(m, at, n); });
    peers.push_back(std::move(peer));
    named.push_back(&p);
  }
  if (peers.empty()) {
    std::printf("%-13s %5zu   no peer installed, skipped\n", row.label, block);
    return;
  }
  std::vector<double> ns = time_interleaved(runs, block);
  if (row.held > 0)
    for (double& x : ns) x /= double(row.held);
  size_t best = 1;
  for (size_t c = 2; c < ns.size(); ++c)
    if (ns[c] < ns[best]) best = c;
  std::printf("%-13s %5zu %9.2f %9.2f %7.2f   %s\n", row.label, block, ns[0], ns[best], ns[0] / ns[best],
              named[best - 1]->name);
}

// ---- Drum-kit rows --------------------------------------------------------------------------------
// The drum-kit sampler beside two drum samplers, all given the same generated kit: DRUM_PADS pads on
// consecutive keys, each one velocity layer of one hit (a decaying noise burst, 0.3 s, mono) recorded
// on one microphone or on eight. Ours reads it as a kit folder (its manifest names the same file on every
// mic) through its saved state; the multi-mic peer reads it in its own XML format (a drum kit, one
// instrument per pad, a MIDI map) through its state, each mic on an output of its own; the one-mic
// peer gets the hit on each key's element by patch:Set (one mic, one layer). Every batch starts with
// the hits on every pad, which all end within it, so every contestant plays DRUM_PADS voices for the
// same stretch of every batch; the figures are per voice. The idle row times each with its kit loaded
// once the hits have died away.

constexpr size_t DRUM_PADS = 64;  // our polyphony at most: every hit then sounds unfaded
constexpr size_t HIT_FRAMES = 14400;  // shorter than a batch

struct DrumKit {
  size_t mics = 1;
  std::string folder;        // ours: kit.json and hit.wav
  std::string xml_config;    // the multi-mic peer's state: its kit and MIDI map files
  std::string hit;           // the hit's recording
  std::vector<uint8_t> notes = keys(DRUM_PADS);
};

bool write_text(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

// Writes the kit in both formats below `root`; empty when a file cannot be written.
std::optional<DrumKit> drum_kit(const std::string& root, size_t mics) {
  DrumKit kit;
  kit.mics = mics;
  kit.folder = root + "/bench-kit-" + std::to_string(mics);
  if (mkdir(kit.folder.c_str(), 0755) != 0) return std::nullopt;
  kit.hit = kit.folder + "/hit.wav";
  plenvor::host::Audio audio;
  audio.channels.assign(1, std::vector<float>(HIT_FRAMES));
  uint32_t seed = 7;
  for (size_t i = 0; i < HIT_FRAMES; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float white = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    audio.channels[0][i] = 0.5f * white * std::exp(-float(i) / 3000.0f);
  }
  if (!plenvor::host::write_wav(kit.hit, audio)) return std::nullopt;
  nlohmann::json mic_names = nlohmann::json::array(), files = nlohmann::json::object(), pads = nlohmann::json::array();
  std::string channels, maps, instruments;
  for (size_t m = 0; m < kit.mics; ++m) {
    const std::string mic = "m" + std::to_string(m);
    mic_names.push_back(mic);
    files[mic] = "hit.wav";
    channels += "<channel name=\"" + mic + "\"/>";
  }
  for (const uint8_t note : kit.notes) {
    pads.push_back({{"note", note}, {"layers", {{{"vel", {1, 127}}, {"rr", {{{"files", files}}}}}}}});
    const std::string name = "p" + std::to_string(note);
    std::string audiofiles, channelmap;
    for (size_t m = 0; m < kit.mics; ++m) {
      const std::string mic = "m" + std::to_string(m);
      audiofiles += "<audiofile channel=\"" + mic + "\" file=\"hit.wav\" filechannel=\"1\"/>";
      channelmap += "<channelmap in=\"" + mic + "\" out=\"" + mic + "\"/>";
    }
    if (!write_text(kit.folder + "/" + name + ".xml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<instrument version=\"2.0\" name=\"" + name +
                        "\"><samples><sample name=\"hit\" power=\"1\">" + audiofiles + "</sample></samples></instrument>\n"))
      return std::nullopt;
    instruments += "<instrument name=\"" + name + "\" file=\"" + name + ".xml\">" + channelmap + "</instrument>";
    maps += "<map note=\"" + std::to_string(note) + "\" instr=\"" + name + "\"/>";
  }
  const nlohmann::json manifest = {{"name", "bench kit"}, {"mics", mic_names}, {"pads", pads}};
  const std::string drumkit = kit.folder + "/drumkit.xml", midimap = kit.folder + "/midimap.xml";
  if (!write_text(kit.folder + "/kit.json", manifest.dump()) ||
      !write_text(drumkit, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<drumkit name=\"bench\" samplerate=\"48000\" version=\"2.0\"><channels>" +
                               channels + "</channels><instruments>" + instruments + "</instruments></drumkit>\n") ||
      !write_text(midimap, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<midimap>" + maps + "</midimap>\n"))
    return std::nullopt;
  kit.xml_config = "<config><value name=\"drumkitfile\">" + drumkit + "</value><value name=\"midimapfile\">" + midimap +
                   "</value></config>";
  return kit;
}

// Ours with the kit folder in its saved state and the polyphony at the pad count.
std::string tonnell_state(const DrumKit& kit) {
  const nlohmann::json state = {{"kit", kit.folder}};
  const nlohmann::json saved = {{"format", "plenvor-plugin"}, {"version", 1}, {"plugin", "com.plenvor.tonnell"},
                                {"params", {{"polyphony", DRUM_PADS}}}, {"state", state.dump()}};
  return saved.dump();
}

// Restores a state whose every key the plug-in asks for answers `text` as `type` (a plug-in keeping
// its settings under one key of its own).
bool restore_text(Peer& peer, const char* type_uri, const std::string& text) {
  const auto* iface =
      static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(peer.instance, LV2_STATE__interface));
  if (!iface) return false;
  struct Held {
    LV2_URID type;
    const std::string* text;
  } held = {map_uri(nullptr, type_uri), &text};
  auto retrieve = [](LV2_State_Handle h, uint32_t, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
    const auto* d = static_cast<const Held*>(h);
    *size = d->text->size() + 1;
    *type = d->type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return d->text->c_str();
  };
  const LV2_Feature* features[] = {nullptr};
  return iface->restore(lilv_instance_get_handle(peer.instance), retrieve, &held, 0, features) == LV2_STATE_SUCCESS;
}

// Sends every pad's hit and runs blocks until one sounds (bounded, pausing for the peer's loader).
bool hits_sound(Peer& peer, const Material& m) {
  for (size_t i = 0; i < HEAR_BLOCKS; ++i) {
    peer.hold_chord(DRUM_PADS);
    peer.run(m, 0, MAX_BLOCK);
    if (!silent(peer.out_l, peer.out_r)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The one-mic peer: the hit on the element of every pad's key (the element a patch:Set of the sample
// file reaches is the one its GEN1_SAMPLE control selects).
bool load_elements(Peer& peer, LilvWorld* world, const char* uri, const DrumKit& kit, const Material& m) {
  LilvNode* name = lilv_new_uri(world, uri);
  const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), name);
  lilv_node_free(name);
  LilvNode* symbol = lilv_new_string(world, "GEN1_SAMPLE");
  const LilvPort* port = plugin ? lilv_plugin_get_port_by_symbol(plugin, symbol) : nullptr;
  lilv_node_free(symbol);
  if (!port) return false;
  const uint32_t index = lilv_port_get_index(plugin, port);
  for (const uint8_t note : kit.notes) {
    peer.controls[index] = float(note);
    peer.run(m, 0, MAX_BLOCK);
    peer.load_sample("http://drumkv1.sourceforge.net/lv2#P101_SAMPLE_FILE", kit.hit);
    peer.run(m, 0, MAX_BLOCK);
  }
  return true;
}

// One contestant of a drum row: the run that plays it, and its name.
struct DrumContestant {
  std::unique_ptr<Peer> peer;
  std::string name;
};

std::vector<DrumContestant> drum_peers(LilvWorld* world, const DrumKit& kit, const Material& m) {
  std::vector<DrumContestant> out;
  auto multi = std::make_unique<Peer>(world, "http://drumgizmo.org/lv2", std::vector<std::pair<const char*, float>>{});
  if (multi->instance) {
    // Its settings are one XML text; which atom type the state holds it as is tried in turn.
    bool sounds = false;
    for (const char* type : {LV2_ATOM__Chunk, LV2_ATOM__String})
      sounds = sounds || (restore_text(*multi, type, kit.xml_config) && hits_sound(*multi, m));
    if (sounds)
      out.push_back({std::move(multi), "drumgizmo (" + std::to_string(kit.mics) + (kit.mics == 1 ? " mic)" : " mics)")});
    else
      std::printf("drum          drumgizmo stayed silent with the kit %s, left out\n", kit.folder.c_str());
  }
  const char* one_uri = "http://drumkv1.sourceforge.net/lv2";
  auto one = std::make_unique<Peer>(world, one_uri, std::vector<std::pair<const char*, float>>{});
  if (one->instance) {
    if (load_elements(*one, world, one_uri, kit, m) && hits_sound(*one, m))
      out.push_back({std::move(one), "drumkv1 (1 mic)"});
    else
      std::printf("drum          drumkv1 stayed silent after loading %s, left out\n", kit.hit.c_str());
  }
  return out;
}

// Runs blocks until the contestant is silent again (bounded): the idle row starts from there.
template <class Run>
void ring_out(const Run& run, const std::vector<float>& l, const std::vector<float>& r) {
  for (size_t i = 0; i < 4 * HEAR_BLOCKS; ++i) {
    run(0, MAX_BLOCK);
    if (silent(l, r)) return;
  }
}

// The two drum rows at one block length: DRUM_PADS hits per batch, per voice; then idle.
void run_drum_rows(LilvWorld* world, const DrumKit& kit, const Material& m, size_t block) {
  Ours ours("tonnell", {}, DRUM_PADS, tonnell_state(kit));
  if (!ours.plugin || !ours.hold_until_heard(m)) {
    std::printf("%-13s %5zu   plenvor-tonnell.clap did not play %s, skipped\n", "drum", block, kit.folder.c_str());
    return;
  }
  const std::string label = "drum hits " + std::to_string(kit.mics) + "m", idle_label = "drum idle " + std::to_string(kit.mics) + "m";
  auto peers = drum_peers(world, kit, m);
  if (peers.empty()) {
    std::printf("%-13s %5zu   no drum peer installed, skipped\n", "drum", block);
    return;
  }
  std::vector<Run> hits = {[&](size_t at, size_t n) {
    if (at == 0) ours.notes_sent = false;
    ours.run(m, at, n);
  }};
  for (auto& c : peers)
    hits.push_back([raw = c.peer.get(), &m](size_t at, size_t n) {
      if (at == 0) raw->hold_chord(DRUM_PADS);
      raw->run(m, at, n);
    });
  std::vector<double> ns = time_interleaved(hits, block);
  for (size_t c = 1; c < ns.size(); ++c)
    std::printf("%-13s %5zu %9.2f %9.2f %7.2f   %s (per voice)\n", label.c_str(), block, ns[0] / DRUM_PADS,
                ns[c] / DRUM_PADS, ns[0] / ns[c], peers[c - 1].name.c_str());
  // Idle, the kit loaded and every hit died away.
  ours.notes_sent = true;
  std::vector<Run> idle = {[&](size_t at, size_t n) { ours.run(m, at, n); }};
  ring_out(idle[0], ours.out_l, ours.out_r);
  for (auto& c : peers) {
    Peer* raw = c.peer.get();
    idle.push_back([raw, &m](size_t at, size_t n) { raw->run(m, at, n); });
    ring_out(idle.back(), raw->out_l, raw->out_r);
  }
  ns = time_interleaved(idle, block);
  for (size_t c = 1; c < ns.size(); ++c)
    std::printf("%-13s %5zu %9.2f %9.2f %7.2f   %s\n", idle_label.c_str(), block, ns[0], ns[c], ns[0] / ns[c],
                peers[c - 1].name.c_str());
}

// ---- Decay times, for scale ----------------------------------------------------------------------
// The shimmer (damping 0, no halo, no movement, as in the suite's decay test) and the hall beside
// Dragonfly Hall (wet only, its low and high decay multipliers at 1), each given the same decay
// time and answering an impulse on both inputs: the 60 dB decay time of the left output by
// Schroeder backward integration in the 250 Hz and 1 kHz octave bands, with the code of the
// suite's decay tests. Reported for scale, judged against nothing.

// The left output's first `frames` frames after an impulse, run in blocks of MAX_BLOCK.
template <class Contestant>
std::vector<float> impulse_answer(Contestant& c, size_t frames) {
  Material m;
  for (auto* v : {&m.l, &m.r, &m.key_l, &m.key_r}) v->assign(frames + MAX_BLOCK, 0.0f);
  m.l[0] = m.r[0] = 1.0f;
  std::vector<float> y;
  for (size_t at = 0; at < frames; at += MAX_BLOCK) {
    c.run(m, at, MAX_BLOCK);
    y.insert(y.end(), c.out_l.begin(), c.out_l.begin() + MAX_BLOCK);
  }
  y.resize(frames);
  return y;
}

void print_rt60(const char* name, double decay, const std::vector<float>& y) {
  std::printf("%-22s %6.1f", name, decay);
  for (const double band : {250.0, 1000.0}) {
    size_t sections = 0;
    const std::vector<double> h = plenvor::test::band_pass(y, band, sections);
    if (sections == 0 || silent(y, y)) {
      std::printf(" %9s", "-");
    } else {
      std::printf(" %9.2f", plenvor::test::schroeder_rt60(h, RATE));
    }
  }
  std::printf("\n");
}

void report_rt60(LilvWorld* world) {
  std::printf("\nRT60 (s) by Schroeder backward integration, impulse in, left out; for scale\n");
  std::printf("%-22s %6s %9s %9s\n", "reverb", "decay", "250 Hz", "1 kHz");
  for (const double decay : {2.0, 6.0}) {
    const size_t frames = size_t((0.6 * decay + 0.5) * RATE);
    Ours shimmer("shimmer", {{"decay_s", decay}, {"damping", 0.0}, {"shimmer", 0.0}, {"mod", 0.0}, {"mix", 1.0}}, 0);
    if (shimmer.plugin) print_rt60("Shimmer Reverb", decay, impulse_answer(shimmer, frames));
    Ours hall("reverb", {{"algo", 2}, {"decay_s", decay}, {"damping", 0.0}, {"mix", 1.0}}, 0);
    if (hall.plugin) print_rt60("Reverb, hall", decay, impulse_answer(hall, frames));
    Peer peer(world, "https://github.com/michaelwillis/dragonfly-reverb",
              {{"decay", float(decay)}, {"dry_level", 0.0f}, {"early_level", 0.0f}, {"late_level", 100.0f},
               {"low_mult", 1.0f}, {"high_mult", 1.0f}});
    if (peer.instance) {
      print_rt60("Dragonfly Hall", decay, impulse_answer(peer, frames));
    } else {
      std::printf("%-22s %6.1f   not installed, skipped\n", "Dragonfly Hall", decay);
    }
  }
}

// "256,64" as block sizes; sizes outside 1 to MAX_BLOCK are left out.
std::vector<size_t> block_list(const char* text) {
  std::vector<size_t> out;
  for (const char* p = text; *p;) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(p, &end, 10);
    if (end == p) break;
    if (v >= 1 && v <= MAX_BLOCK) out.push_back(v);
    p = *end == ',' ? end + 1 : end;
  }
  return out;
}

// Runs one row in a child process of its own: some peers leave library state behind when they go
// (FFTW's thread hooks among them) that makes a later peer crash as it is made in the same process.
void run_isolated(const std::function<void()>& job) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) return job();
  if (pid == 0) {
    job();
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("  (a plug-in of this row stopped the run)\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Optionally only the rows whose labels start with the arguments.
  std::vector<const char*> prefixes;
  std::vector<size_t> blocks = {256, 128, 64, 16};
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--bundles=", 10) == 0) bundle_dir = argv[i] + 10;
    else if (std::strncmp(argv[i], "--blocks=", 9) == 0) blocks = block_list(argv[i] + 9);
    else if (std::strncmp(argv[i], "--", 2) != 0) prefixes.push_back(argv[i]);  // benchmark options pass by
  }
  auto wanted = [&](const Row& r) {
    if (prefixes.empty()) return true;
    for (const char* p : prefixes)
      if (std::strncmp(r.label, p, std::strlen(p)) == 0) return true;
    return false;
  };
  // Some instruments start a Qt application when instantiated; without a display it must be the
  // offscreen one.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The sampler rows' recording, in a folder of the run's own, removed at the end.
  char folder[] = "/tmp/plenvor-peers-XXXXXX";
  const bool made = mkdtemp(folder) != nullptr;
  const std::string sample = made ? tone_file(folder) : std::string{};
  if (made && sample.empty()) std::printf("sox could not write a tone: the sampler rows are left out\n");
  LilvWorld* world = lilv_world_new();
  lilv_world_load_all(world);
  const Material material;
  Material same = material;
  same.r = same.l;
  same.key_r = same.key_l;
  std::printf(
      "ns per stereo frame at 48 kHz, -25 dBFS noise; ours through the CLAP boundary, the fastest "
      "installed peer through LV2; medians of %zu interleaved batches of %zu frames (thread CPU time); "
      "the instrument rows are per voice\n",
      ROUNDS, BATCH_FRAMES);
  std::printf("our bundles: %s\n", bundle_dir.c_str());
  std::printf("%-13s %5s %9s %9s %7s   %s\n", "row", "block", "ours", "peer", "ratio", "peer");
  for (const size_t block : blocks)
    for (const Row& row : all_rows(sample))
      if (wanted(row)) run_isolated([&] { run_row(world, row, row.same_sides ? same : material, block); });
  // The drum rows, on a kit written into the run's folder.
  const bool drums = prefixes.empty() || std::any_of(prefixes.begin(), prefixes.end(), [](const char* p) {
    return std::strncmp("drum", p, std::min<size_t>(4, std::strlen(p))) == 0;
  });
  // The drum rows, on a one-mic kit and an eight-mic kit written into the run's folder.
  std::vector<DrumKit> kits;
  for (const size_t mics : {size_t(1), size_t(8)}) {
    if (!made || !drums) break;
    if (auto kit = drum_kit(folder, mics))
      kits.push_back(std::move(*kit));
    else
      std::printf("the %zu-mic drum kit could not be written: its rows are left out\n", mics);
  }
  for (const DrumKit& kit : kits)
    for (const size_t block : blocks) run_isolated([&] { run_drum_rows(world, kit, material, block); });
  const bool decays = prefixes.empty() || std::any_of(prefixes.begin(), prefixes.end(), [](const char* p) {
    return std::strncmp("rt60", p, std::min<size_t>(4, std::strlen(p))) == 0;
  });
  if (decays) run_isolated([&] { report_rt60(world); });
  lilv_world_free(world);
  std::remove(cab_wav_path().c_str());
  if (!sample.empty()) std::remove(sample.c_str());
  for (const DrumKit& kit : kits) std::filesystem::remove_all(kit.folder);
  if (made) rmdir(folder);
  return 0;
}
