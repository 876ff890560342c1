// Gathering a block's events: editor events first in queue order, then the host's; values
// cleaned and stored; editor changes reported to the host; notes turned into MIDI.
#include <array>
#include <gtest/gtest.h>

#include <cmath>

#include "clap/driver.h"
#include "clap/test_processors.h"

namespace {

using plenvor::clap::GuiEv;
using plenvor::clap::PEv;
using namespace plenvor::test;

// Positions in the gate's parameter table. Editor events and shared().value() take them as they
// are, while host events need the id that id() looks up, so these must follow the table's order.
constexpr uint32_t THRESHOLD = 0, RANGE = 1, SC_EXTERNAL = 5;

// Calls the runtime's gather directly, without processing a block, so each test can inspect the
// change list, the MIDI list, the stored values and the events sent to the host.
class Gather : public ::testing::Test {
 protected:
  void SetUp() override {
    use_test_processors();
    ASSERT_TRUE(d.activate());
  }
  uint32_t id(uint32_t index) { return d.inst().table.defs[index].id; }
  // With `active` false the call stands for a flush outside processing, where editor notes have no
  // block to play in.
  void gather(const HostEvents& events, uint32_t frames, bool active = true) {
    d.rt().gather(d.shared(), events.queue(), frames, d.inst().gui_consumer, d.output.queue(), active);
  }
  // Returns a copy, so a test can go on using it whatever a later gather does to the runtime's
  // list.
  std::vector<PEv> changes() {
    auto items = d.rt().changes.items();
    return {items.begin(), items.end()};
  }
  Driver d{"gate"};
};

TEST_F(Gather, EditorChangesComeFirstThenTheHostsWithTheirFrames) {
  // For parameter events the fourth field is the table index and the fifth the value; note events
  // use the second and third fields for key and velocity.
  d.editor({GuiEv::GESTURE_BEGIN, 0, 0, RANGE, 0});
  d.editor({GuiEv::SET, 0, 0, RANGE, -12.0});
  d.editor({GuiEv::GESTURE_END, 0, 0, RANGE, 0});
  HostEvents host;
  host.param(100, id(RANGE), -20.0);
  gather(host, 256);
  auto c = changes();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].value, -12.0);
  EXPECT_EQ(c[0].frame, 0u);
  EXPECT_EQ(c[1].value, -20.0);
  EXPECT_EQ(c[1].frame, 100u);
  EXPECT_EQ(c[1].index, RANGE);
  // Both changes set the same parameter. The host's is applied last, so its value is the one that
  // stays.
  EXPECT_EQ(d.shared().value(RANGE), -20.0);
  // The editor's gesture went to the host; nothing of the host's came back.
  ASSERT_EQ(d.output.events.size(), 3u);
  EXPECT_EQ(d.output.events[0].header.type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  // 20 bytes are the 16 of the event header plus the 4 of the parameter id; the value event below
  // takes 56 with its padding. The size has to be right because a reader uses it to tell whether
  // the record is complete.
  EXPECT_EQ(d.output.events[0].header.size, 20u);
  EXPECT_EQ(d.output.events[0].gesture.param_id, id(RANGE));
  EXPECT_EQ(d.output.events[1].header.type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(d.output.events[1].header.size, 56u);
  EXPECT_EQ(d.output.events[1].param.value, -12.0);
  EXPECT_EQ(d.output.events[1].param.key, -1);
  EXPECT_EQ(d.output.events[2].header.type, CLAP_EVENT_PARAM_GESTURE_END);
}

TEST_F(Gather, ValuesAreCleanedBeforeTheyAreStored) {
  const double nan = std::nan("");
  d.editor({GuiEv::SET, 0, 0, RANGE, -60.0});
  d.editor({GuiEv::SET, 0, 0, THRESHOLD, nan});
  HostEvents host;
  // The invalid range value follows a valid -60 from the editor. The result is the default -40, so
  // a bad value resets the parameter and does not keep the previous setting.
  host.param(0, id(RANGE), nan).param(0, id(SC_EXTERNAL), 0.7).param(0, id(THRESHOLD), 1e9);
  gather(host, 64);
  auto c = changes();
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[1].value, -45.0);  // not a number: the threshold's default
  EXPECT_EQ(c[2].value, -40.0);  // not a number: the range's default
  EXPECT_EQ(c[3].value, 1.0);    // a switch is rounded
  EXPECT_EQ(c[4].value, 0.0);    // clamped to the maximum
  EXPECT_EQ(d.shared().value(RANGE), -40.0);
  EXPECT_EQ(d.shared().value(SC_EXTERNAL), 1.0);
}

