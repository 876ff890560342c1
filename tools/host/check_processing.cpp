#include "host/check_processing.h"

#include <cmath>
#include <limits>
#include <map>

#include "host/validate_audio.h"

namespace plenvor::host {
namespace {

constexpr double SIGNAL_SECONDS = 0.5;
constexpr double FUZZ_RATE = 48000.0;
constexpr double FUZZ_SECONDS = 2.0;

// The same signal and blocks out of place and, where the ports allow it, in place: both finite
// and the same to the bit. Answers the instance that ran out of place.
std::unique_ptr<Fresh> both_ways(const Target& t, const std::vector<std::pair<clap_id, double>>& settings,
                                 double rate, const Signal& signal, const std::vector<Block>& plan,
                                 Findings& f) {
  auto apart = activated(t, settings, rate, f);
  if (!apart) return nullptr;
  const Rendered out = render(*apart, t.layout, signal, plan, false, f);
  if (!t.layout.in_place) return apart;
  auto shared = activated(t, settings, rate, f);
  if (!shared) return apart;
  const Rendered in = render(*shared, t.layout, signal, plan, true, f);
  expect_same(out, in, "in place against out of place", f);
  return apart;
}

Check at_rate(double rate) {
  return {"processing at " + std::to_string(static_cast<int>(rate)) +
              " Hz in place and out of place, blocks of 1 to 1024 frames: finite and alike",
          [rate](const Target& t, Rng& rng, Findings& f) {
            const auto settings = random_settings(t, rng);
            const auto frames = static_cast<size_t>(rate * SIGNAL_SECONDS);
            const Signal signal = make_signal(rng, rate, frames);
            both_ways(t, settings, rate, signal, random_blocks(rng, frames, MAX_BLOCK), f);
          }};
}

// A value a host might send: mostly inside the range, some beyond it, some far out, a few not
// numbers at all.
double fuzz_value(const clap_param_info& p, Rng& rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double span = p.max_value - p.min_value;
  const double roll = unit(rng);
  if (roll < 0.6) {
    double v = p.min_value + span * unit(rng);
    return p.flags & CLAP_PARAM_IS_STEPPED ? std::round(v) : v;
  }
  if (roll < 0.7) return unit(rng) < 0.5 ? p.min_value : p.max_value;
  if (roll < 0.85)
    return unit(rng) < 0.5 ? p.min_value - span * 3.0 * unit(rng) : p.max_value + span * 3.0 * unit(rng);
  if (roll < 0.95) return unit(rng) < 0.5 ? -1e300 : 1e9;
  const double odd[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN()};
  return odd[static_cast<size_t>(unit(rng) * 3) % 3];
}

// Sample-accurate value events at random frames of random blocks, now and then through an
// active flush instead; afterwards each parameter reports what the last value sent for it becomes
// through the plug-in's own cleaning.
void fuzz(const Target& t, Rng& rng, Findings& f) {
  if (t.params.empty()) return;
  const auto frames = static_cast<size_t>(FUZZ_RATE * FUZZ_SECONDS);
  const Signal signal = make_signal(rng, FUZZ_RATE, frames);
  auto plan = random_blocks(rng, frames, MAX_BLOCK);
  std::uniform_int_distribution<size_t> which(0, t.params.size() - 1);
  std::uniform_int_distribution<int> count(0, 6), one_in(0, 7);
  const clap_id unknown = unknown_id(t);
  std::map<clap_id, double> last;
  for (auto& block : plan) {
    std::uniform_int_distribution<uint32_t> frame(0, block.frames - 1);
    block.flush_first = one_in(rng) == 0;
    for (int k = count(rng); k > 0; --k) {
      // An unknown id now and then, which the plug-in ignores.
      if (one_in(rng) == 0) {
        block.events.push_back({block.flush_first ? 0 : frame(rng), unknown, 0.0});
        continue;
      }
      const clap_param_info& p = t.params[which(rng)];
      block.events.push_back({block.flush_first ? 0 : frame(rng), p.id, fuzz_value(p, rng)});
    }
    std::stable_sort(block.events.begin(), block.events.end(),
                     [](const ParamEvent& a, const ParamEvent& b) { return a.time < b.time; });
    for (const auto& e : block.events)
      if (e.id != unknown) last[e.id] = e.value;
  }
  auto fuzzed = both_ways(t, {}, FUZZ_RATE, signal, plan, f);

  // What the instance reports after the run against a fresh instance given the same last values.
  auto reference = t.fresh(f);
  if (!fuzzed || !reference) return;
  std::vector<std::pair<clap_id, double>> values(last.begin(), last.end());
  const std::vector<double> want = set_and_read(*reference, values, f);
  auto* params = params_of(*fuzzed, f);
  if (!params) return;
  for (size_t i = 0; i < values.size(); ++i) {
    double got = NAN;
    params->get_value(fuzzed->plugin(), values[i].first, &got);
    f.expect(got == want[i], param_name(t, values[i].first) + " reports " + std::to_string(got) +
                                 " after automation, a flush of the same last value gives " +
                                 std::to_string(want[i]));
  }
}

// One instance's run, played alone or in turns.
struct Part {
  Signal signal;
  std::vector<Block> plan;
};
std::vector<Part> in_turns(const Signal& signal, const std::vector<Block>& plan, size_t turns) {
  std::vector<Part> parts(turns);
  size_t at = 0;
  for (size_t b = 0; b < plan.size(); ++b) {
    const size_t turn = b * turns / plan.size();
    parts[turn].plan.push_back(plan[b]);
  }
  for (auto& part : parts) {
    size_t n = 0;
    for (const auto& block : part.plan) n += block.frames;
    part.signal = slice(signal, at, n);
    at += n;
  }
  return parts;
}

// Two instances with their own settings and signals taking turns in short runs, as tracks of a
// host share its audio threads: each gives the output it gives alone, so they share no state.
void two_instances(const Target& t, Rng& rng, Findings& f) {
  constexpr size_t TURNS = 6;
  const auto frames = static_cast<size_t>(FUZZ_RATE * SIGNAL_SECONDS);
  std::unique_ptr<Fresh> alone[2], together[2];
  std::vector<Part> parts[2];
  Rendered want[2], got[2];
  for (int i = 0; i < 2; ++i) {
    const auto settings = random_settings(t, rng);
    const Signal signal = make_signal(rng, FUZZ_RATE, frames);
    const auto plan = random_blocks(rng, frames, MAX_BLOCK);
    alone[i] = activated(t, settings, FUZZ_RATE, f);
    together[i] = activated(t, settings, FUZZ_RATE, f);
    if (!alone[i] || !together[i]) return;
    want[i] = render(*alone[i], t.layout, signal, plan, false, f);
    parts[i] = in_turns(signal, plan, TURNS);
    got[i].resize(want[i].size());
  }
  for (size_t turn = 0; turn < TURNS; ++turn)
    for (int i = 0; i < 2; ++i) {
      const Rendered out =
          render(*together[i], t.layout, parts[i][turn].signal, parts[i][turn].plan, false, f);
      for (size_t c = 0; c < out.size(); ++c) got[i][c].insert(got[i][c].end(), out[c].begin(), out[c].end());
    }
  for (int i = 0; i < 2; ++i)
    expect_same(got[i], want[i], "instance " + std::to_string(i + 1) + " in turns", f);
}

}  // namespace

std::vector<Check> processing_checks() {
  std::vector<Check> checks;
  for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) checks.push_back(at_rate(rate));
  checks.push_back(
      {"parameter fuzzing: sample-accurate value events, out-of-range values, active flushes", fuzz});
  checks.push_back({"two instances taking turns: each the output it gives alone", two_instances});
  return checks;
}

}  // namespace plenvor::host
