// The process-wide cache of loaded instruments (dsp/keyed_cache.h): one shared, immutable Inst per
// key (folder, rate and the manifest's modification time). A miss starts one loader thread
// "sampled-load", which builds the instrument and offers it to every player that asked for it
// through its Slot.
//
// `request`, `status` and `wait` lock and allocate: never on the audio thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "dsp/keyed_cache.h"
#include "dsp/sampled/instrument.h"

namespace plenvor::dsp::sampled {

struct LoadSpec {
  std::optional<std::filesystem::path> path;  // none: no instrument wanted
  double rate = 48000.0;

  // Never 0: SipHash-1-3 of the folder, the whole-hertz rate and the manifest's modification time.
  uint64_t key() const;
};

// Where a loaded instrument reaches one player: the player stores the key it wants in `want`, and
// every holder the audio thread lets go goes back to one of four places, to be released off the
// audio thread (see dsp/keyed_cache.h). The audio thread never releases an instrument.
struct InstHolder {
  std::shared_ptr<const Inst> inst;  // null: no instrument
};
using Slot = LoadSlot<Inst, InstHolder, 4>;

using Absent = LoadAbsent;
using Loading = LoadLoading;
struct Ready {
  std::shared_ptr<const Inst> inst;
};
using Failed = LoadFailed;
using LoadStatus = std::variant<Absent, Loading, Ready, Failed>;

namespace load {

// Answers at once from the cache, or starts a loader and answers Loading; the finished instrument
// is offered to `slot` when given and still wanting this key. Never Absent.
LoadStatus request(const LoadSpec& spec, const std::shared_ptr<Slot>& slot = nullptr);
// A snapshot; changes no last-use time.
LoadStatus status(uint64_t key);
// Blocks while `key` is loading, at most `timeout`; Loading with progress 0 when the time ran out.
LoadStatus wait(uint64_t key, std::chrono::milliseconds timeout);

// Loader threads still running, counted from before they start to their last step (their decode
// workers end within them), so a bundle about to be unloaded can wait for them.
size_t loaders_running();
// [main-thread] Waits at most `timeout` for every loader to end; answers whether none is left.
bool wait_for_loaders(std::chrono::milliseconds timeout);

}  // namespace load

}  // namespace plenvor::dsp::sampled