TEST_F(Gather, OutOfTableIndicesAndUnknownIdsAreConsumedWithoutEffect) {
  d.editor({GuiEv::GESTURE_BEGIN, 0, 0, 6, 0});
  d.editor({GuiEv::SET, 0, 0, 99, 1.0});
  d.editor({GuiEv::GESTURE_END, 0, 0, 6, 0});
  // The index and value are valid here, so the unknown kind alone must cause the event to be
  // ignored.
  d.editor({77, 0, 0, 0, 1.0});
  HostEvents host;
  host.param(0, 12345, 1.0);
  AnyEvent other_space{};
  // A well-formed change to RANGE, except that its space id is 1 and not the core space 0. Type
  // numbers have meaning only within their space, so it must not be taken for a parameter event.
  other_space.param = {{56, 0, 1, CLAP_EVENT_PARAM_VALUE, 0}, id(RANGE), nullptr, -1, -1, -1, -1, -5.0};
  gather(host.add(other_space), 64);
  EXPECT_TRUE(changes().empty());
  EXPECT_TRUE(d.output.events.empty());
  // An ignored event still has to leave the queue; otherwise it would hold up those behind it.
  EXPECT_FALSE(d.inst().gui_consumer.pop());
}

TEST_F(Gather, AStopEventEndsTheGathering) {
  d.editor({GuiEv::SET, 0, 0, RANGE, -10.0});
  d.editor({GuiEv::STOP, 0, 0, 0, 0});
  d.editor({GuiEv::SET, 0, 0, RANGE, -20.0});
  gather(HostEvents(), 64);
  ASSERT_EQ(changes().size(), 1u);
  EXPECT_EQ(d.shared().value(RANGE), -10.0);
  // The first call consumed the stop event and left what followed in the queue, so this call picks
  // up -20. The size of 1 also shows that the change list starts afresh with each gather.
  gather(HostEvents(), 64);
  ASSERT_EQ(changes().size(), 1u);
  EXPECT_EQ(changes()[0].value, -20.0);
}

// The expected bytes, length and frame are compared only when `kept` is true.
struct MidiCase {
  const char* what;
  AnyEvent event;
  bool kept;
  uint8_t bytes[3];
  uint8_t len;
  uint32_t frame;
};

// Takes the key before the channel, the reverse of their order in the CLAP struct. The note id is
// left unspecified as -1 and the port is 0.
AnyEvent note(uint16_t type, uint32_t time, int16_t key, int16_t channel, double velocity) {
  AnyEvent e{};
  e.note = {{sizeof(clap_event_note), time, 0, type, 0}, -1, 0, channel, key, velocity};
  return e;
}

AnyEvent midi(uint32_t time, uint8_t s, uint8_t d1, uint8_t d2) {
  AnyEvent e{};
  e.midi = {{sizeof(clap_event_midi), time, 0, CLAP_EVENT_MIDI, 0}, 0, {s, d1, d2}};
  return e;
}

