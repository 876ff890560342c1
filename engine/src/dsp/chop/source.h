// The slicer's recordings: a process-wide cache of decoded sources, the loader threads that fill
// it, the mailbox through which a loaded source reaches a processor's audio thread, the waveform
// overview the panel draws and the folder the recordings live in.
//
// Everything here but `Pending::take` runs off the audio thread (it decodes, allocates and locks).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dsp/tonnell/pcm.h"
#include "result/result.h"

namespace plenvor::dsp {
struct FxTap;
}

namespace plenvor::dsp::chop {

// A decoded recording; never changed once built.
struct Source {
  std::string path;  // exactly as asked for: the cache's key
  tonnell::Pcm pcm;
};
using SourceRef = std::shared_ptr<const Source>;

// Sources the cache keeps besides those in use.
inline constexpr size_t KEEP_IDLE = 12;
// The longest recording a source may hold: 2^25 frames, over 11 minutes at 48 kHz and 174 s at
// 192 kHz, while the recordings the slicer writes last at most 120 s. Longer files are refused
// as soon as decoding passes it.
inline constexpr size_t MAX_SOURCE_FRAMES = size_t{1} << 25;
// Tap slot that shows a running load.
inline constexpr size_t SLOT_LOADING = 7;

// What carries a source to the audio thread. The processor owns it; while it plays, it keeps the
// holder it took.
struct Holder {
  SourceRef source;
};

// A processor's mailbox for the source its loader finds. Loader threads offer under a mutex that
// the audio thread never takes; the audio thread takes the offered holder with one exchange.
class Pending {
 public:
  Pending() = default;
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;
  ~Pending();

  // [main-thread] Starts wanting a new source (or none): whatever was offered is dropped, and a
  // loader still finishing an earlier request offers nothing. Answers the request's number.
  uint64_t want();
  // [loader or main thread] Offers `source` for request `request`; ignored when a later request
  // has been made since.
  void offer(SourceRef source, uint64_t request);
  // [audio-thread] The holder offered since, or null. The caller owns it; neither allocates nor frees.
  Holder* take() { return offered_.exchange(nullptr, std::memory_order_acq_rel); }
  // The request made last.
  uint64_t wanted() const { return wanted_.load(std::memory_order_acquire); }
  // [main-thread] Keeps the load of the request made last wanted; `want` lets it go again, and a
  // load that nobody keeps is cancelled.
  void keep_interest(std::shared_ptr<const void> interest);

 private:
  std::mutex mutex_;  // offer and want; never the audio thread
  std::atomic<uint64_t> wanted_{0};
  std::atomic<Holder*> offered_{nullptr};
  std::shared_ptr<const void> interest_;
};

// The source of `path`: from the cache, or decoded now (at most MAX_SOURCE_FRAMES frames of a
// regular file) and cached. Blocks while decoding.
Result<SourceRef> load_source(const std::string& path);
// The cached source of `path`, without decoding.
SourceRef cached_source(const std::string& path);
// Paths in the cache, oldest first.
std::vector<std::string> cached_paths();

// Starts loading `path` for request `request` of `pending`: a path already being loaded gets the
// same loader's result, so one path is decoded once however many processors ask. `tap`'s loading
// slot is 1 until the load ends. False, with the slot back at 0, when no thread could be started.
bool start_loading(const std::string& path, const std::shared_ptr<Pending>& pending, uint64_t request,
                   const std::shared_ptr<FxTap>& tap);
// Loader threads still running; counted from before they start until their last step.
size_t loaders_running();
// [main-thread] Waits at most `timeout` for every loader to end; answers whether none is left.
bool wait_for_loaders(std::chrono::milliseconds timeout);

// The waveform summary the panel draws: (minimum, maximum) per column, and seconds.
struct Overview {
  std::vector<std::pair<float, float>> columns;
  double seconds = 0.0;
};
// Most columns an overview makes, whatever is asked.
inline constexpr size_t MAX_COLUMNS = size_t{1} << 16;
// max(columns, 1) columns, each looking at every fourth frame of its stretch; none when the file
// cannot be loaded.
std::optional<Overview> overview(const std::string& path, size_t columns);

// $PLENVOR_CHOPS_DIR as it stands when not empty, else "Music/Plenvor/Chops" in the home folder, else
// "Plenvor/Chops" in the system's temporary folder. Not created here.
std::string chops_root();

}  // namespace plenvor::dsp::chop
