/*
 * Passes finished requests from worker threads to the editor; one mutex guards list and flag, so
 * nothing is queued after `close`.
 */
#include "gui/editor/services.h"

namespace plenvor::clap::gui {

bool DoneChannel::send(Done done) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  items_.push_back(std::move(done));
  return true;
}

std::vector<Done> DoneChannel::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(items_, {});
}

void DoneChannel::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  items_.clear();
}

}  // namespace plenvor::clap::gui
