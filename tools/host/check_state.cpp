/*
 * Saves a plug-in's state as text, loads it back whole or altered, and compares bytes and
 * parameter values. state_checks hands out the list, and each check builds its own instances with
 * random settings, so checks share nothing but the constants and helpers here. Good states go from
 * one instance into another and must save again unchanged. Bad ones are cut or edited from a
 * second instance's valid text, and the target is saved before and after to show that the refusal
 * left it alone.
 */
#include "host/check_state.h"

#include <cstring>
#include <optional>

#include "host/state_streams.h"
#include "host/validate_audio.h"

namespace plenvor::host {
namespace {

// Stream calls that move every byte at once, one byte at a time, or a few.
constexpr uint64_t CHUNKS[] = {WHOLE, 1, 7};

// A fresh instance with random settings.
std::unique_ptr<Fresh> with_random_settings(const Target& t, Rng& rng, Findings& f) {
  auto fresh = t.fresh(f);
  // Called for its effect alone: the values it reads back are dropped here.
  if (fresh) set_and_read(*fresh, random_settings(t, rng), f);
  return fresh;
}

std::string step_name(uint64_t chunk) {
  // WHOLE is tested first because it stands for no limit and would make no sense printed as a
  // count. The others read "1 byte a call" and "7 bytes a call".
  if (chunk == WHOLE) return "all bytes at once";
  return std::to_string(chunk) + (chunk == 1 ? " byte a call" : " bytes a call");
}

std::optional<std::string> saved(const Fresh& fresh, uint64_t chunk, Findings& f) {
  auto bytes = save_state(fresh.session, chunk);
  // An empty save is recorded as a finding but still returned, so a caller's test of the optional
  // stops only on a save that failed.
  f.expect(bytes && !bytes->empty(), "saving failed or wrote nothing");
  return bytes;
}

void save_twice(const Target& t, Rng& rng, Findings& f) {
  auto fresh = with_random_settings(t, rng, f);
  if (!fresh) return;
  auto first = saved(*fresh, WHOLE, f);
  // CHUNKS begins with WHOLE, so the first round repeats the same save and tests repeatability
  // alone; the later rounds vary the step. Two failed saves compare equal here and show only
  // through the finding in saved.
  for (uint64_t chunk : CHUNKS) {
    auto again = saved(*fresh, chunk, f);
    f.expect(first == again, "saving again, " + step_name(chunk) + ", gives other bytes");
  }
}

// Runs a few blocks so that a state load while active reaches the audio thread.
void play_a_little(const Target& t, Fresh& fresh, Rng& rng, Findings& f) {
  // 4096 frames are about 85 ms at 48 kHz. The rate has to match the one round_trip activates
  // with.
  const Signal signal = make_signal(rng, 48000.0, 4096);
  render(fresh, t.layout, signal, random_blocks(rng, signal.frames(), 512), false, f);
}

// Saved, loaded into fresh instances (inactive and active, streams of every size) and saved
// again: the same bytes, and the same parameter values through the parameters extension.
void round_trip(const Target& t, Rng& rng, Findings& f) {
  auto source = with_random_settings(t, rng, f);
  if (!source) return;
  auto bytes = saved(*source, WHOLE, f);
  if (!bytes) return;
  for (uint64_t chunk : CHUNKS) {
    for (bool active : {false, true}) {
      const std::string how = std::string(active ? "active" : "inactive") + ", " + step_name(chunk);
      // The target gets no settings of its own, so values that match the source have to come from
      // the load.
      auto target = active ? activated(t, {}, 48000.0, f) : t.fresh(f);
      if (!target) return;
      // Playing before the load makes it meet an instance that is already processing, not one just
      // activated.
      if (active) play_a_little(t, *target, rng, f);
      if (!f.expect(load_state(target->session, *bytes, chunk), "refused its own state (" + how + ")"))
        continue;
      // This run comes before the save and the value reads, so they see the instance after
      // processing has gone on with the loaded state.
      if (active) play_a_little(t, *target, rng, f);
      // bytes holds a value at this point, so a save that fails counts as a difference too.
      f.expect(save_state(target->session, chunk) == bytes, "saved again, the state differs (" + how + ")");
      auto* a = params_of(*source, f);
      auto* b = params_of(*target, f);
      if (!a || !b) return;
      for (const auto& p : t.params) {
        // NAN equals nothing, itself included, so a get_value that writes no value fails the
        // comparison even if both sides do it.
        double want = NAN, got = NAN;
        a->get_value(source->plugin(), p.id, &want);
        b->get_value(target->plugin(), p.id, &got);
        f.expect(want == got, param_name(t, p.id) + " is " + std::to_string(got) + " after the load, not " +
                                  std::to_string(want) + " (" + how + ")");
      }
    }
  }
}

// The saved text with the first `from` replaced by `to`; none when it does not occur.
std::optional<std::string> replaced(const std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at == std::string::npos) return std::nullopt;
  return text.substr(0, at) + to + text.substr(at + from.size());
}

// Where the first entry of "params" lies in a saved text: its start, its colon and its end.
struct Entry {
  size_t begin = 0, colon = 0, end = 0;
};
// Works on compact text without spaces. In "params":{"a":0.5,"b":1} begin is 10, the quote before
// a; colon is 13; end is 17, the comma after 0.5, which is not part of the entry.
std::optional<Entry> first_param(const std::string& text) {
  const std::string key = "\"params\":{";
  const size_t open = text.find(key);
  if (open == std::string::npos) return std::nullopt;
  Entry e;
  e.begin = open + key.size();
  e.colon = text.find(':', e.begin);
  // A search that starts at npos finds nothing, so a missing colon needs no test before this line.
  e.end = text.find_first_of(",}", e.colon);
  if (e.colon == std::string::npos || e.end == std::string::npos) return std::nullopt;
  return e;
}

// Variants of a valid state that must be refused, made from the saved text of another
// instance; none when the text lacks what a variant changes.
using Variants = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The names must match those listed in state_checks. One that matches no test below ends in the
// last group, which is how "with wrong types" gets there.
Variants invalid_states(const std::string& variant, const std::string& text, const std::string& id,
                        Rng& rng) {
  const std::string plugin_key = "\"plugin\":\"" + id + "\"";
  const auto entry = first_param(text);
  if (variant == "empty") return {{"empty", std::string()}};
  if (variant == "random bytes") {
    std::string noise(4096, '\0');
    for (auto& c : noise) c = static_cast<char>(rng());
    // The opening brace gets the second variant past a reader that looks only at the first
    // character.
    return {{"of 4096 random bytes", noise}, {"of random bytes after an opening brace", "{" + noise}};
  }
  if (variant == "truncated")
    return {{"without its last byte", text.substr(0, text.size() - 1)},
            {"cut in half", text.substr(0, text.size() / 2)}};
  if (variant == "of another plug-in") {
    // The other id must differ from this plug-in's own, so the equalizer id is swapped for the
    // gate's and any other id for the equalizer's.
    const std::string other = id == "com.plenvor.eq" ? "com.plenvor.gate" : "com.plenvor.eq";
    // The longer and shorter ids catch a comparison that stops at a common prefix:
    // com.plenvor.gate becomes com.plenvor.gatex and com.plenvor.gat.
    return {{"of " + other, replaced(text, plugin_key, "\"plugin\":\"" + other + "\"")},
            {"of an id that extends this one", replaced(text, plugin_key, "\"plugin\":\"" + id + "x\"")},
            {"of an id that begins this one",
             replaced(text, plugin_key, "\"plugin\":\"" + id.substr(0, id.size() - 1) + "\"")}};
  }
  // 1.5 catches a reader that cuts the number to an integer and sees 1. The comma in the pattern
  // keeps it from matching the start of a longer number such as 10.
  if (variant == "of version 2")
    return {{"of version 2", replaced(text, "\"version\":1,", "\"version\":2,")},
            {"of version 1.5", replaced(text, "\"version\":1,", "\"version\":1.5,")}};
  if (variant == "with duplicate keys") {
    // Copies the entry in behind itself: "a":0.5,"b":1 becomes "a":0.5,"a":0.5,"b":1. Both copies
    // hold the same value, so the repetition is the only thing wrong.
    std::optional<std::string> twice_param;
    if (entry)
      twice_param = text.substr(0, entry->end) + "," + text.substr(entry->begin, entry->end - entry->begin) +
                    text.substr(entry->end);
    return {{"with \"plugin\" twice", replaced(text, plugin_key, plugin_key + "," + plugin_key)},
            {"with a parameter twice", twice_param}};
  }
  // Puts quotes around what lies between colon and end, so 0.5 becomes "0.5" and the rest of the
  // text stays as it was.
  std::optional<std::string> value_as_text;
  if (entry)
    value_as_text = text.substr(0, entry->colon + 1) + "\"" +
                    text.substr(entry->colon + 1, entry->end - entry->colon - 1) + "\"" +
                    text.substr(entry->end);
  // For the list variant the old object moves under the key "x", which keeps its braces balanced:
  // only the type of params is wrong, not the syntax.
  return {{"with the version as text", replaced(text, "\"version\":1,", "\"version\":\"1\",")},
          {"with the format as a number", replaced(text, "\"format\":\"plenvor-plugin\"", "\"format\":1")},
          {"with params as a list", replaced(text, "\"params\":{", "\"params\":[],\"x\":{")},
          {"with a parameter value as text", value_as_text},
          {"with a parameter value null",
           entry ? std::optional(text.substr(0, entry->colon + 1) + "null" + text.substr(entry->end))
                 : std::nullopt}};
}

// Each variant is refused, through streams of every size, and the instance's own saved state
// stays what it was.
Check refused(const std::string& variant) {
  // The name is captured by value, because the check runs after the string passed in here is gone.
  return {"state refused: " + variant + " (streams of 1, 7 and all bytes), nothing changed",
          [variant](const Target& t, Rng& rng, Findings& f) {
            auto other = with_random_settings(t, rng, f);
            auto target = with_random_settings(t, rng, f);
            if (!other || !target) return;
            auto text = saved(*other, WHOLE, f);
            auto before = saved(*target, WHOLE, f);
            const auto* d = target->plugin()->desc;
            if (!text || !before || !d || !d->id) return;
            for (const auto& [name, bytes] : invalid_states(variant, *text, d->id, rng)) {
              // An edit that found nothing to change is a finding, so a new text format cannot
              // quietly empty these checks.
              if (!f.expect(bytes.has_value(), "cannot make a state " + name + " from the saved text"))
                continue;
              for (uint64_t chunk : CHUNKS) {
                const std::string how = name + ", " + step_name(chunk);
                f.expect(!load_state(target->session, *bytes, chunk), "a state " + how + " was accepted");
                // One target serves all variants and steps and is compared with its first save, so
                // a change that sticks is reported again in later rounds.
                f.expect(save_state(target->session) == before,
                         "a refused state " + how + " changed the instance");
              }
            }
          }};
}

// A stream that fails half way through a valid state.
void read_error(const Target& t, Rng& rng, Findings& f) {
  auto other = with_random_settings(t, rng, f);
  auto target = with_random_settings(t, rng, f);
  if (!other || !target) return;
  auto text = saved(*other, WHOLE, f);
  auto before = saved(*target, WHOLE, f);
  if (!text || !before) return;
  for (uint64_t chunk : CHUNKS) {
    InStream in(*text, chunk);
    // The text itself is valid, so the stream's error is the only ground for refusal. For 600
    // bytes it is set at 300, after part of the state could already have been read.
    in.error_at = text->size() / 2;
    f.expect(!load_state(target->session, in), "a stream that failed was accepted");
    f.expect(save_state(target->session) == before, "a failed stream changed the instance");
  }
}

}  // namespace

std::vector<Check> state_checks() {
  std::vector<Check> checks = {
      {"state: saving twice gives the same bytes, whatever the stream's step", save_twice},
      {"state: save, load into a fresh instance (inactive and active), save again gives the same bytes",
       round_trip},
      {"state refused: a stream that reports an error half way, nothing changed", read_error}};
  for (const char* variant : {"empty", "random bytes", "truncated", "of another plug-in", "of version 2",
                              "with duplicate keys", "with wrong types"})
    checks.push_back(refused(variant));
  return checks;
}

}  // namespace plenvor::host
