// A host's byte stream over a string, for the state callbacks' tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "clap_abi/clap_abi.h"

namespace plenvor::test {

// A host stream over a string that moves at most `step` bytes per call.
struct MemoryStream {
  std::string data;
  size_t pos = 0;
  size_t step = SIZE_MAX;
  int64_t fail_after = -1;  // calls before the stream reports an error (-1: never)
  clap_istream in{this, &read};
  clap_ostream out{this, &write};

  explicit MemoryStream(std::string text = {}, size_t step_bytes = SIZE_MAX)
      : data(std::move(text)), step(step_bytes) {}

  static int64_t read(const clap_istream* s, void* buffer, uint64_t size) {
    auto* m = static_cast<MemoryStream*>(s->ctx);
    if (m->fail_after == 0) return -1;
    if (m->fail_after > 0) --m->fail_after;
    size_t n = std::min<size_t>({size, m->step, m->data.size() - m->pos});
    std::memcpy(buffer, m->data.data() + m->pos, n);
    m->pos += n;
    return static_cast<int64_t>(n);
  }
  static int64_t write(const clap_ostream* s, const void* buffer, uint64_t size) {
    auto* m = static_cast<MemoryStream*>(s->ctx);
    if (m->fail_after == 0) return 0;
    if (m->fail_after > 0) --m->fail_after;
    size_t n = std::min<size_t>(size, m->step);
    m->data.append(static_cast<const char*>(buffer), n);
    return static_cast<int64_t>(n);
  }
};

}  // namespace plenvor::test
