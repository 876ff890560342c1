#include "dsp/keyed_cache.h"

#include <pthread.h>

#include <cstring>
#include <system_error>
#include <thread>

namespace plenvor::dsp {

std::vector<uint64_t> keys_past_newest(std::vector<std::pair<uint64_t, uint64_t>> idle, size_t keep) {
  std::stable_sort(idle.begin(), idle.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<uint64_t> past;
  for (size_t i = keep; i < idle.size(); ++i) past.push_back(idle[i].second);
  return past;
}

std::optional<std::string> start_loader(const std::string& name, LoaderCount& count, std::function<void()> body) {
  // Thread names hold at most 15 characters; a longer one would be refused and the name not set.
  std::array<char, 16> cut{};
  name.copy(cut.data(), cut.size() - 1);
  try {
    count.started();
    std::thread([cut, &count, body = std::move(body)]() mutable {
      pthread_setname_np(pthread_self(), cut.data());
      {
        // Everything the loader owns is released before it stops counting itself.
        const std::function<void()> own = std::move(body);
        own();
      }
      count.ended();
    }).detach();
  } catch (const std::system_error& e) {
    count.ended();
    return std::string(std::strerror(e.code().value()));
  }
  return std::nullopt;
}

}  // namespace plenvor::dsp
