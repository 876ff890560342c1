// A download's bytes in one contiguous piece of memory that grows with them. Pages are taken from
// the system only as bytes arrive, and growing moves the mapping (mremap) instead of copying it,
// so a body of N bytes costs about N bytes whatever size its server announced.
#pragma once

#include <cstddef>
#include <string_view>

namespace plenvor::dsp::tonnell::library {

class Body {
 public:
  Body() = default;
  ~Body();
  Body(Body&& other) noexcept;
  Body& operator=(Body&& other) noexcept;
  Body(const Body&) = delete;
  Body& operator=(const Body&) = delete;

  // Appends `n` bytes; false when the system has no memory for them (nothing is appended then).
  bool append(const void* bytes, size_t n);
  // Back to empty, giving the memory back.
  void clear();

  const char* data() const { return base_; }
  size_t size() const { return size_; }
  std::string_view view() const { return {base_, size_}; }

 private:
  char* base_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace plenvor::dsp::tonnell::library
