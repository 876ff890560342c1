#include "tovrin/nam/cost.h"

#include <cmath>
#include <string>

namespace plenvor::tovrin::nam {

namespace {

// Seconds per sample: a fixed part (activations, copies, the loop itself) and a part per
// multiply-add, each line through two sizes bench_nam measured on a shared 8-core x86-64 machine
// under load (the build users install): WaveNets in runs of 64 at feather size (3,396 multiply-adds,
// 0.426 µs) and standard size (13,320, 0.96 µs); LSTMs of 1 x 24 (2,424, 0.477 µs) and 1 x 96
// (37,344, 3.906 µs); Linear models of 256 taps (0.154 µs) and 2048 taps (1.242 µs), whose
// products are one serial sum.
struct Line {
  double fixed;
  double per_mac;
};

constexpr Line WAVENET{0.24e-6, 0.054e-9};
constexpr Line LSTM{0.24e-6, 0.098e-9};
constexpr Line LINEAR{0.0, 0.61e-9};

uint64_t array_macs(const Array& a) {
  uint64_t n = a.rechannel.size() + a.head_rechannel.size();
  for (const Layer& l : a.layers) n += l.conv.size() + l.out_1x1.size();
  return n;
}

Line line_of(const Kind& kind) {
  if (std::holds_alternative<WaveNet>(kind)) return WAVENET;
  if (std::holds_alternative<Lstm>(kind)) return LSTM;
  return LINEAR;
}

// 3400 for 3412.5, 12.5 for 12.46: what a person reads as "about".
std::string about_percent(double share) {
  const double percent = share * 100.0;
  const double rounded = percent >= 10.0 ? std::round(percent) : std::round(percent * 10.0) / 10.0;
  std::string text = std::to_string(rounded);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

uint64_t macs_per_sample(const Kind& kind) {
  if (const auto* w = std::get_if<WaveNet>(&kind)) {
    uint64_t n = 0;
    for (const Array& a : w->arrays) n += array_macs(a);
    return n;
  }
  if (const auto* l = std::get_if<Lstm>(&kind)) {
    uint64_t n = l->head_w.size();
    for (const Cell& c : l->cells) n += c.w.size();
    return n;
  }
  return std::get<Linear>(kind).taps.size();
}

double core_share(const Kind& kind, double rate) {
  const Line line = line_of(kind);
  return rate * (line.fixed + line.per_mac * static_cast<double>(macs_per_sample(kind)));
}

Status within_budget(const Kind& kind, double rate) {
  const double share = core_share(kind, rate);
  if (share <= MAX_CORE_SHARE) return {};
  return Error{"this capture is too heavy to play live: it would take about " + about_percent(share) +
               " % of a processor core at " + std::to_string(static_cast<long long>(std::lround(rate))) + " Hz (" +
               std::to_string(macs_per_sample(kind)) + " multiply-adds a sample); Tovrin plays captures that take " +
               "at most " + about_percent(MAX_CORE_SHARE) + " %"};
}

}  // namespace plenvor::tovrin::nam
