/*
 * Loads sampled instruments through a keyed cache shared by the whole bundle. A request turns its
 * LoadSpec into a key and hands the cache a loader that reads the manifest, checks the sample
 * budget and only then decodes. Status and wait find the same load again by that key.
 */
#include "dsp/sampled/cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "hash/siphash.h"
#include "workers/bundle_static.h"
#include "workers/workers.h"

namespace plenvor::dsp::sampled {

namespace fs = std::filesystem;

// The key covers the folder, the rate rounded to whole hertz and the modification time of
// instrument.json, so saving the manifest gives a new key while changing only a sample file does
// not. The 0xFF byte closes the variable-length path, and the cap of 1e18 keeps llround in range.
uint64_t LoadSpec::key() const {
  hash::SipHasher13 h;
  const std::string folder = path ? path->native() : std::string();
  h.write(folder);
  h.write_u8(0xFF);
  h.write_u64(rate > 0.0 ? static_cast<uint64_t>(std::llround(std::min(rate, 1e18))) : 0);
  struct stat st{};
  if (path && ::stat((*path / "instrument.json").c_str(), &st) == 0) {
    h.write_u64(1);
    h.write_u64(static_cast<uint64_t>(static_cast<int64_t>(st.st_mtim.tv_sec)));
    h.write_u32(static_cast<uint32_t>(st.st_mtim.tv_nsec));
  } else {
    h.write_u64(0);
  }
  const uint64_t k = h.finish();
  // A hash of 0 becomes 1, so 0 is never the key of a spec.
  return k == 0 ? 1 : k;
}

// ---------------------------------------------------------------------------------------------
// The cache

namespace {

constexpr const char* LOADER = "sampled-load";

struct InstCache : KeyedCache<Inst, Ready, Slot> {
  InstCache() : KeyedCache(LOADER, "instrument loader") {}
};

workers::BundleStatic<InstCache> the_cache;

InstCache& cache() { return the_cache.get(); }

}  // namespace

namespace load {

LoadStatus request(const LoadSpec& spec, const std::shared_ptr<Slot>& slot) {
  const uint64_t key = spec.key();
  const fs::path folder = spec.path.value_or(fs::path());
  const double rate = spec.rate;
  // The loader captures copies, so it does not depend on the caller's `spec` staying alive. Each
  // failure path writes its message to `failure` and returns a null pointer.
  return cache().request(key, slot, std::string(), [folder, rate, key](std::atomic<uint32_t>* progress, std::string* failure) {
    auto manifest = Manifest::read(folder);
    if (!manifest) {
      *failure = manifest.error().message;
      return std::shared_ptr<const Inst>();
    }
    Status fits = fits_sample_budget(folder, *manifest, rate);
    // A first refusal is not final: idle instruments are dropped and the budget is asked once
    // more, and that second answer decides.
    if (!fits) {
      cache().drop_idle();  // instruments no instance plays give way first
      fits = fits_sample_budget(folder, *manifest, rate);
    }
    if (!fits) {
      *failure = fits.error().message;
      return std::shared_ptr<const Inst>();
    }
    return std::make_shared<const Inst>(load(key, folder, *manifest, progress, rate));
  });
}

LoadStatus status(uint64_t key) { return cache().status(key); }

LoadStatus wait(uint64_t key, std::chrono::milliseconds timeout) { return cache().wait(key, timeout); }

size_t loaders_running() { return workers::running(LOADER); }

bool wait_for_loaders(std::chrono::milliseconds timeout) { return workers::wait_idle(LOADER, timeout); }

}  // namespace load

}  // namespace plenvor::dsp::sampled
