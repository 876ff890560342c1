// Coverage-guided fuzzing of the capture file reader and the network builder: whatever the text,
// a capture that reads builds its network again, plays finite samples and returns to the same
// output after a reset.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tovrin/nam/capture.h"
#include "tovrin/nam/net.h"

namespace nam = plenvor::tovrin::nam;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto capture = nam::Capture::parse(text, "fuzz.nam");
  if (!capture) return 0;
  (void)capture->about();
  auto net = nam::Net::build(*capture);
  if (!net) std::abort();
  float first[8];
  for (int i = 0; i < 8; ++i) {
    first[i] = net->tick(i % 2 ? 0.5f : -0.25f);
    if (!std::isfinite(first[i])) std::abort();
  }
  net->reset();
  for (int i = 0; i < 8; ++i)
    if (net->tick(i % 2 ? 0.5f : -0.25f) != first[i]) std::abort();
  return 0;
}
