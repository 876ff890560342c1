/*
 * Assembles a frame's curves in ask order, copying those the memo already holds and evaluating the
 * rest in one batch.
 */
#include "fx/eq/curve_memo.h"

#include <algorithm>

namespace plenvor::panels::fx {

namespace {

bool same_ask(const dsp::eq::CurveAsk& a, const dsp::eq::CurveAsk& b) {
  return a.cfg == b.cfg && a.gain_db == b.gain_db;
}

}  // namespace

const std::vector<double>& remembered_curves(EqCurveMemo& memo, std::span<const dsp::eq::CurveAsk> asks,
                                             double sample_rate, std::span<const double> freqs) {
  const size_t cols = freqs.size();
  // Stored curves are tied to their columns, so a resized graph or new sample rate makes every
  // curve fresh.
  const bool same_columns = memo.sample_rate == sample_rate && std::ranges::equal(memo.freqs, freqs);
  // Where each ask was found last frame, and the asks that need evaluating.
  std::vector<long> found(asks.size(), -1);
  std::vector<dsp::eq::CurveAsk> fresh;
  for (size_t c = 0; c < asks.size(); ++c) {
    const auto it = same_columns ? std::ranges::find_if(memo.asks, [&](const auto& old) { return same_ask(old, asks[c]); })
                                 : memo.asks.end();
    if (it != memo.asks.end()) {
      found[c] = it - memo.asks.begin();
    } else {
      fresh.push_back(asks[c]);
    }
  }
  const std::vector<double> evaluated = dsp::eq::curves_db(fresh, sample_rate, freqs);
  // Built apart from `memo.db`, which is still being copied from.
  std::vector<double> db(asks.size() * cols);
  size_t next = 0;
  for (size_t c = 0; c < asks.size(); ++c) {
    // `next` advances only for fresh asks, matching the order they were pushed: if only asks 0 and
    // 2 are fresh, they read evaluated curves 0 and 1.
    const double* from = found[c] >= 0 ? memo.db.data() + static_cast<size_t>(found[c]) * cols
                                       : evaluated.data() + next++ * cols;
    std::copy(from, from + cols, db.begin() + static_cast<long>(c * cols));
  }
  memo.asks.assign(asks.begin(), asks.end());
  memo.sample_rate = sample_rate;
  memo.freqs.assign(freqs.begin(), freqs.end());
  memo.db = std::move(db);
  // The reference is into the memo, so the next call replaces its contents.
  return memo.db;
}

}  // namespace plenvor::panels::fx
