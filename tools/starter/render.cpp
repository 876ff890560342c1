/*
 * Renders registry processors offline into memory and tidies the result. Both play and through get
 * a prepared processor from made, then walk their buffers in place in blocks of at most BLOCK
 * frames, the last one shorter if need be. play starts from silence and feeds MIDI events, while
 * through starts from the input and feeds none. trimmed and peak then work on the finished
 * samples.
 */
#include "starter/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "dsp/factory.h"
#include "dsp/processor.h"

namespace plenvor::starter {
namespace {

constexpr uint32_t BLOCK = 256;

// An unknown id ends the process with status 1, so callers get a usable processor and have no
// error to check.
dsp::ProcessorBox made(std::string_view id, const dsp::ParamMap& params) {
  dsp::ProcessorBox p = dsp::create(id);
  if (!p) {
    std::fprintf(stderr, "plenvor-starter: the engine has no processor '%.*s'\n", static_cast<int>(id.size()), id.data());
    std::exit(1);
  }
  p->prepare(static_cast<float>(RATE), BLOCK);
  p->set_params(params);
  p->set_offline(true);
  return p;
}

// Rounds to the nearest frame, so a product that lands a hair under a whole number does not lose a
// frame.
size_t frame_of(double seconds) { return static_cast<size_t>(std::llround(seconds * RATE)); }

}  // namespace

std::vector<float> Stereo::mono() const {
  std::vector<float> out(left.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = 0.5f * (left[i] + right[i]);
  return out;
}

Stereo play(std::string_view id, const dsp::ParamMap& params, const std::vector<Note>& notes, double seconds) {
  struct Event {
    size_t frame;
    dsp::MidiEvent midi;
  };
  std::vector<Event> events;
  for (const Note& n : notes) {
    events.push_back({frame_of(n.at), {0, {0x90, n.key, n.velocity}, 3}});
    events.push_back({frame_of(n.at + n.hold), {0, {0x80, n.key, 0}, 3}});
  }
  // Stable, so events on one frame keep the order they were pushed in: the note-off of an earlier
  // note stays ahead of the note-on that follows it.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
  dsp::ProcessorBox p = made(id, params);
  Stereo out;
  const size_t frames = frame_of(seconds);
  out.left.assign(frames, 0.0f);
  out.right.assign(frames, 0.0f);
  std::vector<dsp::MidiEvent> block_events;
  size_t next = 0;
  for (size_t at = 0; at < frames; at += BLOCK) {
    const size_t n = std::min<size_t>(BLOCK, frames - at);
    block_events.clear();
    // Event frames become offsets into the block: frame 300 falls in the block at 256 with offset
    // 44. Events at or past the end of the render are not sent.
    for (; next < events.size() && events[next].frame < at + n; ++next) {
      dsp::MidiEvent e = events[next].midi;
      e.frame = static_cast<uint32_t>(events[next].frame - at);
      block_events.push_back(e);
    }
    dsp::ProcessCtx ctx;
    ctx.midi = block_events;
    ctx.sample_rate = static_cast<float>(RATE);
    ctx.position = at;
    p->process(std::span(out.left).subspan(at, n), std::span(out.right).subspan(at, n), ctx);
  }
  return out;
}

Stereo through(std::string_view id, const dsp::ParamMap& params, const std::vector<float>& in, double tail) {
  dsp::ProcessorBox p = made(id, params);
  Stereo out;
  out.left = in;
  // The added silence gives the effect time to ring out; right is copied afterwards so that both
  // channels have the same length.
  out.left.resize(in.size() + frame_of(tail), 0.0f);
  out.right = out.left;
  for (size_t at = 0; at < out.left.size(); at += BLOCK) {
    const size_t n = std::min<size_t>(BLOCK, out.left.size() - at);
    dsp::ProcessCtx ctx;
    ctx.sample_rate = static_cast<float>(RATE);
    ctx.position = at;
    p->process(std::span(out.left).subspan(at, n), std::span(out.right).subspan(at, n), ctx);
  }
  return out;
}

std::vector<float> trimmed(std::vector<float> x, float floor) {
  size_t end = x.size();
  while (end > 0 && std::fabs(x[end - 1]) <= floor) --end;
  // 10 ms is 480 frames, or fewer if x ends sooner. The gains run from 480/481 down to 1/481, over
  // samples already at or below floor. An input that is quiet throughout keeps just this faded
  // stretch.
  const size_t fade = std::min(frame_of(0.01), x.size() - end);
  for (size_t i = 0; i < fade; ++i) x[end + i] *= 1.0f - static_cast<float>(i + 1) / static_cast<float>(fade + 1);
  x.resize(end + fade);
  return x;
}

float peak(const std::vector<float>& x) {
  float p = 0.0f;
  for (float v : x) p = std::max(p, std::fabs(v));
  return p;
}

}  // namespace plenvor::starter
