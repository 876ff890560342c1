// `plenvor-host render`: runs a sound file through the bundle's plug-in, block by block on an
// audio thread of the host's own, and writes what comes out.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "block_io.h"
#include "bundle.h"
#include "commands.h"
#include "notes.h"
#include "param_args.h"
#include "session.h"
#include "wav.h"

namespace plenvor::host {
namespace {

constexpr const char* USAGE =
    "render BUNDLE (--in FILE.wav | --notes FILE.mid|FILE.txt | both) [--sidechain FILE.wav] "
    "[--param name=value ...] --out FILE.wav [--block N] [--rate R]\n"
    "  --notes plays a Standard MIDI File or a note list (lines of START LENGTH KEY [VELOCITY [CHANNEL]],\n"
    "  seconds) as CLAP note events; without --in the rendering lasts until the last note ends plus 3 s\n"
    "  of tail, at --rate (48000 by default)";

// What follows the last note when the notes alone set the length.
constexpr double TAIL_SECONDS = 3.0;
constexpr double DEFAULT_RATE = 48000.0;

uint32_t channels_of(uint32_t file_channels) { return std::min<uint32_t>(file_channels, 2); }

// Copies frames [at, at + n) of a file into bus channels, silence past its end.
void feed(const Audio& a, size_t at, uint32_t n, uint32_t channels, float* const* dst_channels) {
  for (uint32_t c = 0; c < channels; ++c) {
    float* dst = dst_channels[c];
    const auto& src = a.channels[c];
    for (uint32_t i = 0; i < n; ++i) dst[i] = at + i < src.size() ? src[at + i] : 0.0f;
  }
}

// The frames [at, at + n) of the notes as events of the block that starts at `at`.
void add_block_notes(const std::vector<NoteEvent>& notes, const std::vector<size_t>& frames, size_t& next,
                     size_t at, uint32_t n, InputEvents& events) {
  for (; next < notes.size() && frames[next] < at + n; ++next) {
    const NoteEvent& e = notes[next];
    events.add_note(static_cast<uint32_t>(frames[next] - at), e.on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF,
                    e.key, e.channel, e.on ? e.velocity / 127.0 : 0.0);
  }
}

}  // namespace

int cmd_render(const Args& args) {
  const bool with_input = args.has("in"), with_notes = args.has("notes");
  if (args.positional.size() != 1 || !(with_input || with_notes) || !args.has("out")) return usage(USAGE);
  Audio input, sidechain;
  if (with_input)
    if (auto err = read_wav(args.get("in"), input); !err.empty()) return fail(err);
  std::vector<NoteEvent> notes;
  if (with_notes)
    if (auto err = read_notes(args.get("notes"), notes); !err.empty()) return fail(err);
  bool with_sidechain = args.has("sidechain");
  if (with_sidechain)
    if (auto err = read_wav(args.get("sidechain"), sidechain); !err.empty()) return fail(err);
  long block = 0, rate = 0;
  if (auto err = read_count(args, "block", 1, 1 << 16, 256, block); !err.empty()) return fail(err);
  const long file_rate = with_input ? static_cast<long>(input.rate) : static_cast<long>(DEFAULT_RATE);
  if (auto err = read_count(args, "rate", 1, 1 << 22, file_rate, rate); !err.empty()) return fail(err);
  const size_t total =
      with_input ? input.frames() : static_cast<size_t>(std::ceil((notes_end(notes) + TAIL_SECONDS) * rate));
  std::vector<size_t> note_frames;
  for (const NoteEvent& e : notes) note_frames.push_back(static_cast<size_t>(std::llround(e.seconds * rate)));

  Bundle bundle;
  if (auto err = bundle.open(args.positional[0]); !err.empty()) return fail(err);
  Host host;
  Session session(host);
  if (auto err = session.create(bundle); !err.empty()) return fail(err);

  std::vector<ParamSetting> settings;
  if (auto err = read_params(args, session, settings); !err.empty()) return fail(err);
  if (auto err = session.activate(static_cast<double>(rate), 1, static_cast<uint32_t>(block)); !err.empty())
    return fail(err);

  uint32_t in_ch = with_input ? channels_of(static_cast<uint32_t>(input.channels.size())) : 0;
  uint32_t sc_ch = with_sidechain ? channels_of(static_cast<uint32_t>(sidechain.channels.size())) : 0;
  BlockIo io(static_cast<uint32_t>(block), in_ch, sc_ch, 2);
  InputEvents events;
  OutputSink sink;
  Audio output;
  output.rate = static_cast<uint32_t>(rate);
  output.channels.assign(2, std::vector<float>(total));
  bool failed = false;

  auto err = session.run_audio([&](const clap_plugin* p) {
    size_t next_note = 0;
    for (size_t at = 0; at < total; at += block) {
      auto n = static_cast<uint32_t>(std::min<size_t>(block, total - at));
      feed(input, at, n, in_ch, io.inputs());
      feed(sidechain, at, n, sc_ch, io.sidechains());
      events.clear();
      if (at == 0) add_events(settings, events);
      add_block_notes(notes, note_frames, next_note, at, n, events);
      if (p->process(p, io.process(n, static_cast<int64_t>(at), events.queue(), sink.queue())) ==
          CLAP_PROCESS_ERROR) {
        failed = true;
        return;
      }
      for (uint32_t c = 0; c < 2; ++c) std::copy_n(io.output(c), n, output.channels[c].begin() + at);
    }
  });
  session.deactivate();
  if (!err.empty()) return fail(err);
  if (failed) return fail("the plug-in reported a processing error");
  if (host.restarts_requested) std::fprintf(stderr, "plenvor-host: the plug-in asked for a restart\n");
  if (auto e = write_wav(args.get("out"), output); !e.empty()) return fail(e);
  return 0;
}

}  // namespace plenvor::host
