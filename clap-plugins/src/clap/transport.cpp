/*
 * Turns the host's transport record into a BlockTime, starting from the defaults and the running
 * position and overriding what the record's flags mark as present. Tempo is read before the
 * position, because conversions between beats and seconds use it.
 */
#include "clap/transport.h"

#include <cmath>

namespace plenvor::clap {

namespace {

double beats_at(const BlockTime& bt, float sample_rate) {
  // Position 48000 at 48000 Hz and 120 BPM is beat 2.
  return static_cast<double>(bt.position) / static_cast<double>(sample_rate) * bt.bpm / 60.0;
}

}  // namespace

BlockTime read_transport(const clap_event_transport* t, float sample_rate, uint64_t& running_position) {
  BlockTime bt;
  bt.position = running_position;
  bt.beat = beats_at(bt, sample_rate);
  if (!t) return bt;
  if ((t->flags & CLAP_TRANSPORT_HAS_TEMPO) && t->tempo > 0.0) bt.bpm = t->tempo;
  if ((t->flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) && t->tsig_num != 0 && t->tsig_denom != 0) {
    bt.meter[0] = t->tsig_num;
    bt.meter[1] = t->tsig_denom;
  }
  bt.playing = (t->flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
  double seconds = 0.0;
  if (t->flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) {
    seconds = static_cast<double>(t->song_pos_seconds) / static_cast<double>(CLAP_SECTIME_FACTOR);
  } else if (t->flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) {
    // 8 beats at 120 BPM are 4 s, which at 48000 Hz gives position 192000.
    seconds =
        static_cast<double>(t->song_pos_beats) / static_cast<double>(CLAP_BEATTIME_FACTOR) * 60.0 / bt.bpm;
  } else {
    // Worked out again, as the tempo may have changed since the first time; the running position
    // is left alone.
    bt.beat = beats_at(bt, sample_rate);
    return bt;
  }
  double frames = std::round(seconds * static_cast<double>(sample_rate));  // halves away from zero
  // Negative positions (pre-roll) and values no count can hold end at the range's edges.
  bt.position = frames > 0.0 ? (frames < 1.8e19 ? static_cast<uint64_t>(frames) : UINT64_MAX) : 0;
  running_position = bt.position;
  const double beats = static_cast<double>(t->song_pos_beats) / static_cast<double>(CLAP_BEATTIME_FACTOR);
  // The host's beat may be negative in pre-roll while the position stays at 0.
  bt.beat = (t->flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) && std::isfinite(beats) ? beats : beats_at(bt, sample_rate);
  return bt;
}

}  // namespace plenvor::clap
