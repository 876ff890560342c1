/*
 * Hands lines on under one mutex, held during the sink call too, so a sink must not call back in.
 */
#include "dsp/notices.h"

namespace plenvor::dsp {

void Notices::say(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (!sink_ || line == last_) return;
  last_.assign(line);
  sink_(line);
}

void Notices::forget() {
  std::lock_guard lock(mutex_);
  last_.clear();
}

void Notices::close() {
  std::lock_guard lock(mutex_);
  sink_ = nullptr;
}

}  // namespace plenvor::dsp
