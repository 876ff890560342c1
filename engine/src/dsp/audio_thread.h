// Which thread is the audio thread: the plug-in boundary marks its process call, and work that must
// never run there (building heavy state) checks the mark and stops the program when it finds it.
#pragma once

namespace plenvor::dsp {

// Marks the constructing thread as the audio thread while alive. Scopes nest. Allocates nothing.
class AudioThreadMark {
 public:
  AudioThreadMark();
  ~AudioThreadMark();
  AudioThreadMark(const AudioThreadMark&) = delete;
  AudioThreadMark& operator=(const AudioThreadMark&) = delete;

 private:
  bool outer_;
};

// Whether the calling thread is marked as the audio thread.
bool on_audio_thread() noexcept;

// Stops the program with "<what> on the audio thread" on stderr when the calling thread is marked.
void refuse_audio_thread(const char* what) noexcept;

}  // namespace plenvor::dsp
