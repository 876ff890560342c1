/*
 * Cuts text to a fixed buffer without splitting a UTF-8 character.
 */
#include "clap/c_text.h"

#include <algorithm>
#include <cstring>

namespace plenvor::clap {

size_t write_c_text(std::string_view text, char* dst, size_t capacity) {
  if (capacity == 0) return 0;
  size_t count = std::min(text.size(), capacity - 1);
  // Continuation bytes read 10xxxxxx: with capacity 3, "aé" backs up from 2 bytes to 1.
  auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  while (count > 0 && count < text.size() && continuation(text[count])) --count;
  std::memcpy(dst, text.data(), count);
  dst[count] = '\0';
  return count;
}

}  // namespace plenvor::clap
