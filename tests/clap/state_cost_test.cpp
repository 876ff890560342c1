// What reading a saved state costs: states made of many small values, which a reader that builds
// every value would pay for many times over, load within a small multiple of their size.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "clap/driver.h"
#include "clap/memory_stream.h"
#include "clap/state.h"
#include "support/alloc_guard.h"

namespace {

using plenvor::test::count_allocs;
using plenvor::test::Driver;
using plenvor::test::MemoryStream;

constexpr size_t MiB = 1 << 20;
// The sanitizer builds load the 250 MiB state at a quarter of the size: they run unoptimised.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t SCALE = 4;
#else
constexpr size_t SCALE = 1;
#endif
// Bytes allocated while loading, in all (more than is ever held at once), per byte of the state:
// reading the stream takes two, and an object of many short keys up to four more while its keys
// are checked for repeats (8 bytes a key in a table that doubles).
constexpr size_t MOST_BYTES_PER_BYTE = 7;

const std::string HEAD = R"({"format":"plenvor-plugin","version":1,"plugin":"com.plenvor.gate",)";

// `count` copies of `piece`, the last without its trailing comma.
std::string repeated(const std::string& piece, size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) out += piece;
  if (!out.empty()) out.pop_back();
  return out;
}

// Distinct short keys: "k0", "k1", ... in base 36.
std::string keys_object(size_t bytes, const std::string& value) {
  std::string out = "{";
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (size_t n = 0; out.size() < bytes; ++n) {
    if (n) out += ',';
    out += "\"k";
    size_t v = n;
    do {
      out += digits[v % 36];
      v /= 36;
    } while (v);
    out += "\":" + value;
  }
  return out + "}";
}

// Loads the state into a fresh gate; answers whether it was accepted, and checks the cost.
bool load_measured(const std::string& text, const char* name) {
  Driver d("gate");
  MemoryStream s(text);
  bool loaded = false;
  const auto start = std::chrono::steady_clock::now();
  const auto counts = count_allocs([&] { loaded = plenvor::clap::state_load(d.plugin, &s.in); });
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const double per_byte = static_cast<double>(counts.bytes) / static_cast<double>(text.size());
  std::printf("%s: %.1f MiB loaded in %.2f s, %.2f bytes allocated per byte\n", name,
              static_cast<double>(text.size()) / MiB, took.count(), per_byte);
  EXPECT_LE(per_byte, static_cast<double>(MOST_BYTES_PER_BYTE)) << name;
  if (loaded) {
    EXPECT_EQ(d.shared().value(*d.inst().table.index_by_name("threshold_db")), -30.0) << name;
  }
  return loaded;
}

// 4 MiB states of many small values (hundreds of thousands of them), built here: the values the
// state does not use cost nothing to keep, and those it uses (the state text) no more than their
// size a few times. A reader that builds every value pays many times the bound at any such size.
// The same size in every build: what reading the stream and checking the keys allocate per byte
// depends on where the size falls between their buffers' doublings (at 1 MiB it is 7.002).
TEST(StateCost, ManySmallValuesLoadWithinASmallMultipleOfTheirSize) {
  const size_t size = 4 * MiB;
  const std::string params = R"("params":{"threshold_db":-30.0})";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"an unknown key holding a long array",
       HEAD + params + R"(,"junk":[)" + repeated("0,", size / 2) + "]}"},
      {"an unknown key holding nested arrays",
       HEAD + params + R"(,"junk":[)" + repeated("[[0,[]],{}],", size / 12) + "]}"},
      {"an unknown key holding an object of many keys",
       HEAD + params + R"(,"junk":)" + keys_object(size, "0") + "}"},
      {"many parameter names the plug-in does not have",
       HEAD + R"("params":)" + keys_object(size, "1").insert(1, R"("threshold_db":-30.0,)") + "}"},
      {"a long state text", HEAD + params + R"(,"state":")" + std::string(size, 's') + "\"}"},
  };
  for (const auto& c : cases) EXPECT_TRUE(load_measured(c.text, c.name)) << c.name;

  // A state that will be refused pays no more: another plug-in's, and one with its fault at the end.
  std::string other = cases[0].text;
  other.replace(other.find("com.plenvor.gate"), 16, "com.plenvor.eqq!");
  EXPECT_FALSE(load_measured(other, "another plug-in's state"));
  std::string broken = cases[2].text;
  broken.insert(broken.size() - 2, ",\"k0\":1");
  EXPECT_FALSE(load_measured(broken, "a key given twice at the end"));
}

// Close to the largest accepted size: loaded, not aborted. Its bulk is one long unknown text, which
// costs a scan; the many small values above cost their parsing.
TEST(StateCost, AStateOf250MiBLoads) {  // a quarter of that under the sanitizers
  const std::string text =
      HEAD + R"("params":{"threshold_db":-30.0},"junk":")" + std::string(250 * MiB / SCALE, 'j') + "\"}";
  EXPECT_TRUE(load_measured(text, "250 MiB"));
}

}  // namespace
