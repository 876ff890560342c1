// Strict Base64 reading: the standard alphabet ("A"-"Z", "a"-"z", "0"-"9", "+", "/") with the closing
// "=" characters required. Anything else is not Base64 and stands for no bytes at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plenvor::base64 {

// The bytes a text stands for, or none when the text is not strict Base64: its length is a
// multiple of four, every character is of the alphabet except one or two "=" that close the last
// group of four when it carries two or one bytes, and nothing follows them. The unused low bits of
// a closing group are not checked. The whole text is always checked, but only the first `limit`
// bytes are kept, so that a caller that needs few bytes of a huge text holds no more than those.
std::optional<std::vector<uint8_t>> decode(std::string_view text, size_t limit = SIZE_MAX);

// The bytes of a text written without padding: every trailing "=" is dropped first, then every
// character must be of the alphabet (an "=" anywhere else refuses it), the length must not leave
// a lone character, and the unused low bits of the last character must be zero.
std::optional<std::vector<uint8_t>> decode_unpadded(std::string_view text);

// The bytes as Base64 of the standard alphabet without the closing "=" characters.
std::string encode_unpadded(std::span<const uint8_t> bytes);

}  // namespace plenvor::base64
