// SipHash-1-3 (one compression round per message word, three finalisation rounds) as a streaming
// hasher: bytes and words are fed in order and `finish` gives the 64-bit hash of everything fed.
// With both keys zero it gives the value keyed hashes of kits and mic names are made of.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

namespace plenvor::hash {

class SipHasher13 {
 public:
  explicit SipHasher13(uint64_t k0 = 0, uint64_t k1 = 0)
      : v0_(k0 ^ 0x736f6d6570736575ull),
        v1_(k1 ^ 0x646f72616e646f6dull),
        v2_(k0 ^ 0x6c7967656e657261ull),
        v3_(k1 ^ 0x7465646279746573ull) {}

  void write(std::string_view bytes) {
    for (char c : bytes) push(static_cast<uint8_t>(c));
  }
  void write_u8(uint8_t b) { push(b); }
  // Words go in as their little-endian bytes.
  void write_u32(uint32_t w) {
    for (int i = 0; i < 4; ++i) push(static_cast<uint8_t>(w >> (8 * i)));
  }
  void write_u64(uint64_t w) {
    for (int i = 0; i < 8; ++i) push(static_cast<uint8_t>(w >> (8 * i)));
  }

  uint64_t finish() const {
    uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    const uint64_t last = (static_cast<uint64_t>(length_ & 0xff) << 56) | tail_;
    v3 ^= last;
    round(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xff;
    for (int i = 0; i < 3; ++i) round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
  }

 private:
  static void round(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void push(uint8_t b) {
    tail_ |= static_cast<uint64_t>(b) << (8 * (length_ & 7));
    ++length_;
    if ((length_ & 7) == 0) {
      v3_ ^= tail_;
      round(v0_, v1_, v2_, v3_);
      v0_ ^= tail_;
      tail_ = 0;
    }
  }

  uint64_t v0_, v1_, v2_, v3_;
  uint64_t tail_ = 0;
  uint64_t length_ = 0;
};

}  // namespace plenvor::hash
