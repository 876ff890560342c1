/*
 * Decodes recordings for the slicer and shares them among processors through one mutex-guarded
 * cache. A request begins with `Pending::want`, whose number goes to `start_loading`; that joins a
 * running load of the path or starts a thread, which ends in `finish_loading` and offers the
 * source to the waiters whose number is still current. The number keeps a slow load from answering
 * a newer wish, while the shared interest decides whether a load stays wanted. `overview` calls
 * `load_source` directly and blocks until the source is there.
 */
#include "dsp/chop/source.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <map>

#include "assets/decode.h"
#include "dsp/sample_budget.h"
#include "dsp/tap.h"
#include "engine/home.h"
#include "workers/bundle_static.h"
#include "workers/workers.h"

namespace plenvor::dsp::chop {
namespace {

// One processor waiting for a path being loaded.
struct Waiter {
  std::weak_ptr<Pending> pending;
  uint64_t request = 0;
  std::shared_ptr<FxTap> tap;
};

// A path being loaded: who waits for it, and the loader's token, cancelled once no processor
// holds the load's interest any more.
struct Loading {
  std::vector<Waiter> waiters;
  workers::Token token;
  std::weak_ptr<const workers::Interest> interest;
};

// The cache: ready sources, oldest first, and the paths being loaded.
struct Cache {
  std::mutex mutex;
  std::list<SourceRef> ready;
  std::map<std::string, Loading, std::less<>> loading;
};

constexpr const char* LOADER = "chop-load";

workers::BundleStatic<Cache> the_cache;

Cache& cache() { return the_cache.get(); }

// The caller holds the cache's mutex. Paths are compared as plain text, so two spellings of one
// file are two sources.
SourceRef find_locked(Cache& c, const std::string& path) {
  for (const SourceRef& s : c.ready)
    if (s->path == path) return s;
  return nullptr;
}

// Adds a source; then drops the oldest sources nobody else holds while more than KEEP_IDLE are kept.
void add_locked(Cache& c, SourceRef source) {
  c.ready.push_back(std::move(source));
  while (c.ready.size() > KEEP_IDLE) {
    // A count of 1 means the list is the sole owner. The source just added is also held by
    // `load_source`, so it is not picked. With 13 sources of which the oldest is playing, the next
    // oldest idle one goes; when all are in use, the list stays longer than KEEP_IDLE.
    const auto idle = std::find_if(c.ready.begin(), c.ready.end(), [](const SourceRef& s) { return s.use_count() == 1; });
    if (idle == c.ready.end()) break;
    c.ready.erase(idle);
  }
}

Result<SourceRef> decode_source(const std::string& path) {
  // Stored at the file's own rate.
  if (Status fits = fits_sample_budget("the recording", {path}, [](double file_rate) { return file_rate; }); !fits)
    return fits.error();
  if (Status allowed = decode_allowed(); !allowed) return allowed.error();
  auto decoded = assets::decode_to_play(path, MAX_SOURCE_FRAMES);
  if (!decoded) return decoded.error();
  const double rate = decoded->sample_rate;
  // Written as a negated range test so that a NaN rate is refused too.
  if (!(rate >= 1.0 && rate <= 1e6)) return Error{"unsupported sample rate in " + path};
  auto source = std::make_shared<Source>();
  source->path = path;
  source->pcm = tonnell::Pcm::encode(decoded->channels, static_cast<float>(rate));
  return SourceRef(std::move(source));
}

void set_loading(const std::shared_ptr<FxTap>& tap, bool on) {
  if (tap) tap->set_meter(SLOT_LOADING, on ? 1.0f : 0.0f);
}

// The loader thread's body: decode, cache, hand the source to everyone still waiting for it.
void finish_loading(const std::string& path, const workers::Token& token) {
  auto loaded = load_source(path);
  std::vector<Waiter> waiters;
  {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    // A load cancelled and started again in its place leaves the new one alone.
    if (auto it = c.loading.find(path); it != c.loading.end() && it->second.token == token) {
      waiters = std::move(it->second.waiters);
      c.loading.erase(it);
    }
  }
  for (Waiter& w : waiters) {
    auto pending = w.pending.lock();
    // A processor that has asked again since is passed over, loading slot included, because that
    // slot now speaks for the newer request. A failed load offers nothing and just lowers the
    // slot.
    if (!pending || pending->wanted() != w.request) continue;
    if (loaded) pending->offer(*loaded, w.request);
    set_loading(w.tap, false);
  }
}

}  // namespace

Pending::~Pending() { delete offered_.exchange(nullptr); }

// The number rises and the old offer is dropped under the mutex `offer` also takes. An offer for
// the earlier request therefore either lands first and is deleted here unless already taken, or
// comes later and sees the new number. The first request gets 1.
uint64_t Pending::want() {
  std::shared_ptr<const void> before;  // let go after the lock: it may cancel a load
  std::lock_guard lock(mutex_);
  const uint64_t request = wanted_.fetch_add(1, std::memory_order_acq_rel) + 1;
  delete offered_.exchange(nullptr, std::memory_order_acq_rel);
  before = std::move(interest_);
  return request;
}

void Pending::keep_interest(std::shared_ptr<const void> interest) {
  std::shared_ptr<const void> before;
  std::lock_guard lock(mutex_);
  before = std::exchange(interest_, std::move(interest));
}

void Pending::offer(SourceRef source, uint64_t request) {
  auto* holder = new Holder{std::move(source)};
  std::lock_guard lock(mutex_);
  if (wanted_.load(std::memory_order_acquire) != request) {
    delete holder;
    return;
  }
  delete offered_.exchange(holder, std::memory_order_acq_rel);
}

Result<SourceRef> load_source(const std::string& path) {
  Cache& c = cache();
  {
    std::lock_guard lock(c.mutex);
    if (SourceRef s = find_locked(c, path)) return s;
  }
  // Decoding runs unlocked, so lookups of other paths need not wait for it. A failure is not
  // remembered: the next call tries the file again.
  auto decoded = decode_source(path);
  if (!decoded) return decoded;
  std::lock_guard lock(c.mutex);
  add_locked(c, *decoded);
  return decoded;
}

SourceRef cached_source(const std::string& path) {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  return find_locked(c, path);
}

std::vector<std::string> cached_paths() {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  std::vector<std::string> paths;
  for (const SourceRef& s : c.ready) paths.push_back(s->path);
  return paths;
}

bool start_loading(const std::string& path, const std::shared_ptr<Pending>& pending, uint64_t request,
                   const std::shared_ptr<FxTap>& tap) {
  Cache& c = cache();
  // Raised before the waiter is registered, so that the loader's 0 cannot be overwritten by a late
  // 1.
  set_loading(tap, true);
  std::unique_lock lock(c.mutex);
  auto [it, fresh] = c.loading.try_emplace(path);
  Loading& l = it->second;
  std::shared_ptr<const workers::Interest> interest = l.interest.lock();
  if (!fresh && !interest) fresh = true;  // a load nobody wants any more is ending: start another
  if (fresh) {
    interest = std::make_shared<const workers::Interest>();
    l = Loading{{}, interest->token, interest};
  }
  l.waiters.push_back(Waiter{pending, request, tap});
  if (pending) pending->keep_interest(interest);
  if (!fresh) return true;
  const workers::Token token = l.token;
  // The mutex stays held over the start: the new loader cannot collect its waiters until this
  // function lets go, and on failure no other request can have joined the entry that is erased.
  if (!workers::start(LOADER, [path, token] { finish_loading(path, token); }, token)) {
    // No thread: nobody will load the path, so nobody waits for it.
    c.loading.erase(path);
    lock.unlock();
    set_loading(tap, false);
    return false;
  }
  return true;
}

size_t loaders_running() { return workers::running(LOADER); }

bool wait_for_loaders(std::chrono::milliseconds timeout) { return workers::wait_idle(LOADER, timeout); }

std::optional<Overview> overview(const std::string& path, size_t columns) {
  auto loaded = load_source(path);
  if (!loaded) return std::nullopt;
  const tonnell::Pcm& pcm = (*loaded)->pcm;
  const size_t count = std::clamp<size_t>(columns, 1, MAX_COLUMNS), frames = pcm.frames;
  Overview out;
  out.columns.reserve(count);
  const auto value = [&](size_t i) {
    const float a = pcm.read(0, static_cast<double>(i));
    return pcm.chans > 1 ? (a + pcm.read(1, static_cast<double>(i))) * 0.5f : a;
  };
  for (size_t k = 0; k < count; ++k) {
    // Integer bounds share the frames out without gaps: 10 frames in 4 columns give [0,2), [2,5),
    // [5,7) and [7,10). With more columns than frames, an empty stretch is widened to one frame,
    // so neighbours repeat it; an empty recording leaves each column at (0, 0).
    const size_t first = frames * k / count;
    const size_t last = std::min(std::max(frames * (k + 1) / count, first + 1), frames);
    // Both start at 0, so a column's span includes the zero line even where its samples all lie on
    // one side.
    float lo = 0.0f, hi = 0.0f;
    for (size_t i = first; i < last; i += 4) {
      const float v = value(i);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    out.columns.emplace_back(lo, hi);
  }
  out.seconds = pcm.rate > 0.0f ? static_cast<double>(frames) / pcm.rate : 0.0;
  return out;
}

std::string chops_root() {
  if (const auto dir = engine::folder_variable("PLENVOR_CHOPS_DIR")) return *dir;
  namespace fs = std::filesystem;
  if (auto home = engine::home_dir()) return (fs::path(*home) / "Music" / "Plenvor" / "Chops").string();
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  return ((ec ? fs::path("/tmp") : tmp) / "Plenvor" / "Chops").string();
}

}  // namespace plenvor::dsp::chop
