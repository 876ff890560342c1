/*
 * Turns a Standard MIDI File or a plain-text note list into one time-sorted list of events in
 * seconds. read_notes loads the file, picks the parser by its first four bytes and sorts what
 * comes back. The MIDI path takes two passes: tracks are scanned into shared lists of notes and
 * tempo changes stamped in ticks, and ticks become seconds only after the last chunk, since a
 * tempo change in one track governs the others too. The text path writes an on and an off event
 * per line, already in seconds.
 */
#include "host/notes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include "host/input_file.h"

namespace plenvor::host {
namespace {

// The latest time a note may sound.
constexpr double MAX_SECONDS = 3600.0;

// A Standard MIDI File read with bounds checked at every step: the header's chunk lengths, delta
// times of at most four bytes, running status only after a channel message, and an end-of-track
// event closing each track.
class SmfReader {
 public:
  SmfReader(const std::string& path, const std::string& bytes) : path_(path), bytes_(bytes) {}

  Status read(std::vector<NoteEvent>& out) {
    // The 14 bytes are chunk name, length and six header bytes, so the fixed-offset reads here
    // stay inside the file and the subtraction of 8 cannot wrap.
    if (bytes_.size() < 14 || u32(4) < 6) return fault("its header is cut short");
    const uint32_t header = u32(4);
    if (header > bytes_.size() - 8) return fault("its header is longer than the file");
    const uint16_t division = u16(12);
    if (division == 0) return fault("its header gives 0 ticks per quarter note");
    // SMPTE timing: frames per second in the high byte (negative), ticks per frame in the low one.
    if (division & 0x8000) {
      // With division 0xE728 the high byte is -25 as a signed number, so 25 frames of 0x28 = 40
      // ticks give 1000 ticks per second, 0.001 s each.
      const int fps = -static_cast<int8_t>(division >> 8), per_frame = division & 0xFF;
      if (fps <= 0 || per_frame == 0) return fault("its header gives an invalid SMPTE timing");
      smpte_seconds_per_tick_ = 1.0 / (fps * per_frame);
    } else {
      ticks_per_quarter_ = division;
    }
    size_t at = 8 + static_cast<size_t>(header);
    for (int track = 1; at < bytes_.size(); ++track) {
      if (bytes_.size() - at < 8) return fault("it ends inside a chunk header");
      const uint32_t length = u32(at + 4);
      if (length > bytes_.size() - at - 8)
        return fault("chunk " + std::to_string(track) + " is longer than the file");
      // Other chunk types are skipped by their length but still counted, so the number in an error
      // message is the chunk's position after the header.
      if (bytes_.compare(at, 4, "MTrk") == 0)
        if (auto status = read_track(at + 8, at + 8 + length, track); !status) return status;
      at += 8 + static_cast<size_t>(length);
    }
    return to_seconds(out);
  }

 private:
  struct Timed {
    uint64_t tick;
    NoteEvent note;
  };
  struct Tempo {
    uint64_t tick;
    uint32_t micros_per_quarter;
  };

  Error fault(const std::string& what) const {
    return Error{"'" + path_ + "' is not a readable Standard MIDI File: " + what};
  }
  uint8_t byte(size_t i) const { return static_cast<uint8_t>(bytes_[i]); }
  uint16_t u16(size_t i) const { return static_cast<uint16_t>(byte(i) << 8 | byte(i + 1)); }
  uint32_t u32(size_t i) const {
    return uint32_t{byte(i)} << 24 | uint32_t{byte(i + 1)} << 16 | uint32_t{byte(i + 2)} << 8 | byte(i + 3);
  }

