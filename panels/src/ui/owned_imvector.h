// ImGui's ImVector has no move constructor, so a std::vector of them copies each one when it grows,
// and its copy hands memcpy a null pointer when the source is empty. Buffers of ours that live in
// such containers use this: moved by taking the buffer over, never copied, and still an ImVector to
// swap with a draw list's own.
#pragma once

#include <imgui.h>

namespace plenvor::panels::ui {

template <class T>
struct OwnedImVector : ImVector<T> {
  OwnedImVector() = default;
  OwnedImVector(OwnedImVector&& other) noexcept { this->swap(other); }
  OwnedImVector& operator=(OwnedImVector&& other) noexcept {
    this->swap(other);
    return *this;
  }
  OwnedImVector(const OwnedImVector&) = delete;
  OwnedImVector& operator=(const OwnedImVector&) = delete;
};

}  // namespace plenvor::panels::ui
