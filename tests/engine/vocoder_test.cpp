// The vocoder processor: espeak-ng speech through it on a saw carrier, the band-count fade,
// freeze, the gate, the sidechain carrier and its fallback, notes from MIDI and from a sung
// melody, the formant glide, the key settings, real-time safety and recovery from bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "dsp/channel_messages.h"
#include "dsp/tap.h"
#include "dsp/vocoder/vocoder.h"
#include "dsp/vocoder/vocoder_params.h"
#include "host/wav.h"
#include "support/alloc_guard.h"
#include "support/fft_power.h"
#include "support/signal.h"

namespace {

using namespace plenvor::dsp::vocoder;
using plenvor::dsp::MidiEvent;
using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using plenvor::dsp::Sidechain;
using plenvor::test::Stereo;

constexpr float SR = 48000.0f;

Vocoder made(const ParamMap& params, float sr = SR) {
  Vocoder v;
  v.prepare(sr, 1024);
  v.set_params(params);
  return v;
}

// A voice-like tone: three harmonics of `hz`.
std::vector<float> tone(double hz, size_t frames, double amplitude = 0.3, float sr = SR) {
  std::vector<float> v(frames);
  for (size_t i = 0; i < frames; ++i) {
    const double p = 2.0 * M_PI * hz * double(i) / sr;
    v[i] = float(amplitude * (std::sin(p) + 0.5 * std::sin(2.0 * p) + 0.25 * std::sin(3.0 * p)));
  }
  return v;
}

// Frames [at, at + n) of the buffers, as far as they reach.
void process(Vocoder& v, std::vector<float>& l, std::vector<float>& r, size_t at, size_t n,
             ProcessCtx ctx = {}) {
  n = std::min(n, l.size() - at);
  v.process(std::span(l).subspan(at, n), std::span(r).subspan(at, n), ctx);
}

double rms(std::span<const float> x) {
  double s = 0.0;
  for (float v : x) s += double(v) * v;
  return x.empty() ? 0.0 : std::sqrt(s / double(x.size()));
}

// Log energies of frames of `size` samples (hop 10 ms) in octave bands from 250 Hz to 4 kHz.
std::vector<std::vector<double>> band_energies(std::span<const float> x, double rate, size_t size) {
  const double edges[] = {250, 500, 1000, 2000, 4000};
  std::vector<std::vector<double>> out(4);
  const size_t hop = size_t(rate * 0.01);
  for (size_t at = 0; at + size <= x.size(); at += hop) {
    const auto s = plenvor::test::spectrum(x.subspan(at, size), size, rate);
    for (size_t b = 0; b < 4; ++b)
      out[b].push_back(10.0 * std::log10(s.band_power(edges[b], edges[b + 1]) + 1e-12));
  }
  return out;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b, const std::vector<bool>& use) {
  double ma = 0, mb = 0, n = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (use[i]) ma += a[i], mb += b[i], n += 1;
  ma /= n, mb /= n;
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (use[i])
      sab += (a[i] - ma) * (b[i] - mb), saa += (a[i] - ma) * (a[i] - ma), sbb += (b[i] - mb) * (b[i] - mb);
  return sab / std::sqrt(saa * sbb);
}

// The mean over the bands of the correlation between the voice's band energies and the output's,
// over the frames where the voice speaks (its loudest band within `floor_db` of its loudest
// frame). Frames of about 46 ms at 22.05 kHz: close to the followers' 60 ms release, so the
// measure compares envelopes rather than the carrier's own ripple.
double speech_correlation(std::span<const float> voice, std::span<const float> out, double rate,
                          size_t size = 1024, double floor_db = 40.0) {
  const auto a = band_energies(voice, rate, size), b = band_energies(out, rate, size);
  std::vector<bool> speaking(a[0].size());
  double top = -1e9;
  for (size_t i = 0; i < speaking.size(); ++i) top = std::max({top, a[0][i], a[1][i], a[2][i], a[3][i]});
  for (size_t i = 0; i < speaking.size(); ++i)
    speaking[i] = std::max({a[0][i], a[1][i], a[2][i], a[3][i]}) > top - floor_db;
  double sum = 0.0;
  for (size_t band = 0; band < 4; ++band) sum += correlation(a[band], b[band], speaking);
  return sum / 4.0;
}

TEST(Vocoder, SpeechShapesASawCarrier) {
  auto read = plenvor::host::read_wav(std::string(PLENVOR_TEST_DATA) + "/pitch_voice.wav");
  ASSERT_TRUE(read) << read.error().message;
  const float rate = float(read->rate);
  const std::vector<float>& voice = read->channels[0];
  const ParamMap params = {{"notes", 1},  {"chord", 0}, {"root", 48},      {"wave", 0},
                           {"detune", 0}, {"noise", 0}, {"consonants", 0}, {"width", 0}};
  auto vocoded = [&](const std::vector<float>& in) {
    Vocoder v = made(params, rate);
    Stereo s{in, in};
    plenvor::test::run(v, s, rate);
    return s.left;
  };
  const auto out = vocoded(voice);
  // The speech's band envelopes reappear on the carrier: within the speech (silences left out, where
  // agreement is easy) the band levels correlate at about 0.7, while a carrier shaped by other
  // words with the same spectrum (the speech reversed) gives about -0.1: no relation. The bounds
  // 0.55 and 0.25 keep a margin from both, and a vocoder that imposed the wrong bands or no
  // envelope at all falls to the control's side.
  const double shaped = speech_correlation(voice, out, rate);
  std::vector<float> reversed(voice.rbegin(), voice.rend());
  const double unrelated = speech_correlation(voice, vocoded(reversed), rate);
  RecordProperty("shaped", std::to_string(shaped));
  RecordProperty("unrelated", std::to_string(unrelated));
  EXPECT_GT(shaped, 0.55);
  EXPECT_LT(unrelated, 0.25);
  // And what sounds is the carrier: its 130.8 Hz fundamental (C3) leads the output's spectrum.
  const auto s = plenvor::test::spectrum(out, 65536, rate);
  EXPECT_NEAR(s.peak_hz(100.0, 170.0), 130.81, 1.0);
}

TEST(Vocoder, BandCountChangeFadesAndRangeChangeDoesNot) {
  Vocoder v = made({{"notes", 1}});
  auto in = plenvor::test::pink_noise(7, size_t(SR), 0.3);
  std::vector<float> l = in, r = in;
  size_t at = 0;
  for (; at < 24000; at += 16) process(v, l, r, at, 16);
  EXPECT_EQ(v.fade(), 1.0f);
  ParamMap p = {{"notes", 1}, {"bands", 12}};
  v.set_params(p);
  // Frame by frame: down to silence within about 10 ms (a 1.5 ms time constant to 0.001), rebuilt
  // with 12 bands there, and back within as long again.
  float lowest = 1.0f;
  size_t dipped = 0;
  for (; at < 24000 + 1200; ++at) {
    process(v, l, r, at, 1);
    if (v.fade() < lowest) lowest = v.fade(), dipped = at;
  }
  EXPECT_LT(lowest, 0.0011f);
  EXPECT_NEAR(double(dipped - 24000), 1.5e-3 * SR * std::log(1000.0), 16.0);
  EXPECT_EQ(v.bank().active, 12u);
  EXPECT_GT(v.fade(), 0.999f);
  EXPECT_LT(rms(std::span(l).subspan(dipped - 8, 16)), 0.02 * rms(std::span(l).subspan(20000, 4000)));
  for (; at < 28000; at += 16) process(v, l, r, at, 16);
  // Moving the range alone rebuilds at once without a dip.
  p["low_hz"] = 200;
  v.set_params(p);
  EXPECT_EQ(v.bank().built_low, 200.0f);
  for (float last = v.fade(); at < 34000; at += 16) {
    process(v, l, r, at, 16);
    ASSERT_GE(v.fade(), last);
    last = v.fade();
  }
}

TEST(Vocoder, FreezeHoldsTheVowelAndTheGateClosesOnSilence) {
  for (const bool freeze : {false, true}) {
    Vocoder v = made({{"notes", 1}});
    auto in = tone(220.0, size_t(2 * SR));
    std::fill(in.begin() + 24000, in.end(), 0.0f);
    std::vector<float> l = in, r = in;
    for (size_t at = 0; at < 24000; at += 256) process(v, l, r, at, 256);
    // Frozen as the voice stops: the vowel keeps sounding.
    if (freeze) v.set_params({{"notes", 1}, {"freeze", 1}});
    for (size_t at = 24000; at < in.size(); at += 256) process(v, l, r, at, 256);
    const double sounding = rms(std::span(l).subspan(12000, 12000));
    const double after = rms(std::span(l).subspan(84000, 12000));
    if (freeze) {
      EXPECT_GT(v.gate(), 0.999f);
      EXPECT_GT(after, 0.3 * sounding);
    } else {
      // Shut 80 ms (the gate's fall) after the voice's level drops below -60 dBFS.
      EXPECT_LT(v.gate(), 1e-6f);
      EXPECT_LT(after, 1e-6 * sounding);
    }
  }
  // Gate -20 dB with a quiet voice: the wet part is silent while the dry part still passes.
  Vocoder v = made({{"notes", 1}, {"gate_db", -20}, {"mix", 0.5}});
  auto in = tone(220.0, size_t(SR / 2), 0.01);
  std::vector<float> l = in, r = in;
  for (size_t at = 0; at < in.size(); at += 256) process(v, l, r, at, 256);
  for (size_t i = 12000; i < in.size(); ++i) ASSERT_NEAR(l[i], 0.5f * in[i], 1e-6f) << i;
}

TEST(Vocoder, MixZeroIsTheInputTimesTheOutputGain) {
  Vocoder v = made({{"mix", 0}, {"output_db", 6}});
  auto in = plenvor::test::pink_noise(3, 4800, 0.3);
  std::vector<float> l = in, r = in;
  process(v, l, r, 0, in.size());
  const float gain = std::pow(10.0f, 6.0f / 20.0f);
  for (size_t i = 0; i < in.size(); ++i) ASSERT_FLOAT_EQ(l[i], in[i] * gain) << i;
}

TEST(Vocoder, SidechainCarrierAndItsFallback) {
  const auto voice = tone(220.0, 24000);
  const auto meter = [](const Vocoder& v) { return v.tap()->meter(Vocoder::METER_SIDECHAIN); };
  // Chosen but not routed: the synth plays.
  {
    Vocoder v = made({{"carrier", 1}, {"notes", 1}});
    std::vector<float> l = voice, r = voice;
    process(v, l, r, 0, l.size());
    EXPECT_EQ(meter(v), 0.0f);
    EXPECT_GT(rms(std::span(l).subspan(12000)), 0.01);
  }
  // Routed: the sidechain speaks; silent, it makes the output silent.
  for (const float level : {0.0f, 0.3f}) {
    Vocoder v = made({{"carrier", 1}, {"notes", 1}, {"noise", 0}, {"consonants", 0}});
    std::vector<float> l = voice, r = voice;
    const auto carrier = plenvor::test::pink_noise(5, l.size(), level);
    ProcessCtx ctx;
    ctx.sidechain = Sidechain{carrier, carrier};
    process(v, l, r, 0, l.size(), ctx);
    EXPECT_EQ(meter(v), 1.0f);
    if (level == 0.0f) {
      EXPECT_LT(rms(std::span(l).subspan(12000)), 1e-6);
    }
    else
      EXPECT_GT(rms(std::span(l).subspan(12000)), 0.01);
  }
}

TEST(Vocoder, ShortSidechainIsReadOnlyAsFarAsItGoes) {
  const auto voice = tone(220.0, 256);
  // A sidechain of 100 frames inside a longer buffer whose remainder must never be read.
  std::vector<float> key(256, 1e6f);
  const auto noise = plenvor::test::pink_noise(5, 100, 0.3);
  std::copy(noise.begin(), noise.end(), key.begin());
  std::vector<float> padded(256, 0.0f);
  std::copy(noise.begin(), noise.end(), padded.begin());
  auto render = [&](std::span<const float> carrier) {
    Vocoder v = made({{"carrier", 1}});
    std::vector<float> l = voice, r = voice;
    ProcessCtx ctx;
    ctx.sidechain = Sidechain{carrier, carrier};
    process(v, l, r, 0, 256, ctx);
    return l;
  };
  const auto shortened = render(std::span(key).first(100));
  const auto silence_beyond = render(padded);
  for (size_t i = 0; i < 256; ++i) ASSERT_EQ(shortened[i], silence_beyond[i]) << i;
}

TEST(Vocoder, FormantGlidesAt60SemitonesASecond) {
  Vocoder v = made({});
  std::vector<float> l(48000), r(48000);
  size_t at = 0;
  process(v, l, r, at, 16);
  at += 16;
  v.set_params({{"formant", 12}});
  for (; at < size_t(0.19 * SR) + 16; at += 16) process(v, l, r, at, 16);
  EXPECT_LT(v.formant_state(), 12.0f);
  EXPECT_EQ(v.bank().built_formant, v.formant_state());  // rebuilt on the way
  for (; at < size_t(0.21 * SR) + 16; at += 16) process(v, l, r, at, 16);
  EXPECT_EQ(v.formant_state(), 12.0f);
  EXPECT_EQ(v.bank().built_formant, 12.0f);
}

TEST(Vocoder, KeyFromParametersOrTheProject) {
  struct Case {
    ParamMap params;
    unsigned key, scale;
  };
  const Case cases[] = {
      {{{"key", 2}, {"scale", 1}}, 2, 1},
      {{{"key", 2}, {"scale", 1}, {"_pkey", -1}, {"_pscale", 0}}, 2, 1},  // the project names no key
      {{{"key", 2}, {"scale", 1}, {"_pkey", 9}}, 9, 2},                   // no project scale: chromatic
      {{{"_pkey", 9}, {"_pscale", 13}}, 9, 12},                           // custom: melodic minor
      {{{"_pkey", 4.7}, {"_pscale", 3}}, 4, 3},
      {{{"follow_project", 0}, {"key", 5}, {"_pkey", 9}, {"_pscale", 3}}, 5, 0},
  };
  for (const Case& c : cases) {
    Vocoder v = made(c.params);
    EXPECT_EQ(v.settings().carrier.key, c.key);
    EXPECT_EQ(v.settings().carrier.mask, plenvor::dsp::tune::mask_of(c.key, c.scale))
        << c.key << " " << c.scale;
  }
}

MidiEvent event(uint32_t frame, uint8_t status, uint8_t key, uint8_t velocity) {
  return {frame, {status, key, velocity}, 3};
}

TEST(Vocoder, NotesAtTheBlockEndAreAppliedThere) {
  Vocoder v = made({{"notes", 2}});
  std::vector<float> l(64), r(64);
  std::vector<MidiEvent> events = {event(10, 0x90, 60, 100), event(64, 0x90, 64, 100),
                                   event(90, 0x80, 60, 0)};
  ProcessCtx ctx;
  ctx.midi = events;
  process(v, l, r, 0, 64, ctx);
  // The note-on at the end sounds, and the note-off beyond it is not lost (no stuck note).
  bool held64 = false;
  for (const CarrierVoice& voice : v.carrier().voices) {
    if (voice.note == 64) held64 = true;
    EXPECT_NE(voice.note, 60);
  }
  EXPECT_TRUE(held64);
  // A block of no frames applies its notes too, and changes nothing else.
  events = {event(0, 0x80, 64, 0)};
  ctx.midi = events;
  const float gate = v.gate();
  v.process({}, {}, ctx);
  for (const CarrierVoice& voice : v.carrier().voices) EXPECT_EQ(voice.target_level, 0.0f);
  EXPECT_EQ(v.gate(), gate);
}

TEST(Vocoder, SwitchingTheNoteSourceReleasesTheChord) {
  Vocoder v = made({{"notes", 1}});
  std::vector<float> l(9600), r(9600);
  process(v, l, r, 0, 4800);
  EXPECT_GT(v.carrier().presence, 0.99f);
  v.set_params({{"notes", 2}});
  process(v, l, r, 4800, 4800);
  for (const CarrierVoice& voice : v.carrier().voices) EXPECT_EQ(voice.target_level, 0.0f);
  std::vector<float> rest(48000), rest_r(48000);
  process(v, rest, rest_r, 0, rest.size());
  EXPECT_EQ(v.carrier().presence, 0.0f);
}

TEST(Vocoder, HarmonyFollowsASungMelody) {
  Vocoder v = made({{"notes", 3}});
  const double notes[] = {64, 65, 67, 62, 69};
  for (const double n : notes) {
    auto in = tone(440.0 * std::pow(2.0, (n - 69.0) / 12.0), size_t(SR * 0.8), 0.2);
    std::vector<float> l = in, r = in;
    for (size_t at = 0; at < in.size(); at += 256) process(v, l, r, at, 256);
    const uint32_t classes = uint32_t(v.tap()->meter(Vocoder::METER_CLASSES));
    EXPECT_NEAR(v.detected_pitch(), n, 0.2);
    EXPECT_TRUE(classes & (1u << (int(n) % 12))) << "sang " << n << ", chord classes " << classes;
    EXPECT_EQ(std::popcount(classes), 3) << n;
  }
}

TEST(Vocoder, TapShowsTheBandsFiftyTimesASecond) {
  Vocoder v = made({{"notes", 1}, {"bands", 12}});
  auto in = tone(220.0, size_t(SR));
  std::vector<float> l = in, r = in;
  for (size_t at = 0; at < in.size(); at += 256) process(v, l, r, at, 256);
  const auto tap = v.tap();
  EXPECT_EQ(tap->meter(Vocoder::METER_BANDS), 12.0f);
  EXPECT_EQ(tap->meter(Vocoder::METER_GATE), v.gate());
  EXPECT_NEAR(tap->hist_rate(), 50.0f, 1e-3f);
  EXPECT_GT(tap->meter(Vocoder::METER_INPUT_PEAK), 0.4f);
  // 32 values per display frame, a frame every 60 control ticks (50 a second at 48 kHz).
  const auto& envelopes = tap->ring(Vocoder::RING_ENVELOPES);
  EXPECT_EQ(envelopes.written(), 32u * (in.size() / (16 * 60)));
  std::vector<float> last(32);
  envelopes.latest(last);
  for (size_t k = 12; k < 32; ++k) EXPECT_EQ(last[k], 0.0f) << k;
  EXPECT_GT(*std::max_element(last.begin(), last.begin() + 12), 0.001f);
}

TEST(Vocoder, ResetPlaysAsAFreshInstance) {
  const ParamMap params = {{"bands", 13}, {"formant", -5}, {"mix", 0.7}, {"notes", 0}};
  const auto in = tone(196.0, 24000);
  Vocoder played = made(params), fresh = made(params);
  std::vector<float> l = in, r = in;
  process(played, l, r, 0, 9000);
  played.reset();
  std::vector<float> a = in, ar = in, b = in, br = in;
  for (size_t at = 0; at < in.size(); at += 100) process(played, a, ar, at, 100);
  for (size_t at = 0; at < in.size(); at += 100) process(fresh, b, br, at, 100);
  for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(a[i], b[i]) << i;
}

TEST(Vocoder, AudioThreadNeverAllocates) {
  Vocoder v = made({});
  const ParamMap params = plenvor::dsp::default_params("vocoder");
  ParamMap changed = params;
  changed["bands"] = 32;
  changed["notes"] = 2;
  auto in = tone(220.0, 4096);
  std::vector<float> l = in, r = in, key = in;
  std::vector<MidiEvent> events = {event(3, 0x90, 60, 100), event(300, 0x80, 60, 0)};
  ProcessCtx ctx;
  ctx.midi = events;
  ctx.sidechain = Sidechain{key, key};
  EXPECT_NO_ALLOC(v.set_params(params));
  EXPECT_NO_ALLOC(process(v, l, r, 0, 2048, ctx));
  EXPECT_NO_ALLOC(v.set_params(changed));
  EXPECT_NO_ALLOC(process(v, l, r, 2048, 2048, ctx));
  EXPECT_NO_ALLOC(v.reset());
}

TEST(Vocoder, RecoversFromANonFiniteSample) {
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Vocoder v = made({{"notes", 1}});
    auto in = tone(220.0, 48000);
    in[24000] = bad;
    std::vector<float> l = in, r = in;
    for (size_t at = 0; at < in.size(); at += 256) process(v, l, r, at, 256);
    for (size_t i = 24256; i < in.size(); ++i) ASSERT_TRUE(std::isfinite(l[i])) << i;
    EXPECT_NEAR(rms(std::span(l).subspan(40000, 8000)), rms(std::span(l).subspan(12000, 8000)),
                0.2 * rms(std::span(l).subspan(12000, 8000)));
  }
}

}  // namespace