  // A variable-length quantity of at most four bytes at `at`, which moves past it.
  bool quantity(size_t& at, size_t end, uint32_t& value) const {
    // Each byte gives seven bits, high ones first, and a set top bit announces another: 0x81 0x48
    // is 1 << 7 | 72 = 200. Four bytes fill 28 bits, so the value cannot overflow.
    value = 0;
    for (int i = 0; i < 4; ++i) {
      if (at >= end) return false;
      const uint8_t b = byte(at++);
      value = value << 7 | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return false;
  }

  // Ticks count from 0 in each track. The only success is the end-of-track event: every break
  // leads to the fault at the bottom, so a track that stops inside an event is refused.
  Status read_track(size_t at, size_t end, int track) {
    const std::string where = "track " + std::to_string(track) + " ";
    uint64_t tick = 0;
    uint8_t running = 0;  // the status a data byte continues; none after meta and SysEx events
    while (at < end) {
      uint32_t delta = 0;
      if (!quantity(at, end, delta))
        return fault(where + "has a delta time longer than four bytes or cut short");
      tick += delta;
      if (at >= end) break;
      uint8_t status = byte(at);
      if (status & 0x80) {
        ++at;
      } else if (running) {
        // `at` stays put here: the byte just read is already the message's first data byte.
        status = running;
      } else {
        return fault(where + "has a data byte without a status before it");
      }
      if (status == 0xFF || status == 0xF0 || status == 0xF7) {
        running = 0;
        uint8_t type = 0;
        if (status == 0xFF) {
          if (at >= end) break;
          type = byte(at++);
        }
        uint32_t length = 0;
        if (!quantity(at, end, length) || length > end - at)
          return fault(where + "has an event longer than the track");
        if (status == 0xFF && type == 0x2F) return {};
        // The three bytes are microseconds per quarter note, high byte first: 07 A1 20 is 500000,
        // or 120 BPM.
        if (status == 0xFF && type == 0x51 && length == 3)
          tempos_.push_back({tick, uint32_t{byte(at)} << 16 | uint32_t{byte(at + 1)} << 8 | byte(at + 2)});
        at += length;
        continue;
      }
      if (status >= 0xF0) return fault(where + "has a system message that files cannot hold");
      running = status;
      const uint8_t kind = status & 0xF0;
      const size_t data = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
      if (end - at < data) break;
      for (size_t i = 0; i < data; ++i)
        if (byte(at + i) & 0x80) return fault(where + "has a channel message cut short");
      if (kind == 0x80 || kind == 0x90) {
        const uint8_t key = byte(at), velocity = byte(at + 1);
        // In MIDI a note-on with velocity 0 is a note-off, which lets a file keep one running
        // status for both.
        const bool on = kind == 0x90 && velocity > 0;
        notes_.push_back(
            {tick, {0.0, on, key, static_cast<uint8_t>(status & 0x0F), on ? velocity : uint8_t{0}}});
      } else if (kind == 0xE0) {
        // The low seven bits come first: bytes 0x00 0x40 give 64 << 7 = 8192, the centre.
        const auto value = static_cast<uint16_t>(byte(at) | (byte(at + 1) << 7));
        notes_.push_back({tick, {0.0, false, 0, static_cast<uint8_t>(status & 0x0F), 0, true, value}});
      }
      at += data;
    }
    return fault(where + "ends without its end-of-track event");
  }

  // Ticks to seconds through the tempo changes of every track (120 BPM until the first).
  Status to_seconds(std::vector<NoteEvent>& out) {
    // Stable, so tempo changes at the same tick keep file order and the last one read takes
    // effect.
    std::stable_sort(tempos_.begin(), tempos_.end(),
                     [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
    std::stable_sort(notes_.begin(), notes_.end(),
                     [](const Timed& a, const Timed& b) { return a.tick < b.tick; });
    double seconds = 0.0, per_tick = tick_seconds(500000);
    uint64_t tick = 0;
    size_t next_tempo = 0;
    for (const Timed& t : notes_) {
      // Each tempo change up to the note closes a stretch at the old rate. At 480 ticks per
      // quarter, a change to 1000000 at tick 480 adds 0.5 s, and a note at tick 960 falls at 0.5 +
      // 1.0 = 1.5 s.
      for (; next_tempo < tempos_.size() && tempos_[next_tempo].tick <= t.tick; ++next_tempo) {
        seconds += static_cast<double>(tempos_[next_tempo].tick - tick) * per_tick;
        tick = tempos_[next_tempo].tick;
        per_tick = tick_seconds(tempos_[next_tempo].micros_per_quarter);
      }
      const double when = seconds + static_cast<double>(t.tick - tick) * per_tick;
      if (!(when <= MAX_SECONDS)) return Error{"'" + path_ + "' has a note later than an hour"};
      out.push_back(t.note);
      out.back().seconds = when;
    }
    return {};
  }

  // SMPTE ticks have a fixed length, so with them tempo changes alter nothing.
  double tick_seconds(uint32_t micros_per_quarter) const {
    return smpte_seconds_per_tick_ > 0 ? smpte_seconds_per_tick_
                                       : micros_per_quarter * 1e-6 / ticks_per_quarter_;
  }

  const std::string& path_;
  const std::string& bytes_;
  uint32_t ticks_per_quarter_ = 0;
  double smpte_seconds_per_tick_ = 0.0;
  std::vector<Tempo> tempos_;
  std::vector<Timed> notes_;
};

Status read_list(const std::string& path, const std::string& text, std::vector<NoteEvent>& out) {
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    double start = 0, length = 0, key = 0, velocity = 100, channel = 0;
    std::string rest;
    const auto where = path + " line " + std::to_string(number);
    if (!(fields >> start >> length >> key))
      return Error{where + ": wants START LENGTH KEY [VELOCITY [CHANNEL]]"};
    if (fields >> rest) {
      velocity = std::strtod(rest.c_str(), nullptr);
      if (fields >> rest) channel = std::strtod(rest.c_str(), nullptr);
      if (fields >> rest) return Error{where + ": more than five fields"};
    }
    if (!(start >= 0 && start <= MAX_SECONDS && length > 0 && start + length <= MAX_SECONDS))
      return Error{where + ": START must be 0 or more and LENGTH above 0, within an hour"};
    // Passing these range tests also keeps the casts below defined: a double beyond uint8_t's
    // range must not be converted.
    auto whole = [](double v, double lo, double hi) { return v >= lo && v <= hi && v == std::floor(v); };
    if (!whole(key, 0, 127)) return Error{where + ": KEY must be a whole number from 0 to 127"};
    if (!whole(velocity, 1, 127)) return Error{where + ": VELOCITY must be a whole number from 1 to 127"};
    if (!whole(channel, 0, 15)) return Error{where + ": CHANNEL must be a whole number from 0 to 15"};
    const auto k = static_cast<uint8_t>(key), c = static_cast<uint8_t>(channel);
    // "1 0.5 60" becomes key 60 on at 1.0 s with velocity 100 and off at 1.5 s, both on channel 0.
    out.push_back({start, true, k, c, static_cast<uint8_t>(velocity)});
    out.push_back({start + length, false, k, c, 0});
  }
  return {};
}

}  // namespace

// After a failure `out` may still hold events parsed before the fault, so it is meaningful only on
// success.
Status read_notes(const std::string& path, std::vector<NoteEvent>& out) {
  out.clear();
  auto bytes = read_regular(path, MAX_TEXT_FILE_BYTES);
  if (!bytes) return Error{"--notes: " + bytes.error().message};
  const std::string& text = *bytes;
  Status read = text.rfind("MThd", 0) == 0 ? SmfReader(path, text).read(out) : read_list(path, text, out);
  if (!read) return read;
  // Offs go first at equal times so that a key struck again the moment it ends is not cut off by
  // the earlier note's off. Bends have `on` false and so also precede note-ons; other ties keep
  // their order.
  std::stable_sort(out.begin(), out.end(), [](const NoteEvent& a, const NoteEvent& b) {
    return a.seconds != b.seconds ? a.seconds < b.seconds : !a.on && b.on;
  });
  return {};
}

double notes_end(const std::vector<NoteEvent>& notes) {
  double end = 0.0;
  for (const NoteEvent& n : notes) end = std::max(end, n.seconds);
  return end;
}

}  // namespace plenvor::host
