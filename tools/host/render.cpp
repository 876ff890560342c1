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
#include "param_args.h"
#include "session.h"
#include "wav.h"

namespace plenvor::host {
namespace {

constexpr const char* USAGE =
    "render BUNDLE --in FILE.wav [--sidechain FILE.wav] [--param name=value ...] --out FILE.wav "
    "[--block N] [--rate R]";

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

}  // namespace

int cmd_render(const Args& args) {
  if (args.positional.size() != 1 || !args.has("in") || !args.has("out")) return usage(USAGE);
  auto read_input = read_wav(args.get("in"));
  if (!read_input) return fail(read_input.error());
  const Audio& input = *read_input;
  Audio sidechain;
  const bool with_sidechain = args.has("sidechain");
  if (with_sidechain) {
    auto read_sidechain = read_wav(args.get("sidechain"));
    if (!read_sidechain) return fail(read_sidechain.error());
    sidechain = std::move(*read_sidechain);
    if (sidechain.rate != input.rate)
      return fail(args.get("sidechain") + " runs at " + std::to_string(sidechain.rate) +
                  " Hz, the input at " + std::to_string(input.rate) +
                  " Hz: a sidechain must have the input's rate");
  }
  // The header's rate stands in for --rate, within the same limits.
  if (!args.has("rate") && (input.rate < LOWEST_RATE || input.rate > HIGHEST_RATE))
    return fail(args.get("in") + " has a rate of " + std::to_string(input.rate) + " Hz; plug-ins run at " +
                std::to_string(LOWEST_RATE) + " to " + std::to_string(HIGHEST_RATE) + " Hz");
  auto block = read_count(args, "block", 1, 1 << 16, 256);
  if (!block) return fail(block.error());
  auto rate = read_count(args, "rate", LOWEST_RATE, HIGHEST_RATE, input.rate);
  if (!rate) return fail(rate.error());
  note_channels(args.get("in"), input);
  if (with_sidechain) note_channels(args.get("sidechain"), sidechain);

  Bundle bundle;
  if (auto status = bundle.open(args.positional[0]); !status) return fail(status.error());
  Host host;
  Session session(host);
  if (auto status = session.create(bundle); !status) return fail(status.error());

  auto settings = read_params(args, session);
  if (!settings) return fail(settings.error());
  ParamEvents first_block;
  add_events(*settings, first_block);
  if (auto status = session.activate(static_cast<double>(*rate), 1, static_cast<uint32_t>(*block)); !status)
    return fail(status.error());

  const auto frames_per_block = static_cast<uint32_t>(*block);
  uint32_t in_ch = channels_of(static_cast<uint32_t>(input.channels.size()));
  uint32_t sc_ch = with_sidechain ? channels_of(static_cast<uint32_t>(sidechain.channels.size())) : 0;
  BlockIo io(frames_per_block, in_ch, sc_ch, 2);
  ParamEvents none;
  OutputSink sink;
  Audio output;
  output.rate = static_cast<uint32_t>(*rate);
  output.channels.assign(2, std::vector<float>(input.frames()));
  bool failed = false;

  auto status = session.run_audio([&](const clap_plugin* p) {
    size_t total = input.frames();
    for (size_t at = 0; at < total; at += frames_per_block) {
      auto n = static_cast<uint32_t>(std::min<size_t>(frames_per_block, total - at));
      feed(input, at, n, in_ch, io.inputs());
      feed(sidechain, at, n, sc_ch, io.sidechains());
      const ParamEvents& events = at == 0 ? first_block : none;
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
