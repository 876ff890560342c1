/*
 * Parses tempo points and loop bounds from text, then tracks a song position in whole frames that
 * the tempo map converts to seconds and beats. For each block the caller asks fit for a length and
 * transport for the position at its start, then passes the played length to advance. The loop
 * works only if blocks are cut to what fit returns, since advance jumps back only on landing
 * exactly on the loop's end.
 */
#include "host/song_transport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace plenvor::host {
namespace {

// A number that fills all of `text`.
std::optional<double> number(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Empty text needs its own test, because strtod then stops at the terminator just as it does
  // after a full number.
  if (text.empty() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Gives at least one part, so fields[0] exists even for empty text; neighbouring separators give
// empty parts.
std::vector<std::string> split(const std::string& text, char at) {
  std::vector<std::string> parts(1);
  for (char c : text)
    if (c == at)
      parts.emplace_back();
    else
      parts.back() += c;
  return parts;
}

}  // namespace

Result<std::vector<tempo::TempoPoint>> read_tempo_points(const std::string& text) {
  std::vector<tempo::TempoPoint> points;
  std::string word;
  bool comment = false;
  // Ends the current word; an empty one is no error, so separators may repeat, as in a comma
  // followed by a space.
  const auto take = [&]() -> Status {
    if (word.empty()) return {};
    const auto fields = split(word, ':');
    const auto beat = number(fields[0]);
    const auto bpm = fields.size() > 1 ? number(fields[1]) : std::nullopt;
    const bool ramp = fields.size() == 3 && fields[2] == "ramp";
    if (fields.size() < 2 || fields.size() > 3 || (fields.size() == 3 && !ramp) || !beat || !bpm)
      return Error{"a tempo point is BEAT:BPM or BEAT:BPM:ramp, not '" + word + "'"};
    if (*beat < 0.0) return Error{"a tempo point lies at beat 0 or later, not at " + fields[0]};
    if (*bpm < 1.0 || *bpm > 999.0) return Error{"a tempo point's tempo is 1 to 999 BPM, not " + fields[1]};
    // Equal beats are refused too, so beats strictly rise.
    if (!points.empty() && *beat <= points.back().beat)
      return Error{"tempo points come in order of their beats: " + word + " follows beat " +
                   std::to_string(points.back().beat)};
    points.push_back({*beat, *bpm, ramp});
    word.clear();
    return {};
  };
  // The added newline ends the last word, and also a comment on the last line.
  for (char c : text + "\n") {
    if (c == '#') comment = true;
    if (c == '\n') comment = false;
    if (comment) continue;
    if (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (auto status = take(); !status) return status.error();
    } else {
      word += c;
    }
  }
  if (points.empty() || points.front().beat != 0.0) return Error{"a tempo map starts with a point at beat 0"};
  return points;
}

Result<Loop> read_loop(const std::string& text) {
  const auto fields = split(text, ':');
  const auto start = fields.size() == 2 ? number(fields[0]) : std::nullopt;
  const auto end = fields.size() == 2 ? number(fields[1]) : std::nullopt;
  if (!start || !end || *start < 0.0 || *end <= *start)
    return Error{"--loop wants START:END in beats, START from 0 and below END, not '" + text + "'"};
  return Loop{*start, *end};
}

SongTransport::SongTransport(std::vector<tempo::TempoPoint> points, std::optional<Loop> loop, bool playing,
                             long rate)
    : map_({4, 4}, points, {}, points.empty() ? 120.0 : points.front().bpm),
      loop_(loop),
      playing_(playing),
      rate_(static_cast<double>(rate)) {
  if (loop_) {
    loop_from_ = frame_of(loop_->start);
    // A loop shorter than a frame can round to equal ends; the extra frame keeps the end above the
    // start, or the song would run on past it.
    loop_to_ = std::max(frame_of(loop_->end), loop_from_ + 1);
  }
  transport_.header = {sizeof transport_, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
  transport_.tsig_num = 4;
  transport_.tsig_denom = 4;
}

uint64_t SongTransport::frame_of(double beat) const {
  return static_cast<uint64_t>(std::llround(map_.beat_to_sec(beat) * rate_));
}

// With the loop's end at frame 96000 and the song at 95900, a block of 512 is cut to 100. From the
// end onwards the length is left whole, which also keeps the subtraction from wrapping.
uint32_t SongTransport::fit(uint32_t n) const {
  if (!playing_ || !loop_ || song_frame_ >= loop_to_) return n;
  return static_cast<uint32_t>(std::min<uint64_t>(n, loop_to_ - song_frame_));
}

// Refills the one transport_ member and returns its address, so the next call overwrites what an
// earlier pointer shows. The song position stays unchanged.
const clap_event_transport* SongTransport::transport() {
  const double seconds = static_cast<double>(song_frame_) / rate_;
  const auto beats = [](double b) { return static_cast<clap_beattime>(std::llround(b * CLAP_BEATTIME_FACTOR)); };
  const auto secs = [](double s) { return static_cast<clap_sectime>(std::llround(s * CLAP_SECTIME_FACTOR)); };
  transport_.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE |
                     CLAP_TRANSPORT_HAS_TIME_SIGNATURE | (playing_ ? CLAP_TRANSPORT_IS_PLAYING : 0u) |
                     (loop_ ? CLAP_TRANSPORT_IS_LOOP_ACTIVE : 0u);
  transport_.song_pos_seconds = secs(seconds);
  const double beat = map_.sec_to_beat(seconds);
  transport_.song_pos_beats = beats(beat);
  transport_.tempo = map_.bpm_at_sec(seconds);
  // Bars are four beats long and count from 0: beat 9.5 lies in bar 2, which starts at beat 8.
  transport_.bar_start = beats(std::floor(beat / 4.0) * 4.0);
  transport_.bar_number = static_cast<int32_t>(std::floor(beat / 4.0));
  if (loop_) {
    transport_.loop_start_beats = beats(loop_->start);
    transport_.loop_end_beats = beats(loop_->end);
    transport_.loop_start_seconds = secs(map_.beat_to_sec(loop_->start));
    transport_.loop_end_seconds = secs(map_.beat_to_sec(loop_->end));
  }
  return &transport_;
}

void SongTransport::advance(uint32_t n) {
  if (!playing_) return;  // a stopped song stays where it is
  song_frame_ += n;
  // The end frame itself is not played: it is the same moment as the loop's start.
  if (loop_ && song_frame_ == loop_to_) song_frame_ = loop_from_;
}

}  // namespace plenvor::host
