/*
 * Makes random stereo signals and block plans, plays them through an activated plug-in instance
 * and compares the results. A caller gets an instance from activated(), hands it to render() with
 * a signal and a plan, and can pass two outputs to expect_same(). The randomness comes from the
 * generator passed in, so the same generator state gives the same signal and plan. Problems are
 * gathered as findings, and rendering carries on past a bad block.
 */
#include "host/validate_audio.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/block_io.h"

namespace plenvor::host {
namespace {

constexpr double NOTE_VELOCITY = 0.8;

void fill_channel(std::vector<float>& ch, Rng& rng, double rate) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  size_t at = 0;
  while (at < ch.size()) {
    // The + 1 keeps a segment at one frame or more, so the loop moves on at any rate. At 48000 Hz
    // a draw of 0.5 gives about 2520 frames.
    const size_t length = static_cast<size_t>(rate * (0.005 + 0.095 * unit(rng))) + 1;
    const size_t end = std::min(ch.size(), at + length);
    // A draw of 0 gives -90 dB, a level of about 0.00003. Draws above 15/16 pass 0 dB, so samples
    // can exceed 1.0 and come close to 2.0.
    const double level = std::pow(10.0, (-90.0 + 96.0 * unit(rng)) / 20.0);
    // The top frequency is 20 Hz plus 45% of the rate, so 21620 Hz at 48000, which stays below
    // half the rate.
    const double step = 2.0 * std::numbers::pi * (20.0 + unit(rng) * rate * 0.45) / rate;
    // At least 1, because it is the divisor of the remainder that places the clicks.
    const size_t click_every = 1 + static_cast<size_t>(unit(rng) * rate * 0.01);
    const int kind = static_cast<int>(unit(rng) * 5);
    for (size_t i = at; i < end; ++i) {
      double v = 0.0;
      switch (kind) {
        case 0: break;
        case 1: v = level * (2.0 * unit(rng) - 1.0); break;
        case 2: v = level * std::sin(step * static_cast<double>(i - at)); break;
        case 3: v = (i - at) % click_every == 0 ? level : 0.0; break;
        default: v = level; break;
      }
      ch[i] = static_cast<float>(v);
    }
    at = end;
  }
}

bool all_finite(const float* x, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (!std::isfinite(x[i])) return false;
  return true;
}

}  // namespace

std::unique_ptr<Fresh> activated(const Target& t, const std::vector<std::pair<clap_id, double>>& settings,
                                 double rate, Findings& f) {
  auto fresh = t.fresh(f);
  if (!fresh) return nullptr;
  // Settings go in before activation, as set_and_read works on an inactive instance. A finding
  // made there does not stop the activation.
  set_and_read(*fresh, settings, f);
  if (auto status = fresh->session.activate(rate, 1, MAX_BLOCK); !status) {
    f.add(status.error().message + " at " + std::to_string(rate) + " Hz");
    return nullptr;
  }
  return fresh;
}

Signal make_signal(Rng& rng, double rate, size_t frames) {
  Signal s;
  for (auto* bus : {s.main, s.side})
    for (int c = 0; c < 2; ++c) {
      bus[c].resize(frames);
      fill_channel(bus[c], rng, rate);
    }
  return s;
}

// The caller must keep from + n within the signal's frames.
Signal slice(const Signal& s, size_t from, size_t n) {
  Signal part;
  for (int c = 0; c < 2; ++c) {
    part.main[c].assign(s.main[c].begin() + from, s.main[c].begin() + from + n);
    part.side[c].assign(s.side[c].begin() + from, s.side[c].begin() + from + n);
  }
  return part;
}

std::vector<Block> random_blocks(Rng& rng, size_t frames, uint32_t max_block) {
  std::vector<Block> plan;
  std::uniform_int_distribution<uint32_t> any(1, max_block), small(1, std::min<uint32_t>(32, max_block));
  std::uniform_int_distribution<int> pick(0, 9);
  for (size_t at = 0; at < frames;) {
    const int p = pick(rng);
    // Of ten equally likely picks, two give a block of at most 32 frames, two a full one and six
    // any size. The cut to the frames left comes after, so the last block may be shorter than
    // drawn.
    uint32_t n = p < 2 ? small(rng) : p < 4 ? max_block : any(rng);
    n = static_cast<uint32_t>(std::min<size_t>(n, frames - at));
    plan.push_back(Block{n, {}, {}, false, false});
    at += n;
  }
  return plan;
}

