// plenvor-kit: loads a drum kit folder (a "kit.json" and its samples) through the kit cache, as a
// sampler would, and prints what was loaded as JSON, or writes one stored sample as a WAV file.
//
//   plenvor-kit summary DIR [RATE]                        pads, layers, round robins, errors,
//                                                         bytes and load_ms
//   plenvor-kit sample DIR NOTE LAYER RR MIC OUT.wav [RATE]  one stored sample, 32-bit float
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/wav_writer.h"
#include "dsp/tonnell/kit/cache.h"
#include "json/value.h"
#include "json/write.h"

namespace {

namespace kit = plenvor::dsp::tonnell::kit;

int usage() {
  std::fprintf(stderr,
               "usage: plenvor-kit summary DIR [RATE]\n"
               "       plenvor-kit sample DIR NOTE LAYER RR MIC OUT.wav [RATE]\n");
  return 2;
}

// The kit of a folder through the cache, or null with the reason printed.
std::shared_ptr<const kit::Kit> load(const std::string& dir, double rate) {
  const kit::LoadSpec spec{dir, {}, {}, rate};
  kit::request(spec);
  const kit::Status s = kit::wait(spec.key(), std::chrono::seconds(600));
  if (const auto* ready = std::get_if<kit::Ready>(&s)) return ready->kit;
  if (const auto* failed = std::get_if<kit::Failed>(&s)) std::fprintf(stderr, "%s\n", failed->message.c_str());
  else std::fprintf(stderr, "the kit did not finish loading\n");
  return nullptr;
}

int summary(const kit::Kit& k) {
  plenvor::json::Value pads = plenvor::json::Value::array();
  size_t layers = 0, rrs = 0;
  for (const kit::Pad& p : k.pads) {
    plenvor::json::Value counts = plenvor::json::Value::array();
    for (const kit::Layer& l : p.layers) {
      counts.push_back(l.rrs.size());
      rrs += l.rrs.size();
    }
    layers += p.layers.size();
    pads.push_back(plenvor::json::Value{{"note", p.note}, {"name", p.name}, {"round_robins", counts}});
  }
  plenvor::json::Value out = plenvor::json::Value::object();
  out["name"] = k.manifest.name;
  out["mics"] = k.manifest.mics;
  out["pads"] = pads;
  out["layers"] = layers;
  out["round_robins"] = rrs;
  out["errors"] = k.errors;
  out["bytes"] = k.bytes;
  out["load_ms"] = k.load_ms;
  std::printf("%s\n", plenvor::json::write_pretty(out).c_str());
  return 0;
}

int sample(const kit::Kit& k, char** argv) {
  const int note = std::atoi(argv[0]);
  const size_t layer = std::strtoul(argv[1], nullptr, 10), rr = std::strtoul(argv[2], nullptr, 10);
  const std::string mic = argv[3];
  if (note < 0 || note > 127 || k.note_map[note] == kit::NO_PAD) {
    std::fprintf(stderr, "no pad plays note %d\n", note);
    return 1;
  }
  const kit::Pad& pad = k.pads[k.note_map[note]];
  size_t m = 0;
  while (m < k.manifest.mics.size() && k.manifest.mics[m] != mic) ++m;
  if (layer >= pad.layers.size() || rr >= pad.layers[layer].rrs.size() || m == k.manifest.mics.size() ||
      !pad.layers[layer].rrs[rr].pcms[m]) {
    std::fprintf(stderr, "no sample at layer %zu, round robin %zu, mic %s\n", layer, rr, mic.c_str());
    return 1;
  }
  const plenvor::dsp::tonnell::Pcm& pcm = *pad.layers[layer].rrs[rr].pcms[m];
  std::vector<std::vector<float>> channels(pcm.chans, std::vector<float>(pcm.frames));
  for (size_t c = 0; c < pcm.chans; ++c)
    for (size_t i = 0; i < pcm.frames; ++i) channels[c][i] = pcm.read(c, static_cast<double>(i));
  if (const auto written = plenvor::assets::write_wav(argv[4], channels, 32, pcm.rate); !written) {
    std::fprintf(stderr, "%s\n", written.error().message.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string command = argv[1];
  const bool is_summary = command == "summary" && argc <= 4;
  const bool is_sample = command == "sample" && (argc == 8 || argc == 9);
  if (!is_summary && !is_sample) return usage();
  const int rate_at = is_summary ? 3 : 8;
  const double rate = argc > rate_at ? std::atof(argv[rate_at]) : 48000.0;
  const auto k = load(argv[2], rate);
  if (!k) return 1;
  const int result = is_summary ? summary(*k) : sample(*k, argv + 3);
  kit::wait_for_loaders(std::chrono::seconds(60));
  return result;
}
