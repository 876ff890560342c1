// What each kind of plug-in offers the host: its extensions, audio and note ports, latency,
// tail and render mode.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "clap/driver.h"
#include "clap/ports.h"
#include "clap/test_processors.h"

namespace {

using namespace plenvor::clap;
using namespace plenvor::test;

// The switch comes before a test builds its Driver: the casts to Probe further down throw
// std::bad_cast on a processor of another type.
class Extensions : public ::testing::Test {
 protected:
  void SetUp() override { use_test_processors(); }
};

// The cast is unchecked, so T has to be the struct that belongs to the id; void serves where only
// presence matters.
template <class T>
const T* extension(Driver& d, const char* id) {
  return static_cast<const T*>(d.plugin->get_extension(d.plugin, id));
}

TEST_F(Extensions, EachKindOffersItsExtensions) {
  for (const Def& row : defs()) {
    Driver d(row.id);
    const bool audio = row.kind != KIND_NOTE_EFFECT;
    // Vocoder and tune take notes besides audio, so their ids are named next to the rule by kind.
    const bool notes = row.kind != KIND_AUDIO_EFFECT || row.id == "vocoder" || row.id == "tune";
    EXPECT_EQ(extension<void>(d, CLAP_EXT_AUDIO_PORTS) != nullptr, audio) << row.id;
    EXPECT_EQ(extension<void>(d, CLAP_EXT_NOTE_PORTS) != nullptr, notes) << row.id;
    for (const char* every :
         {CLAP_EXT_PARAMS, CLAP_EXT_STATE, CLAP_EXT_LATENCY, CLAP_EXT_TAIL, CLAP_EXT_RENDER})
      EXPECT_NE(extension<void>(d, every), nullptr) << row.id << " " << every;
    // No editor exists yet, so no row offers one.
    EXPECT_EQ(extension<void>(d, CLAP_EXT_GUI), nullptr) << row.id;
  }
  Driver gate("gate");
  // Near misses of real ids, by a trailing space, by case or by a suffix, must find nothing: an id
  // counts only when it matches exactly. The last one is an extension that hosts offer, not
  // plug-ins.
  for (const char* other : {"clap.render ", "clap.GUI", "clap.params.draft", "", "clap.thread-check"})
    EXPECT_EQ(extension<void>(gate, other), nullptr) << "'" << other << "'";
  EXPECT_EQ(extension<void>(gate, nullptr), nullptr);
}

struct AudioPort {
  clap_id id;
  std::string name;
  uint32_t flags;
  // The id of the port in the other direction that may share this one's buffer, or CLAP_INVALID_ID
  // for none.
  clap_id pair;
};
struct NotePort {
  std::string name;
  uint32_t dialects, preferred;
};
struct Ports {
  const char* row;
  std::vector<AudioPort> inputs, outputs;
  std::vector<NotePort> note_inputs, note_outputs;
};

TEST_F(Extensions, PortsOfEachKind) {
  const AudioPort input{0, "Input", CLAP_AUDIO_PORT_IS_MAIN, 0};
  // Input and output name each other's id 0 as their pair, which lets a host process in place. An
  // instrument has no audio input, so its output pairs with nothing.
  const AudioPort effect_out{0, "Output", CLAP_AUDIO_PORT_IS_MAIN, 0};
  const AudioPort instrument_out{0, "Output", CLAP_AUDIO_PORT_IS_MAIN, CLAP_INVALID_ID};
  const NotePort notes{"Notes", CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI, CLAP_NOTE_DIALECT_CLAP};
  const Ports cases[] = {
      {"gate", {input, {1, "Sidechain", 0, CLAP_INVALID_ID}}, {effect_out}, {}, {}},
      {"vocoder", {input, {1, "Carrier", 0, CLAP_INVALID_ID}}, {effect_out}, {notes}, {}},
      {"tune", {input}, {effect_out}, {notes}, {}},
      {"lindell", {}, {}, {notes}, {{"Chords", CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI, CLAP_NOTE_DIALECT_CLAP}}},
      {"synth", {}, {instrument_out}, {notes}, {}},
      {"eq", {input}, {effect_out}, {}, {}},
  };
  for (const auto& c : cases) {
    // Ports are asked for without activating: a host reads the layout before it starts audio.
    Driver d(c.row);
    // The operations answer for every row, the note effect's audio ports included.
    const auto& audio = AUDIO_PORTS_EXTENSION;
    for (bool is_input : {true, false}) {
      const auto& want = is_input ? c.inputs : c.outputs;
      ASSERT_EQ(audio.count(d.plugin, is_input), want.size()) << c.row << (is_input ? " in" : " out");
      for (uint32_t i = 0; i < want.size(); ++i) {
        clap_audio_port_info info{};
        ASSERT_TRUE(audio.get(d.plugin, i, is_input, &info)) << c.row;
        EXPECT_EQ(info.id, want[i].id) << c.row << " " << want[i].name;
        EXPECT_EQ(info.name, want[i].name) << c.row;
        EXPECT_EQ(info.flags, want[i].flags) << c.row << " " << want[i].name;
        EXPECT_EQ(info.channel_count, 2u) << c.row << " " << want[i].name;
        EXPECT_STREQ(info.port_type, CLAP_PORT_STEREO) << c.row << " " << want[i].name;
        EXPECT_EQ(info.in_place_pair, want[i].pair) << c.row << " " << want[i].name;
      }
      // The index just past the last port and a null info must both be refused. For the gate's two
      // inputs that index is 2; for a row without ports it is 0.
      clap_audio_port_info info{};
      EXPECT_FALSE(audio.get(d.plugin, static_cast<uint32_t>(want.size()), is_input, &info)) << c.row;
      EXPECT_FALSE(audio.get(d.plugin, 0, is_input, nullptr)) << c.row;
    }
    const auto& note = NOTE_PORTS_EXTENSION;
    for (bool is_input : {true, false}) {
      const auto& want = is_input ? c.note_inputs : c.note_outputs;
      ASSERT_EQ(note.count(d.plugin, is_input), want.size()) << c.row << (is_input ? " in" : " out");
      clap_note_port_info info{};
      if (!want.empty()) {
        ASSERT_TRUE(note.get(d.plugin, 0, is_input, &info)) << c.row;
        EXPECT_EQ(info.id, 0u) << c.row;
        EXPECT_EQ(info.name, want[0].name) << c.row;
        EXPECT_EQ(info.supported_dialects, want[0].dialects) << c.row << " " << want[0].name;
        EXPECT_EQ(info.preferred_dialect, want[0].preferred) << c.row << " " << want[0].name;
      }
      // No row in the table has more than one note port per direction, so the first index past the
      // end is 1 with a port and 0 without.
      EXPECT_FALSE(note.get(d.plugin, want.empty() ? 0 : 1, is_input, &info)) << c.row;
      EXPECT_FALSE(note.get(d.plugin, 0, is_input, nullptr)) << c.row;
    }
  }
}

TEST_F(Extensions, TailIsEndlessForEverythingThatSounds) {
  for (const char* id : {"gate", "synth", "vocoder", "lindell"}) {
    Driver d(id);
    const auto* tail = extension<clap_plugin_tail>(d, CLAP_EXT_TAIL);
    ASSERT_NE(tail, nullptr);
    // CLAP reads a tail of INT32_MAX or more as infinite. The note effect makes no sound of its
    // own and answers 0.
    EXPECT_EQ(tail->get(d.plugin), std::string_view(id) == "lindell" ? 0u : uint32_t{INT32_MAX}) << id;
  }
}

TEST_F(Extensions, LatencyIsTheSharedValue) {
  // Set ahead of the activation, whose processor reports it. The host should read 0 before
  // activating, 64 from then on, still 64 after the processor moves to 96 and after deactivating,
  // and 96 only once activated again.
  next_build.latency = 64;
  Driver d("gate");
  const auto* latency = extension<clap_plugin_latency>(d, CLAP_EXT_LATENCY);
  ASSERT_NE(latency, nullptr);
  EXPECT_EQ(latency->get(d.plugin), 0u);
  ASSERT_TRUE(d.activate());
  EXPECT_EQ(latency->get(d.plugin), 64u);
  // A newer latency waits for the restart it asks for: while active the host hears the
  // activation's value, and the next activation reports the new one.
  dynamic_cast<Probe&>(*d.rt().core->processor).latency_now = 96;
  d.run(16);
  EXPECT_EQ(latency->get(d.plugin), 64u);
  // The next activation's processor takes its latency from here, not from the value poked into the
  // old Probe.
  next_build.latency = 96;
  d.deactivate();
  EXPECT_EQ(latency->get(d.plugin), 64u);
  ASSERT_TRUE(d.activate());
  EXPECT_EQ(latency->get(d.plugin), 96u);
}

// Looks at the core the runtime holds now, so one that was sent but not yet taken up by run() does
// not show. The first OFFLINE call recorded decides; a processor without one counts as real time.
bool built_offline(Driver& d) {
  for (const Call& c : dynamic_cast<Probe&>(*d.rt().core->processor).calls())
    if (c.kind == Call::OFFLINE) return c.a != 0;
  return false;
}

TEST_F(Extensions, RenderModeWhileInactiveAppliesAtActivation) {
  Driver d("gate");
  const auto* render = extension<clap_plugin_render>(d, CLAP_EXT_RENDER);
  ASSERT_NE(render, nullptr);
  EXPECT_FALSE(render->has_hard_realtime_requirement(d.plugin));
  // Counted after the Driver is built, so that processors made during its creation do not matter.
  // While inactive, setting the mode only stores it and the count must stay put.
  const int made = processors_made;
  EXPECT_TRUE(render->set(d.plugin, CLAP_RENDER_OFFLINE));
  EXPECT_TRUE(d.inst().offline);
  EXPECT_EQ(processors_made, made);
  ASSERT_TRUE(d.activate());
  EXPECT_TRUE(built_offline(d));
}

TEST_F(Extensions, RenderModeWhileActiveSendsOneCorePerChange) {
  Driver d("gate");
  const auto* render = extension<clap_plugin_render>(d, CLAP_EXT_RENDER);
  ASSERT_TRUE(d.activate());
  EXPECT_FALSE(built_offline(d));
  const int made = processors_made;
  EXPECT_TRUE(render->set(d.plugin, CLAP_RENDER_OFFLINE));
  // Repeating the present mode succeeds without building anything, so two calls add one processor.
  // The two calls further down, real time and then 7, again add only one, which makes two in all.
  EXPECT_TRUE(render->set(d.plugin, CLAP_RENDER_OFFLINE));
  EXPECT_EQ(processors_made, made + 1);
  // The new core reaches the runtime in the next block, so a block has to run before the processor
  // can be examined.
  d.run(16);
  EXPECT_TRUE(built_offline(d));
  // A change of render mode swaps the core without the fade that an editor edit may ask for.
  EXPECT_FALSE(d.rt().core->fade);
  EXPECT_TRUE(render->set(d.plugin, CLAP_RENDER_REALTIME));
  EXPECT_TRUE(render->set(d.plugin, 7));  // any other mode is real time as well
  EXPECT_EQ(processors_made, made + 2);
  d.run(16);
  EXPECT_FALSE(built_offline(d));
}

TEST_F(Extensions, RenderModeThatFindsTheRingFullIsKeptForTheNextCore) {
  Driver d("gate");
  const auto* render = extension<clap_plugin_render>(d, CLAP_EXT_RENDER);
  ASSERT_TRUE(d.activate());
  // No block runs in this loop, so nothing is taken out and the ring ends up exactly full.
  for (size_t i = 0; i < CORE_RING_CAPACITY; ++i) ASSERT_TRUE(d.send_core(false));
  const int made = processors_made;
  // The call reports failure as the core could not be sent, yet the mode is kept. The unchanged
  // count shows that no processor was built for it.
  EXPECT_FALSE(render->set(d.plugin, CLAP_RENDER_OFFLINE));
  EXPECT_TRUE(d.inst().offline);
  EXPECT_EQ(processors_made, made);
  EXPECT_TRUE(render->set(d.plugin, CLAP_RENDER_OFFLINE));  // already the mode: nothing to send
  // One block more than the ring holds, enough to take up the queued cores even at one per block.
  // They were built before the mode changed, so the last one is still real time.
  for (size_t i = 0; i <= CORE_RING_CAPACITY; ++i) d.run(16);
  EXPECT_FALSE(built_offline(d));
  // A core is built from the present state, so the next one sent for whatever reason carries the
  // offline mode that was kept.
  ASSERT_TRUE(d.send_core(false));
  d.run(16);
  EXPECT_TRUE(built_offline(d));
}

}  // namespace
