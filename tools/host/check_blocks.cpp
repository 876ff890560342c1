#include "host/check_blocks.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "host/validate_audio.h"

namespace plenvor::host {
namespace {

constexpr uint32_t BLOCK_SIZES[] = {1, 16, 256, 4096};
constexpr double SIGNAL_SECONDS = 0.25;
// How long a silent instrument without a render mode is played again while it may still be loading.
constexpr auto SETTLE_WAIT = std::chrono::seconds(10);

bool has_note_port(const Fresh& fresh, bool input) {
  auto* ports = static_cast<const clap_plugin_note_ports*>(fresh.session.extension(CLAP_EXT_NOTE_PORTS));
  return ports && ports->count && ports->count(fresh.plugin(), input) > 0;
}

bool is_instrument(const clap_plugin_descriptor* d) {
  return d && d->features && d->features[0] && std::strcmp(d->features[0], "instrument") == 0;
}

// A low note, a chord above it and, after they end, one more note: the frames are those of the
// whole run, at the rate.
std::vector<std::pair<size_t, NoteHit>> note_script(double rate, size_t frames) {
  const auto at = [&](double seconds) { return std::min(frames - 1, static_cast<size_t>(rate * seconds)); };
  return {{0, {0, true, 36}},
          {at(0.005), {0, true, 60}},
          {at(0.010), {0, true, 64}},
          {at(0.010), {0, true, 67}},
          {frames * 5 / 10, {0, false, 36}},
          {frames * 5 / 10, {0, false, 60}},
          {frames * 5 / 10, {0, false, 64}},
          {frames * 5 / 10, {0, false, 67}},
          {frames * 6 / 10, {0, true, 72}},
          {frames * 9 / 10, {0, false, 72}}};
}

// Blocks of exactly `size` frames covering `frames`, with the notes in the blocks they fall in.
std::vector<Block> fixed_blocks(uint32_t size, size_t frames,
                                const std::vector<std::pair<size_t, NoteHit>>& notes) {
  std::vector<Block> plan(frames / size);
  for (auto& block : plan) block.frames = size;
  for (auto [frame, hit] : notes) {
    hit.time = static_cast<uint32_t>(frame % size);
    plan[frame / size].notes.push_back(hit);
  }
  return plan;
}

bool audible(const Rendered& out) {
  return std::any_of(out.begin(), out.end(), [](const std::vector<float>& ch) {
    return std::any_of(ch.begin(), ch.end(), [](float x) { return x != 0.0f; });
  });
}

// Whether an instrument's notes are heard; a silent one has logged a warning saying why, or is
// heard once its sounds have loaded. The instrument itself knows when that is: told that it renders
// offline, as for a bounce, it waits for what it loads (within a bound of its own) or logs why it
// cannot. A plug-in without that extension is played again for a while instead. The replays are
// checked as the first play is.
bool heard_or_excused(Fresh& fresh, const Target& t, const Signal& signal, const std::vector<Block>& plan,
                      const Rendered& first, Findings& f) {
  if (audible(first) || fresh.host.warnings_logged.load() > 0) return true;
  if (const auto* mode = static_cast<const clap_plugin_render*>(fresh.session.extension(CLAP_EXT_RENDER))) {
    if (mode->set(fresh.plugin(), CLAP_RENDER_OFFLINE) && audible(render(fresh, t.layout, signal, plan, false, f)))
      return true;
    return fresh.host.warnings_logged.load() > 0;
  }
  const auto until = std::chrono::steady_clock::now() + SETTLE_WAIT;
  while (fresh.host.warnings_logged.load() == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (audible(render(fresh, t.layout, signal, plan, false, f))) return true;
  }
  return fresh.host.warnings_logged.load() > 0;
}

// At default settings, for every block size: a fresh instance activated for blocks of exactly
// that size plays a quarter of a second (whole blocks) of the test signal and, where it takes
// notes, the note script. The output is finite; an instrument is heard or has logged why not;
// a plug-in with a note output answers with notes.
Check at_rate(double rate) {
  return {"blocks of exactly 1, 16, 256 and 4096 frames at " + std::to_string(static_cast<int>(rate)) +
              " Hz, notes where there is a note input: finite, instruments heard, notes answered",
          [rate](const Target& t, Rng& rng, Findings& f) {
            for (uint32_t size : BLOCK_SIZES) {
              auto fresh = t.fresh(f);
              if (!fresh) return;
              const std::string where =
                  "blocks of " + std::to_string(size) + (size == 1 ? " frame" : " frames");
              if (auto status = fresh->session.activate(rate, 1, size); !status) {
                f.add(status.error().message + " for " + where);
                continue;
              }
              const bool notes_in = has_note_port(*fresh, true);
              const bool notes_out = has_note_port(*fresh, false);
              const size_t wanted = static_cast<size_t>(rate * SIGNAL_SECONDS);
              const size_t frames = (wanted + size - 1) / size * size;
              const Signal signal = make_signal(rng, rate, frames);
              const auto script =
                  notes_in ? note_script(rate, frames) : std::vector<std::pair<size_t, NoteHit>>{};
              uint32_t answered = 0;
              const auto plan = fixed_blocks(size, frames, script);
              const Rendered out = render(*fresh, t.layout, signal, plan, false, f, &answered);
              if (notes_in && is_instrument(fresh->plugin()->desc) && t.layout.out_channels > 0)
                f.expect(heard_or_excused(*fresh, t, signal, plan, out, f),
                         where + ": an instrument given notes stays silent and logs no reason");
              if (notes_in && notes_out)
                f.expect(answered > 0, where + ": given notes, the plug-in sends none");
            }
          }};
}

}  // namespace

std::vector<Check> block_checks() {
  std::vector<Check> checks;
  for (double rate : {44100.0, 48000.0, 96000.0}) checks.push_back(at_rate(rate));
  return checks;
}

}  // namespace plenvor::host
