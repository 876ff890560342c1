// The kit cache: one shared, immutable Kit per distinct request. A process-wide map from a 64-bit
// request key to an entry that is loading, ready or failed; a miss starts one loader thread,
// which builds the kit and offers it to every instance that asked for it through its Slot. After a
// miss the two most recently used kits nobody holds (and failures) stay cached.
//
// `request`, `status`, `wait` and `report` lock and allocate: never on the audio thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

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

// Where a loaded kit reaches one sampler instance. The instance creates it; the cache keeps only
// weak references. Kits travel in holders: any non-audio thread offers one (`offer`), the audio
// thread picks it up without locking (`pick_up`) and later gives the holder it replaced back
// (`give_back`), and the holders given back are released off the audio thread (`collect`, which
// `offer` also does).
class Slot {
 public:
  struct Holder {
    std::shared_ptr<const Kit> kit;  // null: no kit
  };

  Slot() = default;
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  ~Slot();

  // The key of the request the instance wants now; 0 for none.
  std::atomic<uint64_t> key{0};

  // [any thread but audio] Offers `kit` (null: no kit). An offer not yet picked up is replaced
  // and released here.
  void offer(std::shared_ptr<const Kit> kit);
  // [audio-thread] The holder offered since the last pick-up, or null. Only while the place for
  // giving back is free, so that the holder it replaces can always be given back.
  Holder* pick_up();
  // [audio-thread] Returns a holder for release; false while an earlier one is still waiting (try
  // again on a later block).
  bool give_back(Holder* holder);
  // [any thread but audio] Releases the holder given back, if any.
  void collect();
  // [any thread but audio] The kit offered last (whether picked up or not).
  std::shared_ptr<const Kit> latest() const;

 private:
  std::atomic<Holder*> offered_{nullptr};
  std::atomic<Holder*> returned_{nullptr};
  mutable std::mutex latest_mutex_;  // never taken by the audio thread
  std::shared_ptr<const Kit> latest_;
};

struct Absent {};
struct Loading {
  float progress = 0.0f;
};
struct Ready {
  std::shared_ptr<const Kit> kit;
};
struct Failed {
  std::string message;
};
using Status = std::variant<Absent, Loading, Ready, Failed>;

// Answers at once from the cache, or starts the loader "tonnell-kit-load" and answers Loading;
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
