/*
 * Holds bytes in one anonymous mapping that append enlarges by doubling, where a null base_ goes
 * with zero size_ and capacity_, and size_ never exceeds capacity_.
 */
#include "dsp/tonnell/library/body.h"

#include <sys/mman.h>

#include <cstring>
#include <utility>

namespace plenvor::dsp::tonnell::library {

namespace {

constexpr size_t FIRST_CAPACITY = size_t{1} << 20;

}  // namespace

Body::~Body() { clear(); }

Body::Body(Body&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

Body& Body::operator=(Body&& other) noexcept {
  // Without this test a self-move would unmap the very bytes it is about to take over.
  if (this != &other) {
    clear();
    base_ = std::exchange(other.base_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void Body::clear() {
  if (base_) ::munmap(base_, capacity_);
  base_ = nullptr;
  size_ = capacity_ = 0;
}

bool Body::append(const void* bytes, size_t n) {
  if (n == 0) return true;
  if (n > capacity_ - size_) {
    size_t wanted = capacity_ ? capacity_ : FIRST_CAPACITY;
    // The subtraction cannot wrap, as size_ never exceeds wanted. Adding 3 MiB to a full 1 MiB
    // body doubles twice, to 4 MiB.
    while (wanted - size_ < n) {
      if (wanted > SIZE_MAX / 2) return false;
      wanted *= 2;
    }
    // Untouched pages of the larger mapping take no memory until written.
    void* grown = base_ ? ::mremap(base_, capacity_, wanted, MREMAP_MAYMOVE)
                        : ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // base_ is still unchanged here, so a failed growth leaves the old mapping and its bytes
    // usable.
    if (grown == MAP_FAILED) return false;
    base_ = static_cast<char*>(grown);
    capacity_ = wanted;
  }
  std::memcpy(base_ + size_, bytes, n);
  size_ += n;
  return true;
}

}  // namespace plenvor::dsp::tonnell::library
