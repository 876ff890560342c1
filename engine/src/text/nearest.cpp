/*
 * Ranks candidate names by how few typing slips separate them from a query. Query and names are
 * reduced to lower-case ASCII letters and digits, the length of the reduced query sets the number
 * of slips allowed, and only names of a fitting length are measured. The result holds views of the
 * caller's own names, so their text must outlive it.
 */
#include "text/nearest.h"

#include <algorithm>
#include <string>
#include <utility>

namespace plenvor::text {
namespace {

constexpr size_t SHORTEST = 3, LONGEST = 64;

// Other bytes are dropped, so "Hi-Gain 2" becomes "higain2".
std::string folded(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
  }
  return out;
}

// Slips from a to b: insertions, deletions, changes and swaps of neighbours (optimal string
// alignment distance).
size_t slips(const std::string& a, const std::string& b) {
  const size_t w = b.size() + 1;
  // d[i * w + j] is the distance from the first i characters of a to the first j of b.
  std::vector<size_t> d((a.size() + 1) * w);
  for (size_t i = 0; i <= a.size(); ++i) d[i * w] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t v = std::min({d[(i - 1) * w + j] + 1, d[i * w + j - 1] + 1,
                           d[(i - 1) * w + j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // A swap of neighbours costs one slip: "ab" to "ba" is 1, where two changes would make 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) v = std::min(v, d[(i - 2) * w + j - 2] + 1);
      d[i * w + j] = v;
    }
  return d.back();
}

}  // namespace

std::vector<std::string_view> nearest(std::string_view query, std::span<const std::string_view> names,
                                      size_t most) {
  const std::string q = folded(query);
  if (q.size() < SHORTEST || q.size() > LONGEST) return {};
  // 3 to 7 characters allow one slip, 8 to 11 two, 12 or more three.
  const size_t allowed = std::clamp<size_t>(q.size() / 4, 1, 3);
  std::vector<std::pair<size_t, std::string_view>> near;
  for (std::string_view name : names) {
    const std::string n = folded(name);
    // The distance is at least the difference in length. Adding on either side avoids an unsigned
    // subtraction that could wrap.
    if (n.size() > q.size() + allowed || n.size() + allowed < q.size()) continue;
    if (const size_t d = slips(q, n); d <= allowed) near.emplace_back(d, name);
  }
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string_view> out;
  for (size_t i = 0; i < near.size() && i < most; ++i) out.push_back(near[i].second);
  return out;
}

}  // namespace plenvor::text
