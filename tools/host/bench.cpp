// `plenvor-host bench`: the whole bundle's processing cost through CLAP, in ns per frame
// (48 kHz, blocks of 256, stereo, no events), measured on the host's audio thread. With
// `--notes FILE` an instrument holds the file's notes (every note on, sent in the first block;
// the note offs are left out) while it is timed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/block_io.h"
#include "host/bundle.h"
#include "host/commands.h"
#include "host/notes.h"
#include "host/plugin_session.h"

namespace plenvor::host {
namespace {

constexpr uint32_t RATE = 48000;
constexpr uint32_t BLOCK = 256;

// Deterministic white noise at about -25 dBFS RMS, so a dynamics processor has work to do.
void fill_noise(BlockIo& io, uint32_t& seed) {
  for (uint32_t c = 0; c < 2; ++c)
    for (uint32_t i = 0; i < BLOCK; ++i) {
      seed = seed * 1664525u + 1013904223u;
      io.inputs()[c][i] = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.2f;
    }
}

}  // namespace

int cmd_bench(const Args& args) {
  if (args.positional.size() != 1) return usage("bench BUNDLE [--seconds S] [--notes FILE]");
  double seconds = std::strtod(args.get("seconds", "2").c_str(), nullptr);
  if (!(seconds > 0 && seconds <= 600)) return fail("--seconds wants a number from 0 to 600");
  InputEvents held;
  size_t held_count = 0;
  if (args.has("notes")) {
    std::vector<NoteEvent> notes;
    if (auto status = read_notes(args.get("notes"), notes); !status) return fail(status.error());
    for (const NoteEvent& e : notes) {
      if (!e.on) continue;
      held.add_note(0, CLAP_EVENT_NOTE_ON, e.key, e.channel, e.velocity / 127.0);
      ++held_count;
    }
  }
  Bundle bundle;
  if (auto status = bundle.open(args.positional[0]); !status) return fail(status.error());
  Host host;
  Session session(host);
  if (auto status = session.create(bundle); !status) return fail(status.error());
  if (auto status = session.activate(RATE, BLOCK, BLOCK); !status) return fail(status.error());

  BlockIo io(BLOCK, 2, 0, 2);
  InputEvents none;
  OutputSink sink;
  uint64_t frames = 0;
  double elapsed_ns = 0;
  auto status = session.run_audio([&](const clap_plugin* p) {
    uint32_t seed = 1;
    // Warm-up: one second of audio, not measured.
    for (uint32_t b = 0; b < RATE / BLOCK; ++b) {
      fill_noise(io, seed);
      p->process(p, io.process(BLOCK, b * BLOCK, b == 0 ? held.queue() : none.queue(), sink.queue()));
    }
    using clock = std::chrono::steady_clock;
    auto start = clock::now();
    auto until = start + std::chrono::duration<double>(seconds);
    // Input generation stays outside the measured span: it is timed once per batch of blocks.
    while (clock::now() < until) {
      fill_noise(io, seed);
      auto t0 = clock::now();
      for (int i = 0; i < 64; ++i) p->process(p, io.process(BLOCK, frames, none.queue(), sink.queue()));
      elapsed_ns += std::chrono::duration<double, std::nano>(clock::now() - t0).count();
      frames += 64 * BLOCK;
    }
  });
  session.deactivate();
  if (!status) return fail(status.error());
  std::printf(
      "{\"bundle\": \"%s\", \"rate\": %u, \"block\": %u, \"channels\": 2, \"frames\": %llu, "
      "\"notes\": %zu, \"ns_per_frame\": %.3f}\n",
      bundle.path().c_str(), RATE, BLOCK, static_cast<unsigned long long>(frames), held_count,
      elapsed_ns / static_cast<double>(frames));
  return 0;
}

}  // namespace plenvor::host
