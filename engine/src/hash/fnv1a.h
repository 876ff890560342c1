// 32-bit FNV-1a: a small, stable hash of bytes, for ids that must never change between builds.
#pragma once

#include <cstdint>
#include <string_view>

namespace plenvor::hash {

inline constexpr uint32_t FNV1A32_OFFSET_BASIS = 0x811C9DC5u;
inline constexpr uint32_t FNV1A32_PRIME = 0x01000193u;

// Each byte is xor-ed in and then multiplied by the prime, modulo 2^32.
constexpr uint32_t fnv1a32(std::string_view bytes) {
  uint32_t h = FNV1A32_OFFSET_BASIS;
  for (char c : bytes) {
    h ^= static_cast<uint8_t>(c);
    h *= FNV1A32_PRIME;
  }
  return h;
}

}  // namespace plenvor::hash
