// plenvor-nam: reads a capture file as the amp rig's load command does and prints its summary, or
// runs its bare network (no tone stack, no cabinet) over a WAV file at the capture's own rate.
//
//   plenvor-nam about FILE.nam               the one-line summary, or why the file cannot be played
//   plenvor-nam run FILE.nam IN.wav OUT.wav  the first channel of IN through the settled network,
//                                            written as 32-bit float at the capture's rate
//
// A refusal prints its sentence and exits with status 1.
#include <cstdio>
#include <string>
#include <vector>

#include "assets/decode.h"
#include "assets/wav_writer.h"
#include "tovrin/nam/capture.h"
#include "tovrin/nam/file_text.h"
#include "tovrin/nam/net.h"

namespace {

namespace nam = plenvor::tovrin::nam;

int usage() {
  std::fprintf(stderr,
               "usage: plenvor-nam about FILE.nam\n"
               "       plenvor-nam run FILE.nam IN.wav OUT.wav\n");
  return 2;
}

int refuse(const std::string& message) {
  std::printf("%s\n", message.c_str());
  return 1;
}

int run(const nam::Capture& capture, const std::string& in_path, const std::string& out_path) {
  auto net = nam::Net::build(capture);
  if (!net) return refuse(net.error().message);
  auto in = plenvor::assets::decode(in_path);
  if (!in) return refuse(in.error().message);
  std::vector<std::vector<float>> out(1);
  out[0].reserve(in->channels[0].size());
  for (const float x : in->channels[0]) out[0].push_back(net->tick(x));
  const plenvor::Status written = plenvor::assets::write_wav(out_path, out, 32, capture.play_rate());
  if (!written) return refuse(written.error().message);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string command = argv[1], path = argv[2];
  if (!((command == "about" && argc == 3) || (command == "run" && argc == 5))) return usage();
  auto text = nam::read_capture_text(path);
  if (!text) return refuse(text.error().message);
  auto capture = nam::Capture::parse(*text, path);
  if (!capture) return refuse(capture.error().message);
  if (command == "about") {
    std::printf("%s\n", capture->about().c_str());
    return 0;
  }
  return run(*capture, argv[3], argv[4]);
}
