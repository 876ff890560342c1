// Side by side: the four dynamics processors and the vocoder, each with an open-source LV2 plug-in
// doing the same job, timed in one run on the same material (stereo white noise at about -25 dBFS,
// 48 kHz, blocks of 256 frames, default settings), in batches of 64 blocks by the thread's CPU time. Plug-ins
// that are not installed are skipped; the program then reports that and succeeds. The wavetable
// synth is timed against LV2 instruments at their default patches, each holding the same eight
// notes (sent as an LV2 MIDI event sequence in the first block), in ns per frame per voice. (Calf
// Wavetable is left out: its first run with notes crashes inside the plug-in under this host.)
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "dsp/denormals.h"
#include "dsp/factory.h"
#include "dsp/params.h"

namespace {

constexpr double RATE = 48000.0;
constexpr size_t BLOCK = 256;
constexpr size_t BATCH = 64;    // blocks per timed batch
constexpr size_t BATCHES = 40;  // timed batches per contestant
constexpr size_t WARM_UP = 4;   // untimed batches first

double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

std::vector<float> noise(uint32_t seed) {
  std::vector<float> v(BLOCK * BATCH);
  for (auto& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.2f;
  }
  return v;
}

struct Figures {
  double best = 0, median = 0;  // ns per frame
};

// Times `block(i)` (which processes block i of the batch) batch after batch.
Figures time_batches(const std::function<void(size_t)>& block) {
  std::vector<double> per_frame;
  for (size_t b = 0; b < WARM_UP + BATCHES; ++b) {
    const double start = thread_seconds();
    for (size_t i = 0; i < BATCH; ++i) block(i);
    const double ns = (thread_seconds() - start) * 1e9 / double(BATCH * BLOCK);
    if (b >= WARM_UP) per_frame.push_back(ns);
  }
  std::sort(per_frame.begin(), per_frame.end());
  return {per_frame.front(), per_frame[per_frame.size() / 2]};
}

struct Material {
  std::vector<float> l = noise(1), r = noise(2), key_l = noise(3), key_r = noise(4);
};

Figures time_ours(const std::string& id, bool with_key, const Material& m,
                  const plenvor::dsp::ParamMap& changes = {}) {
  auto p = plenvor::dsp::create(id);
  p->prepare(float(RATE), 1024);
  plenvor::dsp::ParamMap params = plenvor::dsp::default_params(id);
  for (const auto& [name, value] : changes) params[name] = value;
  p->set_params(params);
  std::vector<float> l(BLOCK), r(BLOCK);
  plenvor::dsp::ProcessCtx ctx;
  return time_batches([&](size_t i) {
    plenvor::dsp::FlushDenormals ftz;
    std::memcpy(l.data(), m.l.data() + i * BLOCK, BLOCK * sizeof(float));
    std::memcpy(r.data(), m.r.data() + i * BLOCK, BLOCK * sizeof(float));
    if (with_key)
      ctx.sidechain = plenvor::dsp::Sidechain{std::span(m.key_l).subspan(i * BLOCK, BLOCK),
                                              std::span(m.key_r).subspan(i * BLOCK, BLOCK)};
    p->process(l, r, ctx);
  });
}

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

// A peer loaded through lilv with every control at its default, the audio inputs on the stereo
// buffers (left, right, left, ... for a plug-in with a carrier or key input as well), the first two
// outputs on the stereo buffers and any others on spare ones, and atom ports on empty sequences.
// Empty when not installed.
struct Peer {
  LilvInstance* instance = nullptr;
  std::vector<float> controls;
  std::vector<std::vector<uint8_t>> atoms;
  std::vector<float> in_l = std::vector<float>(BLOCK), in_r = std::vector<float>(BLOCK),
                     out_l = std::vector<float>(BLOCK), out_r = std::vector<float>(BLOCK);
  std::vector<std::vector<float>> spare;
  LV2_Atom_Sequence* events = nullptr;  // the first atom input: MIDI for an instrument
  // Work a plug-in schedules is done at once, its response delivered at once (an offline host).
  LV2_Worker_Schedule schedule{this, schedule_work};
  LV2_Feature worker_feature{LV2_WORKER__schedule, &schedule};

