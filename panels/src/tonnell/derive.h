// The drum-kit panel's derived view: what the plug-in's state text comes to once the kit folder is
// found and read (the parsed state, the effective manifest, the kit's values, the kit cache key of
// the load and whether any pad is soloed). Working it out reads the disk, so it runs on a worker
// thread; the frame only compares its inputs and, when a new view is ready, takes it under a lock
// held for a pointer swap.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "dsp/tonnell/kit/manifest.h"
#include "dsp/tonnell/mod/resolve.h"
#include "dsp/tonnell/state/state.h"
#include "model/plugin.h"

namespace plenvor::panels::tonnell {

namespace drum = dsp::tonnell::kit;
namespace state = dsp::tonnell::state;

struct View {
  state::State plugin_state;
  std::optional<drum::Manifest> manifest;      // none when the kit folder is not found or unreadable
  std::optional<dsp::tonnell::Base> base;     // none without a manifest
  std::optional<dsp::tonnell::Missing> missing;  // the kit the state names that is not installed
  uint64_t load_key = 0;                      // 0 when the state loads nothing
  bool any_solo = false;
};

// [any thread but audio] The view of a state text at a sample rate (reads the kit folder).
View derive_view(const std::optional<std::string>& state_text, double rate);

// Where a worker leaves the view it made.
struct ViewSlot {
  std::mutex mutex;
  std::shared_ptr<const View> ready;  // taken by the frame
};

struct Derived {
  std::shared_ptr<const View> view = std::make_shared<const View>();
  bool arrived = false;  // a view of the plug-in's state has arrived at least once
  // What the last derivation was started from.
  std::optional<std::string> state_text;
  double rate = 0;
  double time = -1e300;
  uint64_t generation = 0;
  bool started = false;
  std::shared_ptr<ViewSlot> running;  // the derivation under way, if any
};

// Whether the inputs call for a new derivation: a first one, another state text, a sample rate
// 0.5 Hz or more away, 3 s since the last, or another kit library generation.
bool derive_due(const Derived& d, const std::optional<std::string>& state_text, double rate, double now,
                uint64_t generation);

// [main-thread] Takes a finished view, then starts a derivation when one is due and none runs.
// When no worker can be started the view is derived in place.
void tn_derive(Derived& d, const model::Plugin& plugin, double rate, double now);

}  // namespace plenvor::panels::tonnell
