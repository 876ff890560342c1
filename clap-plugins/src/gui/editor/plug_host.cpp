/*
 * Turns what a panel asks for into events on the instance's ring and changes to its stored state.
 * Values set singly and values changed by a command both end in `set_at`, and `finish_edits` tells
 * the host once no gesture is open. What must outlive a single frame (open gestures, snapshot,
 * queue, replies, dialog, note-offs) lives in the borrowed EditorServices. A request runs on a
 * worker with a copy of the snapshot; `drain_requests` later applies its result here and files the
 * reply for `reply` to hand out.
 */
#include "gui/editor/plug_host.h"

#include <algorithm>
#include <cmath>

#include "workers/workers.h"
#include "fx_presets/settings.h"

namespace plenvor::clap::gui {

namespace {

using panels::host::Reply;

// A JSON value that is a whole number of at least 0.
std::optional<uint64_t> non_negative(const json::Value& args, std::string_view key) {
  // 5 is accepted whether the JSON holds it as signed or unsigned; -1, 2.0, "5" and a missing key
  // all answer none.
  if (!args.is_object()) return std::nullopt;
  const auto it = args.find(key);
  if (it == args.end()) return std::nullopt;
  if (it->is_number_unsigned()) return it->get<uint64_t>();
  if (it->is_number_integer() && it->get<int64_t>() >= 0) return static_cast<uint64_t>(it->get<int64_t>());
  return std::nullopt;
}

// The parameters a command changed: new ones and values that moved by more than 1e-12.
std::vector<panels::host::NamedValue> changed_params(const model::Plugin& before,
                                                     const model::Plugin& after) {
  // Walks `after` only, so a parameter the command removed is not reported.
  std::vector<panels::host::NamedValue> changed;
  for (const auto& [name, v] : after.params) {
    const auto b = before.params.find(name);
    if (b == before.params.end() || std::fabs(b->second - v) > 1e-12) changed.emplace_back(name, v);
  }
  return changed;
}

void push_event(Instance& inst, const GuiEv& ev) {
  GuiEv copy = ev;
  static_cast<void>(inst.gui_producer.push(copy));  // a full ring loses the event
}

}  // namespace

// The tap is loaded once and held by shared ownership, so the whole frame works on the same tap
// even if another is published meanwhile.
PlugHost::PlugHost(Instance& instance, EditorServices& services, double now)
    : instance_(instance), ed_(services), tap_(instance.shared->tap.load()), now_(now) {}

void PlugHost::push(const GuiEv& ev) {
  push_event(instance_, ev);
  sent_ = true;
}

void PlugHost::finish_edits() {
  // While a gesture is open the edit stays pending, so a drag that sets twenty values marks the
  // state dirty once, when its last gesture ends.
  if (!ed_.edited || !ed_.open.empty()) return;
  ed_.edited = false;
  if (instance_.host_state && instance_.host_state->mark_dirty) instance_.host_state->mark_dirty(instance_.host);
}

void PlugHost::request_process() {
  const clap_host* h = instance_.host;
  if (h && h->request_process) h->request_process(h);
}

std::optional<uint32_t> PlugHost::position(std::string_view name) const {
  count_name_lookup();
  return instance_.table.index_by_name(name);
}

std::optional<uint32_t> PlugHost::position(panels::host::ParamRef p) const {
  const std::vector<ParamDef>& defs = instance_.table.defs;
  // The table lists the row's parameters in list order, so a reference into this plug-in's list
  // is its own position; one into another list is found by name.
  if (p.index < defs.size() && defs[p.index].processor_index && defs[p.index].name == p.name())
    return static_cast<uint32_t>(p.index);
  return position(p.name());
}

double PlugHost::value_at(std::optional<uint32_t> i, const dsp::ParamSpec* spec) const {
  if (i) return instance_.shared->value(*i);
  return spec ? spec->def : 0.0;
}

double PlugHost::model(std::string_view name) {
  // The spec is looked up only when the table has no such parameter; its default then stands in
  // for the value, or 0 when there is no spec either.
  const auto i = position(name);
  return value_at(i, i ? nullptr : spec(name));
}

double PlugHost::model(panels::host::ParamRef p) {
  const auto i = position(p);
  return value_at(i, i ? nullptr : spec(p.name()));
}

void PlugHost::begin_at(uint32_t i) {
  // An index stands in the open list at most once: a second begin sends nothing, which keeps begin
  // and end events paired.
  if (std::find(ed_.open.begin(), ed_.open.end(), i) != ed_.open.end()) return;
  ed_.open.push_back(i);
  push(GuiEv{GuiEv::GESTURE_BEGIN, 0, 0, i, 0.0});
}

void PlugHost::end_at(uint32_t i) {
  const auto it = std::find(ed_.open.begin(), ed_.open.end(), i);
  // An end without a begin sends nothing. The index must leave the list before `finish_edits`,
  // which holds the edit back while the list is not empty.
  if (it == ed_.open.end()) return;
  ed_.open.erase(it);
  push(GuiEv{GuiEv::GESTURE_END, 0, 0, i, 0.0});
  finish_edits();
}

void PlugHost::begin(std::string_view name) {
  if (const auto i = position(name)) begin_at(*i);
}

void PlugHost::end(std::string_view name) {
  if (const auto i = position(name)) end_at(*i);
}

void PlugHost::begin(panels::host::ParamRef p) {
  if (const auto i = position(p)) begin_at(*i);
}

void PlugHost::end(panels::host::ParamRef p) {
  if (const auto i = position(p)) end_at(*i);
}

void PlugHost::set_at(uint32_t i, double raw, bool keep_open) {
  // The same cleaned value goes to the shared store and into the event, so the GUI and the
  // receiver of the event agree on it. Storing it here also lets `model` read it back within this
  // frame, without waiting for the event to be consumed.
  const double v = instance_.table.clean(i, raw);
  instance_.shared->set_value(i, v);
  const GuiEv set{GuiEv::SET, 0, 0, i, v};
  ed_.edited = true;
  // Inside an open gesture a set is a lone SET. Otherwise it brings its own gesture: BEGIN, SET,
  // END, or just BEGIN, SET with `keep_open`, after which further sets of that parameter send SET
  // alone until the gesture is ended.
  if (std::find(ed_.open.begin(), ed_.open.end(), i) != ed_.open.end()) {
    push(set);
    return;
  }
  ed_.open.push_back(i);
  push(GuiEv{GuiEv::GESTURE_BEGIN, 0, 0, i, 0.0});
  push(set);
  if (keep_open) return;
  // Index i was appended a few lines above, so the last entry is this gesture and the others stay
  // open.
  ed_.open.pop_back();
  push(GuiEv{GuiEv::GESTURE_END, 0, 0, i, 0.0});
}

void PlugHost::send(std::span<const panels::host::NamedValue> values, std::optional<std::string_view> tag) {
  // Only the presence of a tag counts here, not its text: tagged values leave their gestures open.
  // Names the plug-in does not have are skipped.
  for (const auto& [name, raw] : values)
    if (const auto i = position(name)) set_at(*i, raw, tag.has_value());
  finish_edits();
}

void PlugHost::send(std::span<const panels::host::RefValue> values, std::optional<std::string_view> tag) {
  for (const panels::host::RefValue& v : values)
    if (const auto i = position(v.param)) set_at(*i, v.value, tag.has_value());
  finish_edits();
}

void PlugHost::status(std::string_view text, bool error) {
  ed_.status = StatusLine{std::string(text), error, now_};
}

model::Plugin PlugHost::fresh(const Instance& inst) { return inst.snapshot(); }

void PlugHost::refresh() {
  if (!ed_.snapshot || ed_.snapshot_revision != instance_.state_revision) {
    ed_.snapshot = fresh(instance_);
    ed_.snapshot_revision = instance_.state_revision;
  }
  // `set_at` moves values without a new revision, so they are copied in on each call, even when
  // the snapshot was not rebuilt. Only names already in the snapshot are updated; none are added.
  const Table& t = instance_.table;
  for (uint32_t i = 0; i < t.defs.size(); ++i) {
    if (!t.defs[i].processor_index) continue;
    if (const auto it = ed_.snapshot->params.find(t.defs[i].name); it != ed_.snapshot->params.end())
      it->second = instance_.shared->value(i);
  }
}

model::Plugin PlugHost::snapshot_copy() {
  refresh();
  return ed_.snapshot ? *ed_.snapshot : fresh(instance_);
}

void PlugHost::apply(const model::Plugin& before, const model::Plugin& after, bool tell) {
  const bool edited_before = ed_.edited;
  const std::vector<panels::host::NamedValue> changed = changed_params(before, after);
  // The text must differ both from what the command started with and from what the instance holds
  // now, so a result that arrives with the current text causes no new revision.
  const bool new_state = after.state != before.state && after.state != instance_.state;
  // One edit for the host, whether it changed parameters, the state or both.
  if (new_state) ed_.edited = true;
  if (!changed.empty()) send(changed, std::nullopt);
  if (new_state) {
    instance_.state = after.state;
    // The new revision makes `refresh` rebuild the snapshot, and makes `drain_requests` drop the
    // changes of a request that started on the old state.
    ++instance_.state_revision;
    instance_.dirty = true;
    instance_.pump_edits(false);
  }
  if (!tell) ed_.edited = edited_before;
  finish_edits();
}

void PlugHost::play(uint8_t note, uint8_t velocity, double seconds) {
  // The note-off cannot go out yet, so it is queued with its due time: a note of 0.6 seconds
  // started at 10.0 is due at 10.6, and `release_notes` sends it in the first frame at or after
  // that.
  push(GuiEv{GuiEv::NOTE_ON, note, velocity, 0, 0.0});
  ed_.note_offs.push_back(NoteOff{note, now_ + seconds});
  request_process();
}

void PlugHost::command(std::string_view name, const json::Value& args) {
  // This name also ends in "_audition", so it has to be tested before the general suffix branch
  // below.
  if (name == "lindell_audition") {
    std::optional<CommandResult> r;
    if (tap_ && ed_.commands.chord_audition) {
      // The handler works on a copy that is dropped afterwards: an audition leaves the instance's
      // state alone.
      model::Plugin copy = snapshot_copy();
      r = ed_.commands.chord_audition(tap_, copy, args);
    }
    if (!r) {
      status("Lindell is not running yet", true);
      return;
    }
    if (const auto* message = std::get_if<std::string>(&*r)) status(*message, true);
    request_process();
    return;
  }
  if (name.ends_with("_audition")) {
    AuditionNote a;
    if (name == "chop_audition") {
      const model::Plugin copy = snapshot_copy();
      const auto n = ed_.commands.slice_note ? ed_.commands.slice_note(copy, args) : std::nullopt;
      if (!n) return;
      a = *n;
    } else {
      // "pad" wins over "note" when both are given. A pick of 200 is capped to 127, and with
      // neither key the note is 60.
      const auto pick = non_negative(args, "pad") ? non_negative(args, "pad") : non_negative(args, "note");
      a.note = pick ? static_cast<uint8_t>(std::min<uint64_t>(*pick, 127)) : 60;
      a.seconds = AUDITION_SECONDS;
    }
    // A missing or negative velocity keeps 110; 0 is raised to 1 and 300 lowered to 127.
    uint8_t velocity = 110;
    if (const auto v = non_negative(args, "velocity"))
      velocity = static_cast<uint8_t>(std::clamp<uint64_t>(*v, 1, 127));
    play(a.note, velocity, a.seconds);
    return;
  }
  // The values a drag sends under one gesture tag are one edit: the host hears of its first.
  const auto tag = args.is_object() ? args.find("gesture") : args.end();
  const std::string gesture = tag != args.end() && tag->is_string() ? tag->get<std::string>() : std::string();
  const bool told = !gesture.empty() && gesture == ed_.command_gesture;
  // Stored even when empty, so an untagged command ends the run: for the tags a, a, none, a, only
  // the second counts as told.
  ed_.command_gesture = gesture;
  const model::Plugin before = snapshot_copy();
  model::Plugin after = before;
  // `run` edits `after` in place. A text result is an error message: it is shown and whatever was
  // edited so far is dropped. Only a JSON result is applied, and an unknown command changes
  // nothing.
  const CommandResult r = ed_.commands.run ? ed_.commands.run(name, args, after) : CommandResult{NotMine{}};
  if (const auto* message = std::get_if<std::string>(&r))
    status(*message, true);
  else if (std::holds_alternative<json::Value>(r))
    apply(before, after, !told);
}

void PlugHost::request(std::string_view key, std::string_view name, const json::Value& args) {
  if (!ed_.done) ed_.done = std::make_shared<DoneChannel>();
  ed_.queued.push_back(QueuedRequest{std::string(key), std::string(name), args});
  start_requests();
}

void PlugHost::start_requests() {
  // One request runs at a time. The next starts only after `drain_requests` has applied the
  // previous result, and its snapshot is taken at that point rather than when it was queued, so it
  // sees those changes.
  while (!ed_.request_running && !ed_.queued.empty()) {
    QueuedRequest q = std::move(ed_.queued.front());
    ed_.queued.pop_front();
    model::Plugin before = snapshot_copy();
    const uint64_t revision = instance_.state_revision;
    // The job owns all it uses: copies of the command function and the snapshot, and a share of
    // the channel. It must not capture `this`, because the PlugHost is dropped at the end of the
    // frame while the worker may still run.
    auto job = [channel = ed_.done, run = ed_.commands.run, q = std::move(q), before = std::move(before),
                revision]() mutable {
      model::Plugin after = before;
      const CommandResult r = run ? run(q.name, q.args, after) : CommandResult{NotMine{}};
      // This error stands when the dispatcher does not know the command; a value or a message
      // replaces it.
      Reply result = Error{NOT_HERE};
      if (const auto* v = std::get_if<json::Value>(&r)) result = *v;
      if (const auto* m = std::get_if<std::string>(&r)) result = Error{*m};
      channel->send(Done{std::move(q.key), std::move(result), std::move(before), std::move(after), revision});
    };
    if (const Status started = workers::start("plenvor-panel", std::move(job)); !started) {
      status(started.error().message, true);
      continue;
    }
    ed_.request_running = true;
  }
}

void PlugHost::drain_requests() {
  if (!ed_.done) return;
  std::vector<Done> finished = ed_.done->take();
  for (Done& d : finished) {
    if (d.result.ok()) {
      // The command ran on the state as it was when the request started. When that state has been
      // replaced since (a command, a host's state load), its changes would undo the newer one:
      // they are dropped and the panel is told. A reply that changes nothing still arrives.
      const bool changes = d.after.state != d.before.state || !changed_params(d.before, d.after).empty();
      if (changes && d.revision != instance_.state_revision) {
        d.result = Error{STATE_MOVED};
        status(STATE_MOVED, true);
      } else {
        // Only differences between the two copies are sent, so a parameter the user moved
        // meanwhile keeps its new value unless the command changed it too.
        apply(d.before, d.after);
      }
    }
    // A newer reply replaces one under the same key that the panel has not taken yet.
    ed_.replies.insert_or_assign(std::move(d.key), std::move(d.result));
    ed_.request_running = false;
  }
  start_requests();
}

void PlugHost::end_open_gestures() {
  while (!ed_.open.empty()) {
    const uint32_t i = ed_.open.back();
    ed_.open.pop_back();
    push(GuiEv{GuiEv::GESTURE_END, 0, 0, i, 0.0});
  }
  finish_edits();
}

std::optional<Reply> PlugHost::reply(std::string_view key) {
  // A reply is handed out once: it is moved out and its entry erased, so the next call with this
  // key answers none until another reply arrives.
  const auto it = ed_.replies.find(key);
  if (it == ed_.replies.end()) return std::nullopt;
  Reply r = std::move(it->second);
  ed_.replies.erase(it);
  return r;
}

void PlugHost::pick_file(std::string_view key, std::string_view title, std::string_view filter_name,
                         std::span<const std::string> extensions) {
  // Only noted here; `pump_dialog` opens it once no other dialog is up. There is one slot, so a
  // later pick replaces one still waiting.
  ed_.pending_dialog = DialogAsked{std::string(key),
                                   {std::string(title), std::string(filter_name),
                                    std::vector<std::string>(extensions.begin(), extensions.end())}};
}

void PlugHost::pump_dialog() {
  using namespace panels::host;
  if (!ed_.dialog && ed_.pending_dialog) {
    DialogAsked asked = std::move(*ed_.pending_dialog);
    ed_.pending_dialog.reset();
    auto opened = file_dialog(asked.ask);
    if (!opened) {
      ed_.replies.insert_or_assign(asked.key, Reply{opened.error()});
      status(opened.error().message, true);
      return;
    }
    ed_.dialog = RunningDialog{std::move(asked.key), std::move(*opened)};
  }
  if (!ed_.dialog) return;
  const auto outcome = ed_.dialog->dialog->poll();
  if (!outcome) return;
  // The key must be moved out before the reset, which destroys the dialog entry that holds it.
  std::string key = std::move(ed_.dialog->key);
  ed_.dialog.reset();
  // Three outcomes: a failure is replied and shown, a chosen path is replied as a JSON string, and
  // a closed dialog without a path replies "cancelled" with no status line.
  if (!*outcome) {
    ed_.replies.insert_or_assign(std::move(key), Reply{outcome->error()});
    status(outcome->error().message, true);
  } else if (const std::optional<std::string>& path = (*outcome)->path) {
    ed_.replies.insert_or_assign(std::move(key), Reply{json::Value(*path)});
  } else {
    ed_.replies.insert_or_assign(std::move(key), Reply{Error{"cancelled"}});
  }
}

std::optional<std::vector<std::string>> PlugHost::pending_drop() {
  // Reading does not consume the drop: each caller sees it until `take_drop` or until the window
  // has passed. Dropped at 3.0, it is still offered at 3.5 but not at 3.6.
  if (!ed_.drop || now_ - ed_.drop->at > DROP_WINDOW) return std::nullopt;
  return ed_.drop->paths;
}

void PlugHost::take_drop() { ed_.drop.reset(); }

std::optional<json::Value> PlugHost::hook(std::string_view name, const json::Value&) {
  if (name != "ulvo_recent_path") return std::nullopt;
  return json::Value((fx_presets::settings() / "ulvo-recent.json").string());
}

void PlugHost::release_notes() {
  // The predicate also sends the event. That is sound because `std::erase_if` on a vector calls it
  // exactly once per element, so each due note gets one note-off.
  std::erase_if(ed_.note_offs, [&](const NoteOff& n) {
    if (n.at > now_) return false;
    push(GuiEv{GuiEv::NOTE_OFF, n.note, 0, 0, 0.0});
    return true;
  });
}

void close_services(EditorServices& ed, Instance& inst) {
  // No PlugHost is needed here, so events go straight to the ring, and due times are ignored
  // because no later frame would send them.
  for (const NoteOff& n : ed.note_offs) push_event(inst, GuiEv{GuiEv::NOTE_OFF, n.note, 0, 0, 0.0});
  ed.note_offs.clear();
  for (const uint32_t i : ed.open) push_event(inst, GuiEv{GuiEv::GESTURE_END, 0, 0, i, 0.0});
  ed.open.clear();
  // With the gestures ended above, an edit still pending can be reported now. Clearing the lists
  // and the flag means a second call repeats none of it.
  if (ed.edited && inst.host_state && inst.host_state->mark_dirty) inst.host_state->mark_dirty(inst.host);
  ed.edited = false;
  if (ed.done) ed.done->close();
  ed.queued.clear();
  ed.dialog.reset();
  ed.pending_dialog.reset();
}

}  // namespace plenvor::clap::gui
