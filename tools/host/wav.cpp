#include "wav.h"

#include <sndfile.h>

namespace plenvor::host {

Result<Audio> read_wav(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return Error{"cannot read " + path + ": " + sf_strerror(nullptr)};
  if (info.channels < 1 || info.samplerate < 1) {
    sf_close(f);
    return Error{path + " holds no audio"};
  }
  std::vector<float> interleaved(static_cast<size_t>(info.frames) * info.channels);
  sf_count_t got = sf_readf_float(f, interleaved.data(), info.frames);
  sf_close(f);
  Audio out;
  out.rate = static_cast<uint32_t>(info.samplerate);
  out.channels.assign(info.channels, std::vector<float>(static_cast<size_t>(got)));
  for (sf_count_t i = 0; i < got; ++i)
    for (int c = 0; c < info.channels; ++c) out.channels[c][i] = interleaved[i * info.channels + c];
  return out;
}

Status write_wav(const std::string& path, const Audio& audio) {
  if (audio.channels.empty()) return Error{"nothing to write to " + path};
  SF_INFO info{};
  info.samplerate = static_cast<int>(audio.rate);
  info.channels = static_cast<int>(audio.channels.size());
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return Error{"cannot write " + path + ": " + sf_strerror(nullptr)};
  size_t n = audio.frames(), ch = audio.channels.size();
  std::vector<float> interleaved(n * ch);
  for (size_t i = 0; i < n; ++i)
    for (size_t c = 0; c < ch; ++c) interleaved[i * ch + c] = audio.channels[c][i];
  sf_count_t put = sf_writef_float(f, interleaved.data(), static_cast<sf_count_t>(n));
  sf_close(f);
  if (put != static_cast<sf_count_t>(n)) return Error{"short write to " + path};
  return {};
}

}  // namespace plenvor::host