TEST_F(Gather, HostNotesAndMidiBecomeTimedMidi) {
  AnyEvent short_note = note(CLAP_EVENT_NOTE_ON, 0, 60, 0, 1.0);
  short_note.header.size = 24;  // too small for the note it claims to be
  // Velocities scale to 0..127 with rounding: 0.5 gives 63.5, hence 64. A note on never goes below
  // 1, because MIDI reads a note on with velocity 0 as a note off.
  const MidiCase cases[] = {
      {"note on, velocity 0", note(CLAP_EVENT_NOTE_ON, 5, 60, 2, 0.0), true, {0x92, 60, 1}, 3, 5},
      {"note off, velocity 1", note(CLAP_EVENT_NOTE_OFF, 6, 61, 0, 1.0), true, {0x80, 61, 127}, 3, 6},
      {"choke", note(CLAP_EVENT_NOTE_CHOKE, 7, 62, 3, 0.5), true, {0x83, 62, 64}, 3, 7},
      {"note on, no channel named", note(CLAP_EVENT_NOTE_ON, 7, 62, -1, 0.5), true, {0x90, 62, 64}, 3, 7},
      {"channel 16", note(CLAP_EVENT_NOTE_ON, 8, 63, 16, 0.5), false, {}, 0, 0},
      {"channel -2", note(CLAP_EVENT_NOTE_OFF, 8, 63, -2, 0.5), false, {}, 0, 0},
      {"velocity not a number", note(CLAP_EVENT_NOTE_ON, 8, 64, 0, std::nan("")), true, {0x90, 64, 1}, 3, 8},
      {"wildcard key", note(CLAP_EVENT_NOTE_ON, 8, -1, 0, 1.0), false, {}, 0, 0},
      {"key 128", note(CLAP_EVENT_NOTE_ON, 8, 128, 0, 1.0), false, {}, 0, 0},
      {"record too short", short_note, false, {}, 0, 0},
      {"clock", midi(9, 0xF8, 0, 0), false, {}, 0, 0},
      {"data byte as status", midi(9, 0x40, 1, 1), false, {}, 0, 0},
      {"note byte above 127", midi(9, 0x90, 200, 1), false, {}, 0, 0},
      {"velocity byte above 127", midi(9, 0x90, 60, 128), false, {}, 0, 0},
      {"bend byte above 127", midi(9, 0xE0, 0, 255), false, {}, 0, 0},
      {"program above 127", midi(9, 0xC0, 128, 0), false, {}, 0, 0},
      {"program change", midi(9, 0xC5, 7, 99), true, {0xC5, 7, 99}, 2, 9},
      {"channel pressure", midi(9, 0xD0, 7, 0), true, {0xD0, 7, 0}, 2, 9},
      {"control change", midi(10, 0xB1, 64, 127), true, {0xB1, 64, 127}, 3, 10},
      {"time beyond the block", midi(500, 0x90, 1, 1), true, {0x90, 1, 1}, 3, 63},
  };
  for (const auto& c : cases) {
    HostEvents host;
    gather(host.add(c.event), 64);
    auto list = d.rt().timed_midi.items();
    ASSERT_EQ(list.size(), c.kept ? 1u : 0u) << c.what;
    if (!c.kept) continue;
    EXPECT_EQ(list[0].frame, c.frame) << c.what;
    // The block position is held by the list entry; the frame inside the MIDI event itself stays
    // 0.
    EXPECT_EQ(list[0].event.frame, 0u) << c.what;
    EXPECT_EQ(list[0].event.len, c.len) << c.what;
    // All three bytes are compared even when len is 2, so the program change row also expects its
    // unused 99 to be carried along.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(list[0].event.data[k], c.bytes[k]) << c.what << " byte " << k;
  }
}

TEST_F(Gather, WildcardNoteEndsReachEveryChannelAndKey) {
  struct Case {
    const char* what;
    AnyEvent event;
    std::vector<std::array<uint8_t, 3>> bytes;
  };
  // One message for each of the 16 channels, with the channel in the low four bits: 0x80 on
  // channel 3 is 0x83.
  const auto all = [](uint8_t status, uint8_t d1, uint8_t d2) {
    std::vector<std::array<uint8_t, 3>> v;
    for (uint8_t c = 0; c < 16; ++c) v.push_back({uint8_t(status | c), d1, d2});
    return v;
  };
  // MIDI has no wildcard channel, so -1 fans out to sixteen messages. A wildcard key becomes one
  // controller per channel: 123 (all notes off) for a note off, 120 (all sound off) for a choke.
  const Case cases[] = {
      {"one key, every channel", note(CLAP_EVENT_NOTE_OFF, 0, 60, -1, 0.0), all(0x80, 60, 0)},
      {"every key, one channel", note(CLAP_EVENT_NOTE_OFF, 0, -1, 2, 0.0), {{0xB2, 123, 0}}},
      {"choke of everything", note(CLAP_EVENT_NOTE_CHOKE, 0, -1, -1, 0.0), all(0xB0, 120, 0)},
  };
  for (const Case& c : cases) {
    HostEvents host;
    gather(host.add(c.event), 64);
    auto list = d.rt().timed_midi.items();
    ASSERT_EQ(list.size(), c.bytes.size()) << c.what;
    for (size_t i = 0; i < list.size(); ++i)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(list[i].event.data[k], c.bytes[i][k]) << c.what << " " << i;
  }
}

