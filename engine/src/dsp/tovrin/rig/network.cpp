/*
 * Builds the two-channel runtime for rigs that carry a network and renders whole signals offline.
 * LearnedRt::make picks a builder, which loads the cabinet taps and a network into each channel,
 * then adds bridges if the rates differ. render drives only the first channel and first bridge,
 * sample by sample; when make answers null it falls back to one parametric channel with the
 * cabinet convolved afterwards.
 */
#include "dsp/tovrin/rig/network.h"

#include "dsp/tovrin/cab/cab.h"
#include "dsp/tovrin/rig/tovrin.h"
#include "dsp/tovrin/voicing.h"

namespace plenvor::tovrin::rig {
namespace {

void load_fir(Chan& c, std::span<const float> taps) { c.fir() = Cabinet::make(taps); }

std::unique_ptr<LearnedRt> capture_rt(const Rig& rig) {
  auto net = nam::Net::build(*rig.nam);
  if (!net) return nullptr;
  auto rt = std::make_unique<LearnedRt>();
  rt->net_rate = net->sample_rate;
  // Designed at the network's rate, not the host's, because the channel runs the cabinet inside
  // the bridge.
  const std::vector<float> fir =
      cab::min_phase(rig.cab_db, cab::fir_taps(rig.instrument, rt->net_rate), rt->net_rate);
  for (int side = 0; side < 2; ++side) {
    Chan& c = rt->chans.emplace_back(rt->net_rate);
    load_fir(c, fir);
    // Each side builds its own network: both settle on silence to the same state.
    auto own = side == 0 ? std::move(net) : nam::Net::build(*rig.nam);
    if (!own) return nullptr;
    c.set_network(std::nullopt, std::move(*own));
  }
  return rt;
}

std::unique_ptr<LearnedRt> learned_rt(const Rig& rig) {
  if (!rig.learned) return nullptr;
  const auto model = neural::Model::unpack(*rig.learned);
  if (!model) return nullptr;
  auto rt = std::make_unique<LearnedRt>();
  rt->net_rate = 48000.0f;
  for (int side = 0; side < 2; ++side) {
    Chan& c = rt->chans.emplace_back(rt->net_rate);
    load_fir(c, model->cab());
    c.set_network(neural::infer::Runtime(*model), std::nullopt);
  }
  return rt;
}

}  // namespace

// The choice rests on rig.nam being present, not on its building: a capture that fails answers
// null without trying the learned network.
std::unique_ptr<LearnedRt> LearnedRt::make(const Rig& rig, float host_rate) {
  auto rt = rig.nam ? capture_rt(rig) : learned_rt(rig);
  if (!rt) return nullptr;
  if (neural::infer::needs_bridge(host_rate, rt->net_rate)) {
    rt->bridges.emplace_back(host_rate, rt->net_rate);
    rt->bridges.emplace_back(host_rate, rt->net_rate);
  }
  return rt;
}

void LearnedRt::clear(bool forget) {
  for (Chan& c : chans) c.clear(forget);
  for (neural::infer::Bridge& b : bridges) b.clear();
}

namespace {

// Going through retarget gives offline renders the same ranges and gain laws as the live
// processor.
Knobs knobs_of(const Rig& rig, std::span<const float, RENDER_KNOBS> values) {
  dsp::LastValues<std::size(TOVRIN_PARAMS)> params{TOVRIN_PARAMS};
  for (size_t i = 0; i < RENDER_KNOBS; ++i) params.set(static_cast<uint32_t>(i), values[i]);
  return retarget(rig, params).knobs;
}

std::vector<float> render_parametric(const Rig& rig, const Knobs& knobs, std::span<const float> x, float rate) {
  const Voicing& voicing = voicing_of(rig);
  Chan ch(rate);
  // The channel plays with no cabinet blend and unit level, since both are applied below; the
  // level must come last so that it scales the dry and convolved parts alike.
  Knobs bare = knobs;
  bare.cab = 0.0f;
  bare.level = 1.0f;
  ch.configure(bare, voicing, rig.instrument);
  std::vector<float> y(x.begin(), x.end());
  ch.run(y, bare, bare, voicing);
  if (knobs.cab > 0.0005f) {
    const auto fir = cab::min_phase(rig.cab_db, cab::fir_taps(rig.instrument, rate), rate);
    const auto c = cab::convolve(y, fir);
    for (size_t i = 0; i < y.size(); ++i) y[i] = knobs.cab * c[i] + (1.0f - knobs.cab) * y[i];
  }
  for (float& v : y) v *= knobs.level;
  return y;
}

}  // namespace

std::vector<float> render(const Rig& rig, std::span<const float, RENDER_KNOBS> values, std::span<const float> x,
                          float rate) {
  const Knobs knobs = knobs_of(rig, values);
  auto rt = LearnedRt::make(rig, rate);
  if (!rt) return render_parametric(rig, knobs, x, rate);
  const Voicing& voicing = voicing_of(rig);
  Chan& ch = rt->chans[0];
  const size_t o = rt->latency();
  std::vector<float> out;
  out.reserve(x.size());
  ch.configure(knobs, voicing, rig.instrument);
  const auto tick = [&](float v) { return ch.tick(knobs, voicing, v); };
  // Runs o extra steps on zeros to push the tail out of the bridge, and drops the first o outputs.
  // With 5 input samples and a latency of 3, steps 0 to 7 run and steps 3 to 7 are kept, giving 5
  // samples.
  for (size_t j = 0; j < x.size() + o; ++j) {
    const float v = j < x.size() ? x[j] : 0.0f;
    const float y = rt->bridges.empty() ? tick(v) : rt->bridges[0].process(v, tick);
    if (j >= o) out.push_back(y);
  }
  return out;
}

}  // namespace plenvor::tovrin::rig
