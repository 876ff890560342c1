// Per-widget memory of one GUI context: values of any copyable type kept between frames under a
// widget identity. A value stored under an identity with another type reads as absent, so two
// widgets that happen to share an identity cannot misread each other's records.
#pragma once

#include <any>
#include <optional>
#include <unordered_map>

#include <imgui.h>

namespace plenvor::panels::ui {

class Memory {
 public:
  template <class T>
  std::optional<T> get(ImGuiID id) const {
    const auto it = slots_.find(id);
    if (it == slots_.end()) return std::nullopt;
    if (const T* v = std::any_cast<T>(&it->second)) return *v;
    return std::nullopt;
  }

  template <class T>
  void put(ImGuiID id, T value) {
    slots_[id] = std::move(value);
  }

  void remove(ImGuiID id) { slots_.erase(id); }
  void clear() { slots_.clear(); }
  size_t size() const { return slots_.size(); }

 private:
  std::unordered_map<ImGuiID, std::any> slots_;
};

}  // namespace plenvor::panels::ui