TEST_F(Gather, AFloodKeepsRoomForReleases) {
  HostEvents host;
  // Must exceed EVENT_CAPACITY - RELEASE_RESERVE, so that ordinary events have used up their share
  // before the releases arrive. The modulo keeps the key a valid data byte.
  for (int i = 0; i < 10000; ++i) host.midi(0, 0x90, uint8_t(i % 128), 100);
  host.midi(0, 0x80, 5, 0).midi(0, 0xB0, 64, 0).midi(0, 0xB0, 123, 0).midi(0, 0xB0, 7, 0);
  gather(host, 64);
  auto list = d.rt().timed_midi.items();
  // Note ons stop at the capacity less the reserve. The note off, the pedal release and all notes
  // off go into the reserve, so no note is left hanging; controller 7 is refused.
  ASSERT_EQ(list.size(), plenvor::clap::EVENT_CAPACITY - plenvor::clap::RELEASE_RESERVE + 3);
  EXPECT_EQ(list[list.size() - 3].event.data[0], 0x80);
  EXPECT_EQ(list[list.size() - 2].event.data[1], 64);   // the pedal let go
  EXPECT_EQ(list[list.size() - 1].event.data[1], 123);  // a plain controller found no room
  // The note ons that found no room, plus the one refused controller.
  EXPECT_EQ(d.shared().dropped.load(), 10000u - (plenvor::clap::EVENT_CAPACITY - plenvor::clap::RELEASE_RESERVE) + 1);
}

TEST_F(Gather, EventsOutOfTimeOrderKeepTheListSorted) {
  HostEvents host;
  host.midi(40, 0x90, 1, 1).midi(10, 0x90, 2, 1).midi(50, 0x90, 3, 1);
  gather(host, 64);
  auto list = d.rt().timed_midi.items();
  ASSERT_EQ(list.size(), 3u);
  // Frames may not run backwards, so the late event is moved from 10 to 40 and keeps its place in
  // arrival order; nothing is re-sorted.
  EXPECT_EQ(list[0].frame, 40u);
  EXPECT_EQ(list[1].frame, 40u);  // late: joins the event before it
  EXPECT_EQ(list[1].event.data[1], 2);
  EXPECT_EQ(list[2].frame, 50u);
}

TEST_F(Gather, AFullChangeListLosesTheEventButStoresItsValue) {
  HostEvents host;
  for (int i = 0; i < 4096; ++i) host.param(0, id(RANGE), -10.0);
  // The list is full after 4096 changes. This one has a different value, so the checks can tell
  // that it was stored although its entry was lost.
  host.param(0, id(RANGE), -30.0);
  gather(host, 64);
  EXPECT_EQ(changes().size(), 4096u);
  EXPECT_EQ(d.shared().dropped.load(), 1u);
  EXPECT_EQ(d.shared().value(RANGE), -30.0);
}

TEST_F(Gather, EditorNotesWaitForTheNextProcessedBlock) {
  d.editor({GuiEv::NOTE_ON, 200, 0, 0, 0});
  d.editor({GuiEv::NOTE_OFF, 61, 90, 0, 0});
  for (int i = 0; i < 40; ++i) d.editor({GuiEv::NOTE_ON, 1, 1, 0, 0});
  gather(HostEvents(), 1, false);  // a flush while not processing
  EXPECT_TRUE(d.rt().timed_midi.items().empty());
  // 42 notes were queued and 32 are held; the checks below find the first two among them, so the
  // later ones are lost.
  EXPECT_EQ(d.rt().pending_notes.size(), 32u);
  HostEvents host;
  host.midi(0, 0x90, 9, 9);
  gather(host, 64);
  auto list = d.rt().timed_midi.items();
  // The 32 held notes plus the host's one, which therefore sits at index 32.
  ASSERT_EQ(list.size(), 33u);
  EXPECT_EQ(list[0].event.data[0], 0x90);
  EXPECT_EQ(list[0].event.data[1], 127);  // note numbers are capped
  EXPECT_EQ(list[0].event.data[2], 1);    // velocity 0 plays as 1
  EXPECT_EQ(list[1].event.data[0], 0x80);
  // The editor sent 90 as the release velocity, but its note offs go out with 0.
  EXPECT_EQ(list[1].event.data[2], 0);
  EXPECT_EQ(list[32].event.data[1], 9);  // the host's note comes after the editor's
  EXPECT_EQ(d.rt().pending_notes.size(), 0u);
  EXPECT_EQ(d.shared().dropped.load(), 0u);  // lost pending notes are not counted
}

}  // namespace