  static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data) {
    auto* self = static_cast<Peer*>(handle);
    const auto* iface = self->worker();
    if (!iface || !iface->work_response) return LV2_WORKER_ERR_UNKNOWN;
    return iface->work_response(lilv_instance_get_handle(self->instance), size, data);
  }
  static LV2_Worker_Status schedule_work(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data) {
    auto* self = static_cast<Peer*>(handle);
    const auto* iface = self->worker();
    if (!iface || !iface->work) return LV2_WORKER_ERR_UNKNOWN;
    return iface->work(lilv_instance_get_handle(self->instance), respond, self, size, data);
  }
  const LV2_Worker_Interface* worker() const {
    if (!instance) return nullptr;
    return static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(instance, LV2_WORKER__interface));
  }

  Peer(LilvWorld* world, const char* uri) {
    const LilvPlugins* all = lilv_world_get_all_plugins(world);
    LilvNode* name = lilv_new_uri(world, uri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(all, name);
    lilv_node_free(name);
    if (!plugin) return;
    static LV2_URID_Map map = {nullptr, map_uri};
    static LV2_Feature map_feature = {LV2_URID__map, &map};
    // The block lengths and the rate, for plug-ins that ask for them.
    static const int32_t block = BLOCK;
    static const float rate = float(RATE);
    static LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, map_uri(nullptr, LV2_BUF_SIZE__minBlockLength), sizeof block,
         map_uri(nullptr, LV2_ATOM__Int), &block},
        {LV2_OPTIONS_INSTANCE, 0, map_uri(nullptr, LV2_BUF_SIZE__maxBlockLength), sizeof block,
         map_uri(nullptr, LV2_ATOM__Int), &block},
        {LV2_OPTIONS_INSTANCE, 0, map_uri(nullptr, LV2_BUF_SIZE__nominalBlockLength), sizeof block,
         map_uri(nullptr, LV2_ATOM__Int), &block},
        {LV2_OPTIONS_INSTANCE, 0, map_uri(nullptr, "http://lv2plug.in/ns/ext/parameters#sampleRate"),
         sizeof rate, map_uri(nullptr, LV2_ATOM__Float), &rate},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    static LV2_Feature options_feature = {LV2_OPTIONS__options, options};
    static LV2_Feature bounded = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature* features[] = {&map_feature, &options_feature, &bounded, &worker_feature, nullptr};
    instance = lilv_plugin_instantiate(plugin, RATE, features);
    if (!instance) return;
    LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
    LilvNode* atom = lilv_new_uri(world, LV2_ATOM__AtomPort);
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    controls.assign(ports, 0.0f);
    atoms.assign(ports, std::vector<uint8_t>(4096));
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
        if (!buffer) buffer = spare.emplace_back(BLOCK).data();
        ++count;
        lilv_instance_connect_port(instance, i, buffer);
      } else if (lilv_port_is_a(plugin, port, atom)) {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(atoms[i].data());
        seq->atom.type = map_uri(nullptr, LV2_ATOM__Sequence);
        seq->atom.size =
            is_input ? sizeof(LV2_Atom_Sequence_Body) : uint32_t(atoms[i].size() - sizeof(LV2_Atom));
        if (is_input && !events) events = seq;
        lilv_instance_connect_port(instance, i, seq);
      } else if (lilv_port_is_a(plugin, port, control)) {
        controls[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
        lilv_instance_connect_port(instance, i, &controls[i]);
      } else {
        lilv_instance_connect_port(instance, i, nullptr);
      }
    }
    for (LilvNode* n : {audio, control, input, atom}) lilv_node_free(n);
    lilv_instance_activate(instance);
  }
  ~Peer() {
    if (!instance) return;
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
};

Figures time_peer(Peer& peer, const Material& m) {
  return time_batches([&](size_t i) {
    plenvor::dsp::FlushDenormals ftz;
    std::memcpy(peer.in_l.data(), m.l.data() + i * BLOCK, BLOCK * sizeof(float));
    std::memcpy(peer.in_r.data(), m.r.data() + i * BLOCK, BLOCK * sizeof(float));
    lilv_instance_run(peer.instance, BLOCK);
  });
}

constexpr uint8_t CHORD[8] = {48, 52, 55, 59, 60, 64, 67, 71};

// Ours holding the chord, per voice.
Figures time_ours_holding(const std::string& id) {
  auto p = plenvor::dsp::create(id);
  p->prepare(float(RATE), 1024);
  p->set_params(plenvor::dsp::default_params(id));
  std::vector<plenvor::dsp::MidiEvent> notes;
  for (uint8_t k : CHORD) notes.push_back({0, {0x90, k, 100}, 3});
  std::vector<float> l(BLOCK), r(BLOCK);
  plenvor::dsp::ProcessCtx start;
  start.midi = notes;
  p->process(l, r, start);
  const plenvor::dsp::ProcessCtx ctx;
  Figures f = time_batches([&](size_t) {
    plenvor::dsp::FlushDenormals ftz;
    p->process(l, r, ctx);
  });
  return {f.best / 8.0, f.median / 8.0};
}

