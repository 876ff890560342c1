/*
 * Turns a load request into a 64-bit key and answers it from a keyed cache of kits. On a miss the
 * cache is given a closure over build, which reads the manifest, applies the assignments, checks
 * paths and memory budget, and then loads. A failed step leaves its message in `failure` and
 * returns null. The remaining functions pass through to the cache or to the count of loader
 * threads.
 */
#include "dsp/tonnell/kit/cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "dsp/tonnell/kit/paths.h"
#include "hash/siphash.h"
#include "text/case.h"
#include "workers/bundle_static.h"
#include "workers/workers.h"

namespace plenvor::dsp::tonnell::kit {

// ---------------------------------------------------------------------------------------------
// Keys

uint64_t LoadSpec::key() const {
  hash::SipHasher13 h;
  hash_path(h, dir);
  h.write(write_assigns(assigns));
  h.write_u8(0xFF);
  // The cap keeps llround within range, and a zero, negative or NaN rate hashes as 0. 44100.2 and
  // 44100 share a key.
  h.write_u64(rate > 0.0 ? static_cast<uint64_t>(std::llround(std::min(rate, 1e18))) : 0);
  std::vector<std::string> muted;
  for (const std::string& m : muted_mics) muted.push_back(text::to_lower(m));
  std::sort(muted.begin(), muted.end());
  // The count and the 0xFF after each name keep the lists apart: "ab", "c" does not hash like "a",
  // "bc".
  h.write_u64(muted.size());
  for (const std::string& m : muted) {
    h.write(m);
    h.write_u8(0xFF);
  }
  struct stat st{};
  // A leading 1 or 0 tells a usable modification time from none, so a missing kit.json still gives
  // a stable key.
  if (::stat((dir / "kit.json").c_str(), &st) == 0 && st.st_mtim.tv_nsec >= 0 && st.st_mtim.tv_nsec < 1000000000) {
    h.write_u64(1);
    h.write_u64(static_cast<uint64_t>(static_cast<int64_t>(st.st_mtim.tv_sec)));
    h.write_u32(static_cast<uint32_t>(st.st_mtim.tv_nsec));
  } else {
    h.write_u64(0);
  }
  const uint64_t k = h.finish();
  // Hashes 0 and 1 both become 1, which keeps 0 out of the keys.
  return k <= 1 ? 1 : k;
}

// ---------------------------------------------------------------------------------------------
// The cache

namespace {

constexpr const char* LOADER = "tonnell-kit-load";

struct KitCache : KeyedCache<Kit, Ready, Slot> {
  KitCache() : KeyedCache(LOADER, "kit loader") {}
};

workers::BundleStatic<KitCache> the_cache;

KitCache& cache() { return the_cache.get(); }

// Takes the manifest (through the memo: the instance that asked has read it already) and loads
// the kit it describes; null with the manifest's message.
std::shared_ptr<const Kit> build(const LoadSpec& spec, uint64_t key, std::atomic<uint32_t>* progress, std::string* failure) {
  auto manifest = kit::manifest(spec.dir);
  if (!manifest) {
    *failure = manifest.error().message;
    return nullptr;
  }
  const Manifest merged = effective(**manifest, spec.assigns);
  // Checked on the merged manifest, so assigned files count too. Without this step load would only
  // list a refused file among the kit's errors and carry on.
  if (plenvor::Status inside = names_files_inside(spec.dir, merged, spec.muted_mics, spec.assigns); !inside) {
    *failure = inside.error().message;
    return nullptr;
  }
  auto fits = [&] { return fits_sample_budget(spec.dir, merged, spec.muted_mics, spec.rate, spec.assigns); };
  plenvor::Status fitting = fits();
  if (!fitting) {
    cache().drop_idle();  // kits no instance plays give way first
    fitting = fits();
  }
  if (!fitting) {
    *failure = fitting.error().message;
    return nullptr;
  }
  return std::make_shared<const Kit>(load(key, spec.dir, merged, spec.muted_mics, progress, spec.rate, spec.assigns));
}

}  // namespace

Status request(const LoadSpec& spec, const std::shared_ptr<Slot>& slot) {
  const uint64_t key = spec.key();
  // The closure holds its own copy of spec, because the loader thread may run it after the
  // caller's spec is gone.
  return cache().request(key, slot, folder_name(spec.dir), [spec, key](std::atomic<uint32_t>* progress, std::string* failure) {
    return build(spec, key, progress, failure);
  });
}

Status status(uint64_t key) { return cache().status(key); }

Status wait(uint64_t key, std::chrono::milliseconds timeout) { return cache().wait(key, timeout); }

std::vector<std::tuple<std::string, uint64_t, uint64_t>> report() {
  std::vector<std::tuple<std::string, uint64_t, uint64_t>> rows;
  cache().each([&](const std::string& loading, const std::shared_ptr<const Kit>* kit) {
    if (kit == nullptr) {
      rows.emplace_back(loading + " (loading)", 0, 0);
    } else {
      rows.emplace_back((*kit)->manifest.name, (*kit)->bytes, static_cast<uint64_t>(kit->use_count() - 1));
    }
  });
  return rows;
}

size_t loaders_running() { return workers::running(LOADER); }

bool wait_for_loaders(std::chrono::milliseconds timeout) { return workers::wait_idle(LOADER, timeout); }

}  // namespace plenvor::dsp::tonnell::kit
