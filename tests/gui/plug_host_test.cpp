/*
 * Drives PlugHost, the object through which an editor panel reaches its plugin, against a fake
 * gate, eq or lindell instance. A PlugHost is built for one frame with that frame's time; what
 * must last longer (open gestures, pending note-offs, status line, snapshot, dropped files) lives
 * in EditorServices, which is why several tests build a second host on the same services. Effects
 * are read back from the shared parameter values, the event ring, the state text with its
 * revision, and the count of dirty marks. Commands take effect within the call, while requests run
 * on a worker thread and reach the instance when a later frame drains them, so those tests wait
 * for replies and join the workers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "clap/memory_stream.h"
#include "clap/state.h"
#include "workers/workers.h"
#include "dsp/lindell/proc.h"
#include "gui/editor/plug_host.h"
#include "gui/fake_instance.h"

namespace plenvor::clap::gui {
namespace {

using test::describe;
using test::FakeInstance;
using Strings = std::vector<std::string>;

// The index is also the number in the B, S and E event strings. The lookup is dereferenced
// unchecked, so the name must be one of the instance's parameters.
uint32_t pos(FakeInstance& f, std::string_view name) { return *f.inst().table.index_by_name(name); }

// Builds the expected text of a value event. Events are compared as text, so the number goes
// through a stream: 12.25 prints as "12.25", where std::to_string would give "12.250000".
std::string S(uint32_t i, double v) {
  std::ostringstream s;
  s << "S" << i << "=" << v;
  return s.str();
}

TEST(PlugHostSend, CleansEachValueAndWrapsItInAGesture) {
  constexpr double NA_N = std::numeric_limits<double>::quiet_NaN();
  constexpr double INF = std::numeric_limits<double>::infinity();
  // `stored` has to come back from three places alike: the shared value, the host's model and the
  // event. For example, -100 sent to threshold_db must read -80 in each of them.
  struct Case {
    const char* name;
    double sent, stored;
  } cases[] = {
      {"threshold_db", NA_N, -45},                                // non-finite gives the default
      {"threshold_db", -INF, -45}, {"threshold_db", -100, -80},  // raised to the minimum
      {"attack_ms", 100, 50},                                     // lowered to the maximum
      {"attack_ms", 0, 0.1},        {"hold_ms", 12.25, 12.25},
      {"sc_external", 0.5, 1},  // a switch is rounded, halves away from zero
      {"sc_external", 0.49, 0},
  };
  for (const Case& c : cases) {
    // A new instance and new services for each case, so that no event or open gesture carries over
    // to the next one.
    FakeInstance f("gate");
    EditorServices ed;
    PlugHost host(f.inst(), ed, 0);
    host.send(c.name, c.sent, std::nullopt);
    const uint32_t i = pos(f, c.name);
    EXPECT_DOUBLE_EQ(f.inst().shared->value(i), c.stored) << c.name << " " << c.sent;
    EXPECT_DOUBLE_EQ(host.model(c.name), c.stored);
    // B opens the gesture, S carries the value and E closes it. An untagged send produces the
    // three at once.
    const std::string b = "B" + std::to_string(i), e = "E" + std::to_string(i);
    EXPECT_EQ(describe(f.events()), (Strings{b, S(i, c.stored), e})) << c.name;
    EXPECT_TRUE(host.sent());
    // A value sent without a tag leaves no gesture open for a later frame to close.
    EXPECT_TRUE(ed.open.empty());
  }
}

TEST(PlugHostSend, UnknownNamesAreIgnoredAndModelFallsBack) {
  FakeInstance f("gate");
  EditorServices ed;
  PlugHost host(f.inst(), ed, 0);
  // A name outside the table must not leave half a gesture behind, so begin and end are tried as
  // well as send.
  host.send("no_such_param", 3, std::nullopt);
  host.begin("no_such_param");
  host.end("no_such_param");
  EXPECT_TRUE(f.events().empty());
  EXPECT_FALSE(host.sent());
  // An unknown name reads as 0, while a known one that was not sent reads as its value in the new
  // instance, here 120.
  EXPECT_EQ(host.model("no_such_param"), 0.0);
  EXPECT_EQ(host.model("release_ms"), 120.0);
  ASSERT_NE(host.spec("attack_ms"), nullptr);
  EXPECT_EQ(host.spec("attack_ms")->max, 50.0);
  EXPECT_EQ(host.spec("Attack_ms"), nullptr);  // names compare exactly
}

TEST(PlugHostSend, TaggedValuesStayInsideTheirGesture) {
  FakeInstance f("gate");
  EditorServices ed;
  PlugHost host(f.inst(), ed, 0);
  const uint32_t t = pos(f, "threshold_db"), r = pos(f, "range_db");
  // The first value with a tag opens the gesture. The second has the same tag and adds just its
  // value, so the list below has a single B for the two.
  host.send("threshold_db", -20, "ui-7");
  host.send("threshold_db", -21, "ui-7");
  host.begin("threshold_db");                // already open: nothing
  host.send("range_db", -10, std::nullopt);  // another parameter: a gesture of its own
  // The gesture of range_db has already ended here, yet no mark was made, because threshold_db is
  // still held. One mark then covers both.
  EXPECT_EQ(f.calls.mark_dirty, 0);          // the host hears of the edit when it ends
  // The gesture is closed by parameter name; the tag is not needed.
  host.end("threshold_db");
  EXPECT_EQ(f.calls.mark_dirty, 1);
  host.end("threshold_db");  // no longer open: nothing
  const std::string bt = "B" + std::to_string(t), et = "E" + std::to_string(t);
  const std::string br = "B" + std::to_string(r), er = "E" + std::to_string(r);
  EXPECT_EQ(describe(f.events()), (Strings{bt, S(t, -20), S(t, -21), br, S(r, -10), er, et}));
  // begin then an untagged value: the value joins the open gesture.
  host.begin("hold_ms");
  host.send("hold_ms", 5, std::nullopt);
  host.end("hold_ms");
  const uint32_t h = pos(f, "hold_ms");
  // Reading the events also empties the ring, so this list starts after the threshold_db gesture
  // checked above.
  EXPECT_EQ(describe(f.events()), (Strings{"B" + std::to_string(h), S(h, 5), "E" + std::to_string(h)}));
  EXPECT_EQ(f.calls.mark_dirty, 2);
  // A gesture that changed nothing is no edit; one of several values at once is one edit.
  host.begin("hold_ms");
  host.end("hold_ms");
  EXPECT_EQ(f.calls.mark_dirty, 2);
  const std::vector<panels::host::NamedValue> two = {{"hold_ms", 6}, {"range_db", -12}};
  host.send(two, std::nullopt);
  EXPECT_EQ(f.calls.mark_dirty, 3);
  // A gesture still open when the editor closes ends then, and is told then.
  host.send("hold_ms", 7, "ui-8");
  // Ends the gesture tagged ui-8, which raises the count from 3 to 4.
  close_services(ed, f.inst());
  EXPECT_EQ(f.calls.mark_dirty, 4);
}

TEST(PlugHostSend, AFullRingLosesEventsButStillCountsAsSent) {
  FakeInstance f("gate");
  EditorServices ed;
  PlugHost host(f.inst(), ed, 0);
  for (int k = 0; k < 400; ++k) host.send("hold_ms", k, std::nullopt);  // 1200 events for 1024 slots
  EXPECT_EQ(f.events().size(), GUI_RING_CAPACITY);
  // The stored value does not depend on room in the ring: the last of the 400 sends is in force
  // although not all events fitted.
  EXPECT_EQ(f.inst().shared->value(pos(f, "hold_ms")), 399.0);
  EXPECT_TRUE(host.sent());
}

// A command seam that records its calls and acts on the snapshot as the arguments say.
Commands scripted(std::vector<std::string>* seen = nullptr) {
  // Starts from the engine's commands and replaces `run` alone, so the other seams keep working as
  // the engine has them.
  Commands c = engine_commands();
  c.run = [seen](std::string_view name, const json::Value& args, model::Plugin& p) -> CommandResult {
    // For a request this runs on a worker thread. `seen` must therefore outlive the worker and be
    // read only after the replies have come.
    if (seen) seen->emplace_back(name);
    // A plain string as the result means failure, and its text is what the user gets to read.
    if (name == "fail") return std::string("That did not work");
    if (name == "append") {
      // An instance may have no state yet, which counts as empty text here: adding "a" and then
      // "b" gives "ab".
      p.state = p.state.value_or("") + args.at("add").get<std::string>();
      return json::Value(true);
    }
    // Writes to the snapshot's parameters only. Turning the differences into gestures on the
    // instance is left to PlugHost.
    if (name == "set") {
      for (const auto& [k, v] : args.items()) p.params[k] = v.get<double>();
      return json::Value("ok");
    }
    if (name == "nothing") return json::Value(nullptr);
    // Tells the caller that the name is not handled here. A direct command then does nothing, and
    // a request answers with an error.
    return NotMine{};
  };
  return c;
}

TEST(PlugHostCommand, AppliesParametersAndStateOnceAndReportsErrors) {
  FakeInstance f("gate");
  f.activate();
  EditorServices ed(scripted());
  PlugHost host(f.inst(), ed, 1.0);
  // Later checks are relative to this revision, so the number a new instance starts with does not
  // matter.
  const uint64_t revision = f.inst().state_revision;

  host.command("set", json::Value{{"hold_ms", 250.0}, {"release_ms", 120.0}});  // release unchanged
  const uint32_t h = pos(f, "hold_ms");
  EXPECT_EQ(describe(f.events()), (Strings{"B" + std::to_string(h), S(h, 250), "E" + std::to_string(h)}));
  // Parameter changes do not raise the state revision; only a change of the state text does, as
  // the next command shows.
  EXPECT_EQ(f.inst().state_revision, revision);
  EXPECT_EQ(f.calls.mark_dirty, 1);  // an edit of the parameters is an edit of the saved state

  host.command("append", json::Value{{"add", "x"}});
  EXPECT_EQ(f.inst().state, "x");
  EXPECT_EQ(f.inst().state_revision, revision + 1);
  EXPECT_EQ(f.calls.mark_dirty, 2);
  // One core in total up to here, so the new state text sent one and the parameter change before
  // it sent none.
  EXPECT_EQ(f.cores_sent(), 1);
  EXPECT_TRUE(f.events().empty());

  host.command("nothing", json::Value::object());
  host.command("not_a_command", json::Value::object());
  EXPECT_TRUE(f.events().empty());
  EXPECT_EQ(f.inst().state_revision, revision + 1);
  EXPECT_EQ(f.calls.mark_dirty, 2);
  // A command that nobody handles stays silent, unlike a request, which must give its caller an
  // answer.
  EXPECT_FALSE(ed.status.has_value());

  host.command("fail", json::Value::object());
  ASSERT_TRUE(ed.status.has_value());
  EXPECT_EQ(ed.status->text, "That did not work");
  EXPECT_TRUE(ed.status->error);
  // The status carries the time the host was built with.
  EXPECT_EQ(ed.status->at, 1.0);
}

TEST(PlugHostCommand, ADraggedCommandsValuesAreOneEditForTheHost) {
  FakeInstance f("gate");
  f.activate();
  EditorServices ed(scripted());
  PlugHost host(f.inst(), ed, 1.0);
  // A command adds a mark unless it has the same tag as the command just before it. Thus a, b and
  // c share one mark and d starts another. The last step, g, repeats the tag of d, but the
  // untagged e and f came between, so it counts as a new edit.
  const struct {
    const char* add;
    const char* gesture;  // empty: sent without one
    int marks;            // the host's dirty marks after the command
  } steps[] = {{"a", "ui-7", 1}, {"b", "ui-7", 1}, {"c", "ui-7", 1}, {"d", "ui-8", 2}, {"e", "", 3}, {"f", "", 4},
               {"g", "ui-8", 5}};
  for (const auto& s : steps) {
    json::Value args{{"add", s.add}};
    // An untagged step leaves the key out altogether instead of sending an empty string.
    if (*s.gesture) args["gesture"] = s.gesture;
    host.command("append", args);
    EXPECT_EQ(f.calls.mark_dirty, s.marks) << s.add;
  }
  EXPECT_EQ(f.inst().state, "abcdefg");  // every value still lands in the state
}

TEST(PlugHostCommand, SnapshotFollowsStateRevisionsAndLiveValues) {
  FakeInstance f("gate");
  EditorServices ed;
  PlugHost host(f.inst(), ed, 0);
  host.send("sc_external", 1, std::nullopt);
  const model::Plugin p = PlugHost::fresh(f.inst());
  EXPECT_EQ(p.id, "plugin");
  EXPECT_EQ(p.kind, "gate");
  EXPECT_EQ(p.name, "gate");
  // With the switch on, the snapshot describes a sidechain fed by the host; the switch itself does
  // not appear among the parameters.
  ASSERT_TRUE(p.sidechain.has_value());
  EXPECT_EQ(p.sidechain->source, "host");
  EXPECT_EQ(p.params.count("sc_external"), 0u);  // the boundary switch is not the processor's
  EXPECT_EQ(p.params.at("threshold_db"), -45.0);

  host.refresh();
  // Removed by hand to tell two kinds of refresh apart: one that updates the values already
  // present leaves the name missing, and one that rebuilds the snapshot brings it back.
  ed.snapshot->params.erase("hold_ms");
  host.send("threshold_db", -30, std::nullopt);
  host.refresh();
  EXPECT_EQ(ed.snapshot->params.at("threshold_db"), -30.0);
  EXPECT_EQ(ed.snapshot->params.count("hold_ms"), 0u);  // missing names are not added back
  f.inst().state = "elsewhere";
  // The raised revision is what makes the next refresh rebuild the snapshot. Code that changes the
  // state directly has to raise it too.
  ++f.inst().state_revision;
  host.refresh();
  EXPECT_EQ(ed.snapshot->state, "elsewhere");
  EXPECT_EQ(ed.snapshot->params.count("hold_ms"), 1u);
}

TEST(PlugHostAudition, NotesPlayAndStopOnTimeOrWhenTheEditorCloses) {
  FakeInstance f("gate");
  EditorServices ed;
  {
    PlugHost host(f.inst(), ed, 10.0);
    // Out-of-range numbers are pulled into the MIDI range: pad 200 plays note 127, and velocity 0
    // becomes 1, since a note-on with velocity 0 would mean note-off.
    host.command("tonnell_audition", json::Value{{"pad", 200}, {"velocity", 0}});
    // Without arguments the note is 60 and the velocity 110.
    host.command("kit_audition", json::Value::object());
    // A negative pad counts as none, so `note` is used instead; velocity 300 is lowered to 127.
    host.command("x_audition", json::Value{{"pad", -1}, {"note", 40}, {"velocity", 300}});
    host.command("y_audition", json::Value{{"note", 64.0}});  // not a whole number: note 60
    EXPECT_EQ(describe(f.events()), (Strings{"N+127/1", "N+60/110", "N+40/127", "N+60/110"}));
    EXPECT_EQ(f.calls.process, 4);
    // Still at time 10.0, so no note is due yet. The pending note-offs stay in the services for a
    // later frame.
    host.release_notes();
    EXPECT_TRUE(f.events().empty());
  }
  {
    // A new host 0.6 seconds later finds the four notes due and ends them in the order they were
    // started.
    PlugHost later(f.inst(), ed, 10.6);
    later.release_notes();
    EXPECT_EQ(describe(f.events()), (Strings{"N-127", "N-60", "N-40", "N-60"}));
    EXPECT_TRUE(later.sent());
  }
  // Notes still sounding and gestures still open end when the editor closes.
  PlugHost host(f.inst(), ed, 20.0);
  host.command("a_audition", json::Value{{"note", 50}});
  host.send("hold_ms", 3, "ui-1");
  // Discards the note-on and the start of the gesture, so that the list below holds only what
  // closing adds.
  f.events();
  close_services(ed, f.inst());
  const uint32_t h = pos(f, "hold_ms");
  EXPECT_EQ(describe(f.events()), (Strings{"N-50", "E" + std::to_string(h)}));
  EXPECT_TRUE(ed.note_offs.empty());
  EXPECT_TRUE(ed.open.empty());
}

TEST(PlugHostAudition, EngineAuditionsGoThroughTheirSeams) {
  FakeInstance f("gate");
  Commands c = engine_commands();
  c.slice_note = [](const model::Plugin& p, const json::Value& args) -> std::optional<AuditionNote> {
    // The seam may decline by returning nothing, in which case no note is played and no event is
    // sent.
    if (!args.contains("slice")) return std::nullopt;
    EXPECT_EQ(p.kind, "gate");
    return AuditionNote{72, 1.5};
  };
  EditorServices ed(c);
  PlugHost host(f.inst(), ed, 0);
  host.command("chop_audition", json::Value::object());
  EXPECT_TRUE(f.events().empty());
  host.command("chop_audition", json::Value{{"slice", 2}});
  EXPECT_EQ(describe(f.events()), (Strings{"N+72/110"}));
  ASSERT_EQ(ed.note_offs.size(), 1u);
  // The host's time is 0, so the note-off time equals the 1.5 that the seam answered.
  EXPECT_EQ(ed.note_offs[0].at, 1.5);
  // The chord instrument is not running (no tap, no cue link).
  f.inst().shared->tap.store(nullptr);
  PlugHost no_tap(f.inst(), ed, 0);
  no_tap.command("lindell_audition", json::Value::object());
  ASSERT_TRUE(ed.status.has_value());
  EXPECT_EQ(ed.status->text, "Lindell is not running yet");
  EXPECT_TRUE(ed.status->error);
}

TEST(PlugHostAudition, ChordAuditionReachesTheRunningChordProcessor) {
  FakeInstance f("lindell");
  lindell::proc::Lindell chords;
  chords.prepare(48000, 256);
  // The command finds the processor through the shared tap, so storing it there is enough to
  // connect one that was built separately.
  f.inst().shared->tap.store(chords.tap());
  EditorServices ed(engine_commands());
  PlugHost host(f.inst(), ed, 0);
  host.command("lindell_audition", json::Value{{"chord", "Am7"}, {"velocity", 90}});
  EXPECT_FALSE(ed.status.has_value());
  std::vector<dsp::MidiEvent> storage(256);
  dsp::MidiOut out(storage);
  // The audition is only handed over by the command; the notes come out when the processor runs
  // its next block.
  chords.process_midi(256, dsp::ProcessCtx{}, {}, 0, out);
  std::vector<int> pcs;
  for (const auto& e : out.events()) {
    // The upper four bits of the status byte give the message type, 0x90 for note-on; the lower
    // four are the channel, which is masked off.
    EXPECT_EQ(e.data[0] & 0xF0, 0x90);
    EXPECT_EQ(e.data[2], 90);
    // Reduced to pitch classes, because the test does not fix the octaves in which the chord is
    // voiced.
    pcs.push_back(e.data[1] % 12);
  }
  ASSERT_GE(pcs.size(), 3u);
  for (int pc : pcs) EXPECT_TRUE(pc == 9 || pc == 0 || pc == 4 || pc == 7) << pc;  // A C E G
  // A message of the command goes to the status line.
  host.command("lindell_audition", json::Value::object());
  ASSERT_TRUE(ed.status.has_value());
  EXPECT_EQ(ed.status->text, "give slot, chord, progression or chords");
}

// Runs editor frames until the reply for `key` arrives. Each frame drains the finished requests,
// the step that applies their changes to the instance. The result is empty when no reply came, so
// callers assert it before reading.
std::optional<panels::host::Reply> await_reply(test::FakeInstance& f, EditorServices& ed,
                                               std::string_view key) {
  return test::frames_until_reply(f, ed, key, [](PlugHost& h) { h.drain_requests(); });
}

TEST(PlugHostRequest, AnotherThreadRunsItAndTheReplyIsAppliedOnce) {
  FakeInstance f("gate");
  std::vector<std::string> seen;
  EditorServices ed(scripted(&seen));
  {
    // This host is gone before the replies are collected. Requests belong to the services, not to
    // the frame that started them.
    PlugHost host(f.inst(), ed, 0);
    host.request("k1", "set", json::Value{{"release_ms", 300.0}});
    host.request("k2", "who_knows", json::Value::object());
    host.request("k3", "fail", json::Value::object());
    EXPECT_EQ(host.reply("k1"), std::nullopt);  // still running
  }
  const auto r1 = await_reply(f, ed, "k1");
  ASSERT_TRUE(r1.has_value());
  ASSERT_TRUE(r1->ok()) << r1->error().message;
  // The first star opens the optional, the second the result inside it, which is why both
  // has_value and ok are asserted first.
  EXPECT_EQ(**r1, json::Value("ok"));
  EXPECT_EQ(f.inst().shared->value(pos(f, "release_ms")), 300.0);
  const auto r2 = await_reply(f, ed, "k2");
  ASSERT_TRUE(r2.has_value());
  ASSERT_FALSE(r2->ok());
  EXPECT_EQ(r2->error().message, "That lives in Plenvor");
  const auto r3 = await_reply(f, ed, "k3");
  ASSERT_TRUE(r3.has_value());
  ASSERT_FALSE(r3->ok());
  EXPECT_EQ(r3->error().message, "That did not work");
  PlugHost host(f.inst(), ed, 0);
  EXPECT_EQ(host.reply("k1"), std::nullopt);  // taken once
  // The order shows that requests run in the order they were made. Reading the list is in order
  // here because the third reply has already arrived.
  EXPECT_EQ(seen, (Strings{"set", "who_knows", "fail"}));
  const uint32_t r = pos(f, "release_ms");
  EXPECT_EQ(describe(f.events()), (Strings{"B" + std::to_string(r), S(r, 300), "E" + std::to_string(r)}));
  // The scripted seam holds a pointer to `seen`, so the workers finish before that vector goes out
  // of scope.
  workers::join_all();
}

TEST(PlugHostEngineCommands, CommandsAndRequestsReachTheEnginesDispatcher) {
  FakeInstance f("eq");
  EditorServices ed;  // the engine's commands
  {
    PlugHost host(f.inst(), ed, 0);
    host.request("add", "eq_band_add", json::Value{{"type", "notch"}, {"freq", 50}});
    // An eq has no such command, so the engine's dispatcher answers with the NOT_HERE error.
    host.request("other", "synth_patch", json::Value::object());
  }
  const auto added = await_reply(f, ed, "add");
  ASSERT_TRUE(added.has_value());
  ASSERT_TRUE(added->ok()) << added->error().message;
  const json::Value reply = **added;
  // The reply names the band that was added. The parameter names are built from it, so the test
  // does not depend on which band was free.
  const std::string prefix = reply.at("prefix").get<std::string>();
  EXPECT_EQ(reply.at("type"), "notch");
  EXPECT_EQ(f.inst().shared->value(pos(f, prefix + "_on")), 1.0);
  // The type parameter holds a number, and "notch" is stored as 5.
  EXPECT_EQ(f.inst().shared->value(pos(f, prefix + "_type")), 5.0);
  EXPECT_EQ(f.inst().shared->value(pos(f, prefix + "_freq")), 50.0);
  const auto other = await_reply(f, ed, "other");
  ASSERT_TRUE(other.has_value());
  ASSERT_FALSE(other->ok());
  EXPECT_EQ(other->error().message, NOT_HERE);
  workers::join_all();
  PlugHost host(f.inst(), ed, 1.0);
  host.command("eq_band_add", json::Value{{"type", "wobble"}, {"freq", 50}});
  ASSERT_TRUE(ed.status.has_value());
  // A search from position 0 that answers 0 is a test of the prefix, leaving the rest of the
  // message open.
  EXPECT_EQ(ed.status->text.rfind("unknown band type 'wobble'", 0), 0u);
  EXPECT_TRUE(ed.status->error);
}

TEST(PlugHostRequest, AnotherThreadKeepsEveryChangeOfRequestsStartedTogether) {
  FakeInstance f("gate");
  EditorServices ed(scripted());
  {
    PlugHost host(f.inst(), ed, 0);
    // Both are started before either result is applied. If each worked on a copy of the starting
    // state, the later one would overwrite the earlier and leave "b" instead of "ab".
    host.request("a", "append", json::Value{{"add", "a"}});
    host.request("b", "append", json::Value{{"add", "b"}});
  }
  ASSERT_TRUE(await_reply(f, ed, "a").has_value());
  ASSERT_TRUE(await_reply(f, ed, "b").has_value());
  EXPECT_EQ(f.inst().state, "ab");  // the second ran on the first one's result
  EXPECT_EQ(f.calls.mark_dirty, 2);
  workers::join_all();
}

// Loads a saved state the way a host does, through the state extension.
bool host_loads(FakeInstance& f, const std::string& text) {
  plenvor::test::MemoryStream stream(text);
  return state_load(f.plugin(), &stream.in);
}

// A request runs on the state as it was when it started. When that state is replaced while it
// runs, the newer state survives: the request's changes are dropped and the panel is told. A
// request that changes nothing still answers.
TEST(PlugHostRequest, AnotherThreadFinishingAfterTheStateWasReplacedKeepsTheNewerState) {
  struct Case {
    const char* what;
    const char* request;  // run by the scripted seam once released
    json::Value args;
    // Called while the request is held back, to replace the state under it.
    std::function<void(FakeInstance&, PlugHost&)> meanwhile;
    std::optional<std::string> state;  // the instance's state text afterwards
    // 60 is the value in a new gate, which the panel command leaves alone; 80 comes from the
    // loaded state.
    double hold_ms;
    bool dropped;
  };
  // A direct command does not wait for the running request, so its text is in the instance before
  // the request finishes.
  const auto panel_command = [](FakeInstance&, PlugHost& host) {
    host.command("append", json::Value{{"add", "cmd"}});
  };
  // Replaces the parameters and the state text together, which lets the cases see whether either
  // is overwritten by the request.
  const auto state_loaded = [](FakeInstance& f, PlugHost&) {
    ASSERT_TRUE(host_loads(f, R"({"format":"plenvor-plugin","version":1,"plugin":"com.plenvor.gate",)"
                              R"("params":{"hold_ms":80},"state":"loaded"})"));
  };
  const Case cases[] = {
      {"a panel command", "append", json::Value{{"add", "req"}}, panel_command, "cmd", 60, true},
      {"a host state load", "append", json::Value{{"add", "req"}}, state_loaded, "loaded", 80, true},
      {"a host state load, parameters", "set", json::Value{{"hold_ms", 250.0}}, state_loaded, "loaded", 80,
       true},
      {"a host state load, no change", "nothing", json::Value::object(), state_loaded, "loaded", 80, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeInstance f("gate");
    std::atomic<bool> release{false};
    Commands commands = scripted();
    // The capture copies the scripted function before the assignment replaces it, so `run` inside
    // is the old one and the lambda does not call itself.
    commands.run = [&release, run = commands.run](std::string_view name, const json::Value& args,
                                                  model::Plugin& p) -> CommandResult {
      // Only names with the slow_ prefix wait. The panel's own command must pass straight through,
      // because it runs on the test's thread, which sets `release` only afterwards.
      if (!name.starts_with("slow_")) return run(name, args, p);
      while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Drops the five characters of "slow_", so that slow_append runs as append.
      return run(name.substr(5), args, p);
    };
    EditorServices ed(commands);
    {
      PlugHost host(f.inst(), ed, 0);
      host.request("r", std::string("slow_") + c.request, c.args);
      c.meanwhile(f, host);
    }
    // Set only after the state was replaced, which guarantees that the request finishes second in
    // each case.
    release = true;
    const auto reply = await_reply(f, ed, "r");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(f.inst().state, c.state);
    EXPECT_EQ(f.inst().shared->value(pos(f, "hold_ms")), c.hold_ms);
    // A dropped change is told twice: as the error of the reply to the panel, and in the status
    // line.
    if (c.dropped) {
      ASSERT_FALSE(reply->ok());
      EXPECT_EQ(reply->error().message, STATE_MOVED);
      ASSERT_TRUE(ed.status.has_value());
      EXPECT_EQ(ed.status->text, STATE_MOVED);
      EXPECT_TRUE(ed.status->error);
    } else {
      EXPECT_TRUE(reply->ok());
      EXPECT_FALSE(ed.status.has_value());
    }
    // The seam refers to `release`, which ends with this pass of the loop, so no worker may still
    // be running then.
    workers::join_all();
  }
}

TEST(PlugHostRequest, AnotherThreadFinishingAfterTheEditorClosedIsDroppedAndJoined) {
  FakeInstance f("gate");
  std::atomic<bool> release{false};
  Commands c = engine_commands();
  c.run = [&release](std::string_view, const json::Value&, model::Plugin& p) -> CommandResult {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    p.state = "late";
    return json::Value(true);
  };
  // Held by pointer so that the services can be destroyed while the worker is still busy.
  auto ed = std::make_unique<EditorServices>(c);
  {
    PlugHost host(f.inst(), *ed, 0);
    host.request("slow", "anything", json::Value::object());
    host.request("queued", "anything", json::Value::object());
  }
  close_services(*ed, f.inst());
  ed.reset();
  // One worker is counted although two requests were made, and it is still running after the
  // services are gone.
  EXPECT_EQ(workers::running(), 1u);
  // Must come before the join, which would otherwise wait forever on the loop in the seam.
  release = true;
  workers::join_all();  // what the bundle's deinit does before the host may unload it
  EXPECT_EQ(workers::running(), 0u);
  // The worker wrote "late" to the snapshot it was given. With no frame left to drain the request,
  // nothing reaches the instance.
  EXPECT_FALSE(f.inst().state.has_value());
}

TEST(PlugHostHooks, RecentPathDropsAndSession) {
  FakeInstance f("gate");
  EditorServices ed;
  // The folder contains a space, which must appear unchanged in the path. The variable holds for
  // the whole process, so it is removed again below.
  setenv("PLENVOR_SETTINGS_DIR", "/tmp/plenvor settings", 1);
  PlugHost host(f.inst(), ed, 5.0);
  EXPECT_EQ(host.hook("ulvo_recent_path", json::Value()),
            json::Value("/tmp/plenvor settings/ulvo-recent.json"));
  EXPECT_EQ(host.hook("other", json::Value()), std::nullopt);
  unsetenv("PLENVOR_SETTINGS_DIR");
  EXPECT_FALSE(host.session().has_value());

  // Dropped at 4.6: for the host at 5.0 the files are 0.4 seconds old and still offered, while for
  // the one at 5.2 they are 0.6 seconds old and are not.
  ed.drop = DroppedFiles{{"/a.wav", "/b.wav"}, 4.6};
  EXPECT_EQ(host.pending_drop(), (std::optional<Strings>(Strings{"/a.wav", "/b.wav"})));
  PlugHost later(f.inst(), ed, 5.2);
  EXPECT_EQ(later.pending_drop(), std::nullopt);  // older than half a second
  // Taking the drop clears it from the services even when it is too old to be offered.
  later.take_drop();
  EXPECT_FALSE(ed.drop.has_value());
}

}  // namespace
}  // namespace plenvor::clap::gui