// A peer instrument holding the chord, per voice; the notes go in as MIDI events of the first block.
Figures time_peer_holding(Peer& peer) {
  struct Midi {
    LV2_Atom_Event event;
    uint8_t data[8];
  };
  const LV2_URID midi_type = map_uri(nullptr, LV2_MIDI__MidiEvent);
  for (uint8_t k : CHORD) {
    Midi m{};
    m.event.time.frames = 0;
    m.event.body = {3, midi_type};
    m.data[0] = 0x90;
    m.data[1] = k;
    m.data[2] = 100;
    lv2_atom_sequence_append_event(peer.events, 4096 - sizeof(LV2_Atom), &m.event);
  }
  std::fill(peer.in_l.begin(), peer.in_l.end(), 0.0f);
  std::fill(peer.in_r.begin(), peer.in_r.end(), 0.0f);
  lilv_instance_run(peer.instance, BLOCK);
  lv2_atom_sequence_clear(peer.events);
  Figures f = time_batches([&](size_t) {
    plenvor::dsp::FlushDenormals ftz;
    lilv_instance_run(peer.instance, BLOCK);
  });
  return {f.best / 8.0, f.median / 8.0};
}

void time_instruments(LilvWorld* world) {
  const Figures ours = time_ours_holding("ulvo");
  std::printf("ulvo        ours %6.2f / %6.2f ns per frame per voice, 8 notes held\n", ours.best, ours.median);
  const std::pair<const char*, const char*> peers[] = {
      {"http://synthv1.sourceforge.net/lv2", "synthv1"},
      {"http://zynaddsubfx.sourceforge.net", "ZynAddSubFX"},
  };
  for (const auto& [uri, name] : peers) {
    Peer peer(world, uri);
    if (!peer.instance || !peer.events) {
      std::printf("ulvo        %s: not installed, skipped\n", name);
      continue;
    }
    const Figures theirs = time_peer_holding(peer);
    std::printf("ulvo        %s %6.2f / %6.2f per voice   ratio %.2f\n", name, theirs.best, theirs.median,
                ours.median / theirs.median);
  }
}

}  // namespace

int main() {
  struct Pairing {
    const char* ours;
    const char* peer;
    const char* peer_name;
    // Ours is timed again with this parameter at each of these values.
    const char* vary = nullptr;
    std::vector<double> values = {};
  };
  const Pairing pairings[] = {
      {"gate", "http://calf.sourceforge.net/plugins/Gate", "Calf Gate"},
      {"compressor", "http://gareus.org/oss/lv2/darc#stereo", "x42 darc (stereo)"},
      {"deesser", "http://calf.sourceforge.net/plugins/Deesser", "Calf Deesser"},
      {"multiband", "urn:zamaudio:ZaMultiCompX2", "ZaMultiCompX2"},
      {"chorus", "http://calf.sourceforge.net/plugins/MultiChorus", "Calf Multi Chorus"},
      {"vocoder", "http://calf.sourceforge.net/plugins/Vocoder", "Calf Vocoder", "bands", {8, 16, 20, 32}},
      {"delay", "http://calf.sourceforge.net/plugins/VintageDelay", "Calf Vintage Delay"},
      {"reverb", "http://calf.sourceforge.net/plugins/Reverb", "Calf Reverb", "algo", {0, 1, 2, 3, 4, 5}},
      {"reverb", "urn:dragonfly:early", "Dragonfly Early Reflections"},
      {"phaser", "http://calf.sourceforge.net/plugins/Phaser", "Calf Phaser"},
      {"flanger", "http://calf.sourceforge.net/plugins/Flanger", "Calf Flanger"},
      {"tune", "http://gareus.org/oss/lv2/fat1", "x42 fat1"},
  };
  // Some instruments start a Qt application when instantiated; without a display it must be the
  // offscreen one.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  LilvWorld* world = lilv_world_new();
  lilv_world_load_all(world);
  const Material material;
  std::printf(
      "ns per stereo frame at 48 kHz, blocks of %zu, -25 dBFS noise, defaults; best / median of %zu "
      "batches of %zu blocks (thread CPU time)\n",
      BLOCK, BATCHES, BATCH);
  for (const auto& p : pairings) {
    const Figures ours = time_ours(p.ours, false, material);
    const Figures keyed = time_ours(p.ours, true, material);
    std::printf("%-11s ours %6.2f / %6.2f   with key %6.2f / %6.2f", p.ours, ours.best, ours.median,
                keyed.best, keyed.median);
    Peer peer(world, p.peer);
    if (!peer.instance) {
      std::printf("   %s: not installed, skipped\n", p.peer_name);
      continue;
    }
    const Figures theirs = time_peer(peer, material);
    std::printf("   %s %6.2f / %6.2f   ratio %.2f\n", p.peer_name, theirs.best, theirs.median,
                ours.median / theirs.median);
    for (const double value : p.values) {
      const Figures at = time_ours(p.ours, false, material, {{p.vary, value}});
      std::printf("%-11s ours at %s %2g %6.2f / %6.2f   ratio %.2f\n", p.ours, p.vary, value, at.best,
                  at.median, at.median / theirs.median);
    }
  }
  time_instruments(world);
  lilv_world_free(world);
  return 0;
}
