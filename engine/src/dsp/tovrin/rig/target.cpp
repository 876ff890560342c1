/*
 * Keeps a mutex-guarded, process-wide map of target audio and looks sections up by name.
 */
#include "dsp/tovrin/rig/target.h"

#include <map>
#include <mutex>
#include <string>

namespace plenvor::tovrin::rig {
namespace {

struct Targets {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const TargetAudio>, std::less<>> sections;
};

Targets& targets() {
  static Targets t;
  return t;
}

}  // namespace

std::shared_ptr<const TargetAudio> target_get(std::string_view name) {
  Targets& t = targets();
  const std::lock_guard lock(t.mutex);
  const auto it = t.sections.find(name);
  // The shared pointer is copied while the lock is held, so the caller's section outlives any
  // later map change.
  return it == t.sections.end() ? nullptr : it->second;
}

}  // namespace plenvor::tovrin::rig
