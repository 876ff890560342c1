#include "host/check_lifecycle.h"

#include "host/validate_audio.h"

namespace plenvor::host {
namespace {

constexpr double RATE = 48000.0;
constexpr double OTHER_RATE = 96000.0;

// Plays half a second, then resets on the audio thread between two blocks and plays another:
// after the reset the output is that of a freshly activated instance given the same input.
void reset_while_processing(const Target& t, Rng& rng, Findings& f) {
  const auto settings = random_settings(t, rng);
  const auto half = static_cast<size_t>(RATE / 2);
  const Signal before = make_signal(rng, RATE, half), after = make_signal(rng, RATE, half);
  auto plan_before = random_blocks(rng, half, MAX_BLOCK), plan_after = random_blocks(rng, half, MAX_BLOCK);
  auto played = activated(t, settings, RATE, f);
  auto reference = activated(t, settings, RATE, f);
  if (!played || !reference) return;
  render(*played, t.layout, before, plan_before, false, f);
  auto reset_plan = plan_after;
  reset_plan.front().reset_first = true;
  const Rendered got = render(*played, t.layout, after, reset_plan, false, f);
  const Rendered want = render(*reference, t.layout, after, plan_after, false, f);
  expect_same(got, want, "after a reset against a fresh instance", f);
}

// Plays at 48 kHz, deactivates, activates again at 96 kHz and plays: the output is that of an
// instance activated at 96 kHz in the first place.
void reactivate(const Target& t, Rng& rng, Findings& f) {
  const auto settings = random_settings(t, rng);
  const auto frames = static_cast<size_t>(OTHER_RATE / 2);
  const Signal first = make_signal(rng, RATE, frames / 2), second = make_signal(rng, OTHER_RATE, frames);
  const auto plan = random_blocks(rng, frames, MAX_BLOCK);
  auto played = activated(t, settings, RATE, f);
  auto reference = activated(t, settings, OTHER_RATE, f);
  if (!played || !reference) return;
  render(*played, t.layout, first, random_blocks(rng, first.frames(), MAX_BLOCK), false, f);
  played->session.deactivate();
  if (auto status = played->session.activate(OTHER_RATE, 1, MAX_BLOCK); !status)
    return f.add(status.error().message);
  const Rendered got = render(*played, t.layout, second, plan, false, f);
  const Rendered want = render(*reference, t.layout, second, plan, false, f);
  expect_same(got, want, "after reactivation at 96 kHz against a fresh instance", f);
}

// Latency within a second and steady while nothing changes; the tail the same inactive and active.
void latency_and_tail(const Target& t, Rng& rng, Findings& f) {
  auto fresh = t.fresh(f);
  if (!fresh) return;
  auto* latency = static_cast<const clap_plugin_latency*>(fresh->session.extension(CLAP_EXT_LATENCY));
  auto* tail = static_cast<const clap_plugin_tail*>(fresh->session.extension(CLAP_EXT_TAIL));
  const clap_plugin* p = fresh->plugin();
  const uint32_t tail_inactive = tail ? tail->get(p) : 0;
  if (auto status = fresh->session.activate(RATE, 1, MAX_BLOCK); !status)
    return f.add(status.error().message);
  if (latency) {
    const uint32_t frames = latency->get(p);
    f.expect(frames <= RATE, "a latency of " + std::to_string(frames) + " frames, over a second");
    const Signal signal = make_signal(rng, RATE, 8192);
    render(*fresh, t.layout, signal, random_blocks(rng, signal.frames(), MAX_BLOCK), false, f);
    f.expect(latency->get(p) == frames || fresh->host.restarts_requested > 0,
             "the latency changed without a restart request");
  }
  if (tail) f.expect(tail->get(p) == tail_inactive, "the tail differs between inactive and active");
}

// Offline before activation and while active, back to real time, the same mode twice: every
// switch is accepted and processing goes on, finite.
void render_mode(const Target& t, Rng& rng, Findings& f) {
  auto fresh = t.fresh(f);
  if (!fresh) return;
  auto* mode = static_cast<const clap_plugin_render*>(fresh->session.extension(CLAP_EXT_RENDER));
  if (!mode) return;
  const clap_plugin* p = fresh->plugin();
  auto play = [&] {
    const Signal signal = make_signal(rng, RATE, 4096);
    render(*fresh, t.layout, signal, random_blocks(rng, signal.frames(), MAX_BLOCK), false, f);
  };
  f.expect(!mode->has_hard_realtime_requirement(p), "a hard real-time requirement");
  f.expect(mode->set(p, CLAP_RENDER_OFFLINE), "offline refused while inactive");
  if (auto status = fresh->session.activate(RATE, 1, MAX_BLOCK); !status)
    return f.add(status.error().message);
  play();
  for (auto m : {CLAP_RENDER_REALTIME, CLAP_RENDER_OFFLINE, CLAP_RENDER_OFFLINE, CLAP_RENDER_REALTIME}) {
    f.expect(mode->set(p, m),
             std::string(m == CLAP_RENDER_OFFLINE ? "offline" : "real time") + " refused while active");
    play();
  }
}

}  // namespace

std::vector<Check> lifecycle_checks() {
  return {{"reset between blocks: afterwards the output of a fresh instance", reset_while_processing},
          {"deactivate, reactivate at 96000 Hz: the output of an instance activated there", reactivate},
          {"latency and tail: sane and steady", latency_and_tail},
          {"render mode: offline and back, inactive and active, processing goes on", render_mode}};
}

}  // namespace plenvor::host
