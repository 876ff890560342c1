/*
 * Turns a plug-in's state text into the panel's view and keeps it current while the disk work
 * stays off the frame where possible. tn_derive first collects the running worker's result from
 * its slot, and compares the inputs only when no worker is left running. The job owns copies of
 * the text and rate and shares only the slot, so it never touches Derived, which has no lock of
 * its own.
 */
#include "tonnell/derive.h"

#include <cmath>
#include <utility>

#include "dsp/tonnell/library/generation.h"
#include "workers/workers.h"

namespace plenvor::panels::tonnell {

View derive_view(const std::optional<std::string>& state_text, double rate) {
  View v;
  v.plugin_state = state::State::parse(state_text);
  if (const auto dir = dsp::tonnell::resolve_dir(v.plugin_state)) {
    if (auto m = drum::Manifest::read(*dir)) v.manifest = drum::effective(*m, v.plugin_state.samples);
  } else {
    v.missing = dsp::tonnell::missing_kit(v.plugin_state);
  }
  if (const auto spec = dsp::tonnell::spec_for(v.plugin_state, rate)) v.load_key = spec->key();
  // Without a manifest there are no kit values to lay the state over, so any_solo stays false;
  // load_key is worked out before this and may still be set.
  if (!v.manifest) return v;
  v.base = dsp::tonnell::base(v.plugin_state, *v.manifest);
  for (const drum::PadDef& pad : v.manifest->pads) {
    const state::PadValues values = v.plugin_state.pad_over(pad.note, v.base->pad(pad.note));
    if (values[state::SOLO] > 0.5) {
      v.any_solo = true;
      break;
    }
  }
  return v;
}

bool derive_due(const Derived& d, const std::optional<std::string>& state_text, double rate, double now,
                uint64_t generation) {
  return !d.started || state_text != d.state_text || std::fabs(d.rate - rate) >= 0.5 || now - d.time >= 3 ||
         generation != d.generation;
}

void tn_derive(Derived& d, const model::Plugin& plugin, double rate, double now) {
  if (d.running) {
    std::shared_ptr<const View> ready;
    {
      const std::lock_guard lock(d.running->mutex);
      ready = std::move(d.running->ready);
    }
    if (!ready) return;
    d.view = std::move(ready);
    d.arrived = true;
    d.running.reset();
  }
  const uint64_t generation = dsp::tonnell::library::generation();
  if (!derive_due(d, plugin.state, rate, now, generation)) return;
  // The inputs are recorded as the job starts, so a change made while it runs differs from them
  // and calls for another.
  d.state_text = plugin.state;
  d.rate = rate;
  d.time = now;
  d.generation = generation;
  d.started = true;
  auto slot = std::make_shared<ViewSlot>();
  auto job = [slot, text = plugin.state, rate] {
    auto view = std::make_shared<const View>(derive_view(text, rate));
    const std::lock_guard lock(slot->mutex);
    slot->ready = std::move(view);
  };
  if (workers::start("plenvor-tn-view", job)) {
    d.running = std::move(slot);
    return;
  }
  d.view = std::make_shared<const View>(derive_view(plugin.state, rate));
  d.arrived = true;
}

}  // namespace plenvor::panels::tonnell
