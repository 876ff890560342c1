/*
 * Converts between bytes and Base64 text through a digit table built at compile time from the
 * alphabet. decode checks the whole text before it produces a byte; decode_unpadded strips and
 * checks the ending, then restores the padding and leaves the rest to decode.
 */
#include "base64/base64.h"

#include <algorithm>
#include <array>
#include <string>

namespace plenvor::base64 {
namespace {

constexpr uint8_t NOT_A_DIGIT = 0xFF;
constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<uint8_t, 256> make_digits() {
  std::array<uint8_t, 256> d{};
  d.fill(NOT_A_DIGIT);
  for (size_t i = 0; i < ALPHABET.size(); ++i) d[static_cast<uint8_t>(ALPHABET[i])] = static_cast<uint8_t>(i);
  return d;
}

constexpr std::array<uint8_t, 256> DIGITS = make_digits();

}  // namespace

std::optional<std::vector<uint8_t>> decode(std::string_view text, size_t limit) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  // The length is a nonzero multiple of four here, so size() - 2 exists. A third "=" counts as a
  // digit below and is refused there.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  const size_t digits = text.size() - padding;
  for (size_t i = 0; i < digits; ++i)
    if (DIGITS[static_cast<uint8_t>(text[i])] == NOT_A_DIGIT) return std::nullopt;

  const size_t total = text.size() / 4 * 3 - padding;
  std::vector<uint8_t> out;
  out.reserve(std::min(total, limit));
  for (size_t i = 0; i < text.size() && out.size() < limit; i += 4) {
    uint32_t group = 0;
    for (size_t j = 0; j < 4; ++j) {
      const uint8_t d = i + j < digits ? DIGITS[static_cast<uint8_t>(text[i + j])] : 0;
      group = group << 6 | d;
    }
    // A group short of digits is the padded last one: "TWE=" has 3 digits and padding 1, so its 24
    // bits give two bytes, "Ma".
    const size_t bytes = i + 4 <= digits ? 3 : 3 - padding;
    for (size_t j = 0; j < bytes && out.size() < limit; ++j) out.push_back(static_cast<uint8_t>(group >> (16 - 8 * j)));
  }
  return out;
}

std::optional<std::vector<uint8_t>> decode_unpadded(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  const size_t tail = text.size() % 4;
  // One leftover character holds 6 bits, too few for a byte.
  if (tail == 1) return std::nullopt;
  if (tail != 0) {
    // Two characters carry one byte (4 bits left over), three carry two (2 bits left over).
    const uint8_t last = DIGITS[static_cast<uint8_t>(text.back())];
    // "TWF" has tail 3 and ends in digit 5, whose low two bits are 01, so it is refused; "TWE"
    // passes.
    const uint8_t unused = tail == 2 ? 0x0F : 0x03;
    if (last == NOT_A_DIGIT || (last & unused) != 0) return std::nullopt;
  }
  std::string padded(text);
  // The outer % 4 turns a tail of 0 into no padding.
  padded.append((4 - tail) % 4, '=');
  return decode(padded);
}

std::string encode_unpadded(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t j = 0; j < 3; ++j) group = group << 8 | (j < n ? bytes[i + j] : 0u);
    // n bytes take n + 1 characters: two bytes fill three, with the lowest two bits zero.
    for (size_t j = 0; j <= n; ++j) out += ALPHABET[(group >> (18 - 6 * j)) & 63];
  }
  return out;
}

}  // namespace plenvor::base64
