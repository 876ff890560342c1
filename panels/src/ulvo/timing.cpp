/*
 * Gathers the panel's frame times and, once FRAMES of them are in, prints one summary and starts a
 * new batch. The times pass by move from record to line, which sorts them.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "ulvo/state.h"

namespace plenvor::panels::ulvo {

void PanelTiming::record(bool on, const style::Layers& layers, float ms) {
  // 2 means not looked up yet; the environment is read then and the answer kept as 1 or 0.
  if (enabled == 2) enabled = std::getenv("PLENVOR_ULVO_TIMING") ? 1 : 0;
  if (enabled != 1 || !on) return;
  if (samples.capacity() < FRAMES) samples.reserve(FRAMES);
  samples.push_back(ms);
  if (samples.size() < FRAMES) return;
  const std::string text = line(std::move(samples), layers.built, layers.reused);
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
  // After the move the contents are unspecified, so clear makes the next batch start empty.
  samples.clear();
}

std::string PanelTiming::line(std::vector<float> s, uint64_t built, uint64_t reused) {
  if (s.empty()) return {};
  std::sort(s.begin(), s.end());
  const size_t n = s.size();
  const double mean = std::accumulate(s.begin(), s.end(), 0.0) / static_cast<double>(n);
  char buf[256];
  // Integer indexes into the sorted times: n = 100 gives s[50] and s[95], and n * 95 / 100 stays
  // below n.
  std::snprintf(buf, sizeof buf,
                "ulvo panel: %zu frames  mean %.3f ms  median %.3f ms  p95 %.3f ms  max %.3f ms  (layers built %llu "
                "reused %llu)\n",
                n, mean, static_cast<double>(s[n / 2]), static_cast<double>(s[n * 95 / 100]),
                static_cast<double>(s.back()), static_cast<unsigned long long>(built),
                static_cast<unsigned long long>(reused));
  return buf;
}

}  // namespace plenvor::panels::ulvo
