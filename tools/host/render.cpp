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

// The rates the host runs a plug-in at, from --rate or from the input file's header.
constexpr long LOWEST_RATE = 1;
constexpr long HIGHEST_RATE = 1 << 22;

uint32_t channels_of(uint32_t file_channels) { return std::min<uint32_t>(file_channels, 2); }

// A file of more than two channels plays its first two: says so.
void note_channels(const std::string& path, const Audio& a) {
  if (a.channels.size() > 2)
    std::fprintf(stderr, "plenvor-host: %s has %zu channels; channels 1 and 2 are used\n", path.c_str(),
                 a.channels.size());
}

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
  if (with_input) {
    auto read = read_wav(args.get("in"));
    if (!read) return fail(read.error());
    input = std::move(*read);
  }
  std::vector<NoteEvent> notes;
  if (with_notes)
    if (auto status = read_notes(args.get("notes"), notes); !status) return fail(status.error());
  const bool with_sidechain = args.has("sidechain");
  if (with_sidechain) {
    auto read = read_wav(args.get("sidechain"));
    if (!read) return fail(read.error());
    sidechain = std::move(*read);
  }
  // Without an input the sidechain sets the rate the --rate default is compared with.
  const uint32_t file_rate = with_input ? input.rate : static_cast<uint32_t>(DEFAULT_RATE);
  if (with_sidechain && with_input && sidechain.rate != input.rate)
    return fail(args.get("sidechain") + " runs at " + std::to_string(sidechain.rate) + " Hz, the input at " +
                std::to_string(input.rate) + " Hz: a sidechain must have the input's rate");
  // The header's rate stands in for --rate, within the same limits.
  if (with_input && !args.has("rate") && (input.rate < LOWEST_RATE || input.rate > HIGHEST_RATE))
    return fail(args.get("in") + " has a rate of " + std::to_string(input.rate) + " Hz; plug-ins run at " +
                std::to_string(LOWEST_RATE) + " to " + std::to_string(HIGHEST_RATE) + " Hz");
  auto block_option = read_count(args, "block", 1, 1 << 16, 256);
  if (!block_option) return fail(block_option.error());
  auto rate_option = read_count(args, "rate", LOWEST_RATE, HIGHEST_RATE, file_rate);
  if (!rate_option) return fail(rate_option.error());
  const long block = *block_option, rate = *rate_option;
  if (with_sidechain && !with_input && sidechain.rate != static_cast<uint32_t>(rate))
    return fail(args.get("sidechain") + " runs at " + std::to_string(sidechain.rate) +
                " Hz, the rendering at " + std::to_string(rate) +
                " Hz: a sidechain must have the rendering's rate");
  if (with_input) note_channels(args.get("in"), input);
  if (with_sidechain) note_channels(args.get("sidechain"), sidechain);
  const size_t total =
      with_input ? input.frames() : static_cast<size_t>(std::ceil((notes_end(notes) + TAIL_SECONDS) * rate));
  std::vector<size_t> note_frames;
  for (const NoteEvent& e : notes) note_frames.push_back(static_cast<size_t>(std::llround(e.seconds * rate)));

  Bundle bundle;
  if (auto status = bundle.open(args.positional[0]); !status) return fail(status.error());
  Host host;
  Session session(host);
  if (auto status = session.create(bundle); !status) return fail(status.error());

  auto read_settings = read_params(args, session);
  if (!read_settings) return fail(read_settings.error());
  const std::vector<ParamSetting>& settings = *read_settings;
  if (auto status = session.activate(static_cast<double>(rate), 1, static_cast<uint32_t>(block)); !status)
    return fail(status.error());

  uint32_t in_ch = with_input ? channels_of(static_cast<uint32_t>(input.channels.size())) : 0;
  uint32_t sc_ch = with_sidechain ? channels_of(static_cast<uint32_t>(sidechain.channels.size())) : 0;
  BlockIo io(static_cast<uint32_t>(block), in_ch, sc_ch, 2);
  InputEvents events;
  OutputSink sink;
  Audio output;
  output.rate = static_cast<uint32_t>(rate);
  output.channels.assign(2, std::vector<float>(total));
  bool failed = false;

  auto status = session.run_audio([&](const clap_plugin* p) {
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
  if (!status) return fail(status.error());
  if (failed) return fail("the plug-in reported a processing error");
  if (host.restarts_requested) std::fprintf(stderr, "plenvor-host: the plug-in asked for a restart\n");
  if (auto written = write_wav(args.get("out"), output); !written) return fail(written.error());
  return 0;
}

}  // namespace plenvor::host
