// The kit cache: one shared, immutable Kit per distinct request, kept in the process-wide keyed
// cache of dsp/keyed_cache.h; a miss starts one loader thread, which builds the
// kit and offers it to every instance that asked for it through its Slot.
//
// `request`, `status`, `wait` and `report` lock and allocate: never on the audio thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "dsp/keyed_cache.h"
#include "dsp/tonnell/kit/loading.h"
#include "dsp/tonnell/kit/manifest.h"

namespace plenvor::dsp::tonnell::kit {

// What a sampler asks for.
struct LoadSpec {
  std::filesystem::path dir;
  std::vector<Assign> assigns;
  std::vector<std::string> muted_mics;
  double rate = 48000.0;

  // The request's key (never 0): changes with the folder, the assignments, the rate rounded to
  // whole hertz, the muted mics (any case, any order) and the modification time of "kit.json".
  uint64_t key() const;
};

// Where a loaded kit reaches one sampler instance: the instance creates it and stores the key it
// wants in `want`; the cache keeps only weak references. The audio thread gives back one holder at
// a time (see dsp/keyed_cache.h).
struct KitHolder {
  std::shared_ptr<const Kit> kit;  // null: no kit
};
using Slot = LoadSlot<Kit, KitHolder, 1>;

using Absent = LoadAbsent;
using Loading = LoadLoading;
struct Ready {
  std::shared_ptr<const Kit> kit;
};
using Failed = LoadFailed;
using Status = std::variant<Absent, Loading, Ready, Failed>;

// Answers at once from the cache, or starts the loader "tonnell-kit-load" (its thread name cut
// to the 15 characters a name holds) and answers Loading;
// the finished kit is offered to `slot` (when given and still wanting this key).
Status request(const LoadSpec& spec, const std::shared_ptr<Slot>& slot = nullptr);
// A snapshot; changes nothing.
Status status(uint64_t key);
// Blocks while `key` is loading, at most `timeout`; Loading with progress 0 when the time ran out.
Status wait(uint64_t key, std::chrono::milliseconds timeout);
// (name, bytes, holders besides the cache) per cached kit; "<name> (loading)", 0, 0 while loading.
std::vector<std::tuple<std::string, uint64_t, uint64_t>> report();

// Kit loader threads still running. They are counted from before they start until their last
// step, so a bundle about to be unloaded can wait for them (`wait_for_loaders`).
size_t loaders_running();
// [main-thread] Waits at most `timeout` for every loader to end; answers whether none is left.
bool wait_for_loaders(std::chrono::milliseconds timeout);

}  // namespace plenvor::dsp::tonnell::kit
