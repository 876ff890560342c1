// The song a rendering plays along: its tempo (one tempo, or a tempo map of points and ramps), an
// optional loop that moves the song position back as a DAW's loop does, and the CLAP transport of
// each block, with the song position in seconds and in beats.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clap_abi/clap_abi.h"
#include "result/result.h"
#include "tempo/tempo_map.h"

namespace plenvor::host {

// A tempo map's text: points "BEAT:BPM" or "BEAT:BPM:ramp" (the tempo moves linearly in beats
// from that point to the next one), separated by commas, spaces or new lines; '#' starts a comment
// that runs to the end of its line. The first point is at beat 0.
Result<std::vector<tempo::TempoPoint>> read_tempo_points(const std::string& text);

// "START:END" in beats, START below END.
struct Loop {
  double start = 0.0;
  double end = 0.0;
};
Result<Loop> read_loop(const std::string& text);

class SongTransport {
 public:
  // A playing song from beat 0, or a stopped one at beat 0.
  SongTransport(std::vector<tempo::TempoPoint> points, std::optional<Loop> loop, bool playing, long rate);

  // The frames of a block of at most `n` that the song plays before its loop takes it back.
  uint32_t fit(uint32_t n) const;
  // The transport of the block that starts at the present song position.
  const clap_event_transport* transport();
  // After a block of `n` frames: on along the song, back to the loop's start at its end.
  void advance(uint32_t n);

 private:
  uint64_t frame_of(double beat) const;

  tempo::TempoMap map_;
  std::optional<Loop> loop_;
  bool playing_ = true;
  double rate_ = 48000.0;
  uint64_t song_frame_ = 0;             // the song position, in frames from beat 0
  uint64_t loop_from_ = 0, loop_to_ = 0;  // the loop's frames
  clap_event_transport transport_{};
};

}  // namespace plenvor::host