Rendered render(Fresh& fresh, const Layout& layout, const Signal& signal, const std::vector<Block>& plan,
                bool in_place, Findings& f, uint32_t* notes_sent) {
  // Starts at 1 so that an empty plan still asks for buffers of one frame.
  uint32_t largest = 1;
  for (const auto& block : plan) largest = std::max(largest, block.frames);
  BlockIo io(largest, layout.in_channels, layout.sidechain_channels, layout.out_channels, in_place);
  // Sized to the signal, so the plan's blocks must not add up to more frames than it has. Frames
  // that a shorter plan does not reach stay 0.
  Rendered out(layout.out_channels, std::vector<float>(signal.frames()));
  auto* params = static_cast<const clap_plugin_params*>(fresh.session.extension(CLAP_EXT_PARAMS));
  InputEvents events, flushed;
  OutputSink sink;
  // One finding of each kind is enough to say what went wrong.
  std::string error, not_finite, input_changed, no_flush;
  auto status = fresh.session.run_audio([&](const clap_plugin* p) {
    size_t at = 0;
    for (size_t b = 0; b < plan.size(); ++b) {
      const Block& block = plan[b];
      const uint32_t n = block.frames;
      if (block.reset_first) p->reset(p);
      events.clear();
      flushed.clear();
      for (const auto& e : block.events) (block.flush_first ? flushed : events).add(e.time, e.id, e.value);
      for (const auto& note : block.notes)
        events.add_note(note.time, note.on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF, note.key, 0,
                        note.on ? NOTE_VELOCITY : 0.0);
      if (block.flush_first) {
        if (params && params->flush)
          params->flush(p, flushed.queue(), sink.queue());
        else if (no_flush.empty())
          no_flush = "no parameter flush to send events through";
      }
      // The signal is stereo, so wider buses repeat it: four channels get left, right, left,
      // right, and a mono bus gets the left alone.
      for (uint32_t c = 0; c < layout.in_channels; ++c)
        std::copy_n(signal.main[c % 2].begin() + at, n, io.inputs()[c]);
      for (uint32_t c = 0; c < layout.sidechain_channels; ++c)
        std::copy_n(signal.side[c % 2].begin() + at, n, io.sidechains()[c]);
      // Out of place, whatever the plug-in leaves unwritten shows as not finite.
      if (!in_place)
        for (uint32_t c = 0; c < io.output_channels(); ++c) std::fill_n(io.outputs()[c], n, NAN);
      if (p->process(p, io.process(n, static_cast<int64_t>(at), events.queue(), sink.queue())) ==
              CLAP_PROCESS_ERROR &&
          error.empty())
        error = "process answered an error in block " + std::to_string(b);
      for (uint32_t c = 0; c < io.output_channels(); ++c) {
        const float* o = io.output(c);
        if (not_finite.empty() && !all_finite(o, n))
          not_finite = "output channel " + std::to_string(c) + " not finite in frames " + std::to_string(at) +
                       " to " + std::to_string(at + n);
        std::copy_n(o, n, out[c].begin() + at);
      }
      // In place, the output may overwrite the input, so the comparison with the source signal
      // only means something out of place.
      if (!in_place && input_changed.empty())
        for (uint32_t c = 0; c < layout.in_channels; ++c)
          if (!std::equal(io.inputs()[c], io.inputs()[c] + n, signal.main[c % 2].begin() + at))
            input_changed = "the plug-in wrote into input channel " + std::to_string(c) + " out of place";
      at += n;
    }
  });
  if (!status) f.add(status.error().message);
  if (notes_sent) *notes_sent = sink.notes_on;
  for (const auto* s : {&error, &not_finite, &input_changed, &no_flush})
    if (!s->empty()) f.add(*s);
  return out;
}

void expect_same(const Rendered& a, const Rendered& b, const std::string& what, Findings& f) {
  if (!f.expect(a.size() == b.size(), what + ": different channel counts")) return;
  for (size_t c = 0; c < a.size(); ++c) {
    // The search stops at the end of the shorter vector, so both ends are tested: 100 frames
    // against an identical first 90 differ from frame 90. Samples are compared with ==, so NaN
    // differs even from NaN, while 0.0 and -0.0 match.
    auto [x, y] = std::mismatch(a[c].begin(), a[c].end(), b[c].begin(), b[c].end());
    if (x != a[c].end() || y != b[c].end()) {
      f.add(what + ": channel " + std::to_string(c) + " differs from frame " +
            std::to_string(x - a[c].begin()));
      return;
    }
  }
}

}  // namespace plenvor::host
