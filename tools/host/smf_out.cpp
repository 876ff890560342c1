/*
 * Turns sent events into the bytes of a MIDI file and writes them to disk. The track is built
 * first, as a tempo event, the events by frame and an end marker, because the chunk header before
 * it carries its length.
 */
#include "host/smf_out.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plenvor::host {
namespace {

// Ticks per quarter note: at 48 kHz and 120 BPM a quarter lasts 24000 frames.
constexpr uint32_t DIVISION = 24000;

void put_be(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

// Takes seven bits at a time from the low end and emits them in reverse, with the top bit set on
// all but the last byte: 300 becomes 82 2C in hex. Five bytes hold any 32-bit value.
void put_vlq(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t buf[5];
  int n = 0;
  buf[n++] = uint8_t(v & 0x7F);
  while (v >>= 7) buf[n++] = uint8_t((v & 0x7F) | 0x80);
  while (n) out.push_back(buf[--n]);
}

}  // namespace

std::vector<uint8_t> smf_bytes(const std::vector<SentEvent>& events, uint32_t rate) {
  std::vector<SentEvent> sorted = events;
  // Rising frames keep the unsigned delta below from wrapping.
  std::stable_sort(sorted.begin(), sorted.end(), [](const SentEvent& a, const SentEvent& b) { return a.frame < b.frame; });
  std::vector<uint8_t> track;
  // Microseconds per quarter so that a tick is a frame: DIVISION frames at `rate`.
  const double tempo = std::clamp(std::round(double(DIVISION) * 1e6 / std::max<uint32_t>(rate, 1)), 1.0, 16777215.0);
  put_vlq(track, 0);
  track.insert(track.end(), {0xFF, 0x51, 0x03});
  // 500000 at 48000 frames per second; at 44100 it is 544218 after rounding, so there a tick
  // matches a frame only very nearly.
  put_be(track, uint32_t(tempo), 3);
  uint64_t last = 0;
  for (const SentEvent& e : sorted) {
    // Gaps beyond what a delta holds are bridged by empty text events.
    uint64_t delta = e.frame - last;
    while (delta > 0x0FFFFFFF) {
      put_vlq(track, 0x0FFFFFFF);
      track.insert(track.end(), {0xFF, 0x01, 0x00});
      delta -= 0x0FFFFFFF;
    }
    put_vlq(track, uint32_t(delta));
    for (uint8_t i = 0; i < e.len; ++i) track.push_back(e.data[i]);
    last = e.frame;
  }
  put_vlq(track, 0);
  track.insert(track.end(), {0xFF, 0x2F, 0x00});

  std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
  put_be(out, 6, 4);
  put_be(out, 0, 2);  // format 0
  put_be(out, 1, 2);  // one track
  put_be(out, DIVISION, 2);
  out.insert(out.end(), {'M', 'T', 'r', 'k'});
  put_be(out, uint32_t(track.size()), 4);
  out.insert(out.end(), track.begin(), track.end());
  return out;
}

Status write_smf(const std::string& path, const std::vector<SentEvent>& events, uint32_t rate) {
  const std::vector<uint8_t> bytes = smf_bytes(events, rate);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return Error{"cannot write " + path};
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing flushes buffered bytes, so a full disk may show only here; the file is closed after a
  // short write too.
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) return Error{"cannot write " + path};
  return {};
}

}  // namespace plenvor::host
