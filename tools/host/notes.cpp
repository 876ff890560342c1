#include "notes.h"

#include <smf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace plenvor::host {
namespace {

// Longest note list or MIDI file read, and the latest time a note may sound.
constexpr uintmax_t MAX_FILE_BYTES = 16 << 20;
constexpr double MAX_SECONDS = 3600.0;

Status read_smf(const std::string& path, std::vector<NoteEvent>& out) {
  std::unique_ptr<smf_t, void (*)(smf_t*)> smf(smf_load(path.c_str()), smf_delete);
  if (!smf) return Error{"'" + path + "' is not a readable Standard MIDI File"};
  while (smf_event_t* e = smf_get_next_event(smf.get())) {
    if (smf_event_is_metadata(e) || e->midi_buffer_length < 3) continue;
    const uint8_t status = e->midi_buffer[0], kind = status & 0xF0;
    if (kind != 0x80 && kind != 0x90) continue;
    const uint8_t key = e->midi_buffer[1], velocity = e->midi_buffer[2];
    if (key > 127 || velocity > 127) continue;
    if (!(e->time_seconds >= 0.0 && e->time_seconds <= MAX_SECONDS))
      return Error{"'" + path + "' has a note later than an hour"};
    const bool on = kind == 0x90 && velocity > 0;
    out.push_back(
        {e->time_seconds, on, key, static_cast<uint8_t>(status & 0x0F), on ? velocity : uint8_t{0}});
  }
  return {};
}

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
    auto whole = [](double v, double lo, double hi) { return v >= lo && v <= hi && v == std::floor(v); };
    if (!whole(key, 0, 127)) return Error{where + ": KEY must be a whole number from 0 to 127"};
    if (!whole(velocity, 1, 127)) return Error{where + ": VELOCITY must be a whole number from 1 to 127"};
    if (!whole(channel, 0, 15)) return Error{where + ": CHANNEL must be a whole number from 0 to 15"};
    const auto k = static_cast<uint8_t>(key), c = static_cast<uint8_t>(channel);
    out.push_back({start, true, k, c, static_cast<uint8_t>(velocity)});
    out.push_back({start + length, false, k, c, 0});
  }
  return {};
}

}  // namespace

Status read_notes(const std::string& path, std::vector<NoteEvent>& out) {
  out.clear();
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  if (ec || !in) return Error{"cannot open '" + path + "'"};
  if (size > MAX_FILE_BYTES) return Error{"'" + path + "' is larger than 16 MiB"};
  std::string text(size, '\0');
  if (!in.read(text.data(), static_cast<std::streamsize>(size))) return Error{"cannot read '" + path + "'"};
  Status read = text.rfind("MThd", 0) == 0 ? read_smf(path, out) : read_list(path, text, out);
  if (!read) return read;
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
