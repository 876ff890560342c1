/*
 * Keeps a per-thread flag that scoped marks raise, and aborts the process when forbidden work
 * finds it raised.
 */
#include "dsp/audio_thread.h"

#include <cstdio>
#include <cstdlib>

namespace plenvor::dsp {
namespace {

thread_local bool t_audio = false;

}  // namespace

AudioThreadMark::AudioThreadMark() : outer_(t_audio) { t_audio = true; }

// Restoring the outer value keeps the flag raised when a nested mark ends.
AudioThreadMark::~AudioThreadMark() { t_audio = outer_; }

bool on_audio_thread() noexcept { return t_audio; }

void refuse_audio_thread(const char* what) noexcept {
  if (!t_audio) return;
  std::fprintf(stderr, "%s on the audio thread\n", what);
  std::abort();
}

}  // namespace plenvor::dsp
