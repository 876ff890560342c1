// Coverage-guided fuzzing of the saved-state reader: the record decoder, with and without a
// filter of parameter names, and a whole load into a gate instance through the state extension.
// A refused text leaves the instance as it was; an accepted one saves and loads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "clap/desc.h"
#include "clap/entry.h"
#include "clap/instance.h"
#include "clap/saved_state.h"
#include "clap/state.h"

namespace {

using namespace plenvor::clap;

struct Bytes {
  std::string data;
  size_t pos = 0;
  clap_istream in{this, &read};
  clap_ostream out{this, &write};
  static int64_t read(const clap_istream* s, void* buffer, uint64_t size) {
    auto* b = static_cast<Bytes*>(s->ctx);
    const size_t n = std::min<size_t>(size, b->data.size() - b->pos);
    std::memcpy(buffer, b->data.data() + b->pos, n);
    b->pos += n;
    return static_cast<int64_t>(n);
  }
  static int64_t write(const clap_ostream* s, const void* buffer, uint64_t size) {
    static_cast<Bytes*>(s->ctx)->data.append(static_cast<const char*>(buffer), size);
    return static_cast<int64_t>(size);
  }
};

const clap_plugin* gate() {
  static const clap_plugin* plugin = [] {
    static clap_host host{};
    host.clap_version = {1, 2, 10};
    for (uint32_t i = 0; i < ROW_COUNT; ++i)
      if (defs()[i].id == "gate") {
        const clap_plugin* p = Instance::create(i, descriptor(i), &host);
        p->init(p);
        return p;
      }
    std::abort();
  }();
  return plugin;
}

std::string saved(const clap_plugin* p) {
  Bytes b;
  if (!state_save(p, &b.out)) std::abort();
  return b.data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto all = Saved::decode(text);
  auto some = Saved::decode(text, [](std::string_view name) { return name.size() % 2 == 0; });
  if (all.ok() != some.ok()) std::abort();
  if (all) {
    for (const auto& [name, value] : some->params)
      if (name.size() % 2 != 0 || all->params.at(name) != value) std::abort();
    auto again = Saved::decode(all->encode());
    if (!again || again->encode() != all->encode()) std::abort();
  }

  const clap_plugin* p = gate();
  const std::string before = saved(p);
  Bytes b{std::string(text)};
  const bool loaded = state_load(p, &b.in);
  const std::string after = saved(p);
  if (!loaded && after != before) std::abort();
  if (loaded) {
    Bytes back{after};
    if (!state_load(p, &back.in) || saved(p) != after) std::abort();
  }
  return 0;
}
