// The process-wide cache of loaded instruments: one shared, immutable Inst per key (folder, rate
// and the manifest's modification time). A miss starts one loader thread "sampled-load", which
// builds the instrument and offers it to every player that asked for it through its Slot. After a
// miss the two most recently used instruments nobody holds (and failures) stay cached.
//
// `request`, `status` and `wait` lock and allocate: never on the audio thread.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "dsp/sampled/instrument.h"

namespace plenvor::dsp::sampled {

struct LoadSpec {
  std::optional<std::filesystem::path> path;  // none: no instrument wanted
  double rate = 48000.0;

  // Never 0: SipHash-1-3 of the folder, the whole-hertz rate and the manifest's modification time.
  uint64_t key() const;
};

// Where a loaded instrument reaches one player. Instruments travel whole in holders: the loader or
// the main thread offers one (`offer`), the audio thread picks it up without locking (`pick_up`),
// and every holder the audio thread lets go goes back on the return ring (`give_back`), to be
// released off the audio thread (`collect`, which `offer` also does). The audio thread never
// releases an instrument.
class Slot {
 public:
  struct Holder {
    std::shared_ptr<const Inst> inst;  // null: no instrument
  };
  static constexpr size_t RETURN_PLACES = 4;

  Slot() = default;
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  ~Slot();

  // The key of the instrument the player wants now; 0 for none.
  std::atomic<uint64_t> want{0};

  // [any thread but audio] Offers `inst` (null: none). An offer not yet picked up is replaced.
  void offer(std::shared_ptr<const Inst> inst);
  // [audio-thread] The holder offered since the last pick-up, or null. Only while the return ring
  // has a free place, so that the holder it replaces can always be given back.
  Holder* pick_up();
  // [audio-thread] Puts a holder on the return ring; false when the ring is full (keep it and try
  // again on a later block).
  bool give_back(Holder* holder);
  // [any thread but audio] Releases the holders given back.
  void collect();
  // [any thread but audio] The instrument offered last, picked up or not.
  std::shared_ptr<const Inst> latest() const;

 private:
  std::atomic<Holder*> offered_{nullptr};
  std::array<std::atomic<Holder*>, RETURN_PLACES> returned_{};
  mutable std::mutex latest_mutex_;  // never taken by the audio thread
  std::shared_ptr<const Inst> latest_;
};

struct Absent {};
struct Loading {
  float progress = 0.0f;
};
struct Ready {
  std::shared_ptr<const Inst> inst;
};
struct Failed {
  std::string message;
};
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
