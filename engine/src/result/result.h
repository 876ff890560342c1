// What an operation that can fail answers: its value, or a plain-language message saying why
// there is none. Header-only, so that every part of the code base (the engine, the plug-in
// boundary and the host tool, which does not link the engine) answers failures the same way.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace plenvor {

// Why an operation failed, in words a user can act on.
struct Error {
  std::string message;
};

// A value of type T, or the error E that prevented it. E defaults to the plain message; readers
// that place their errors in a text use their own (see json::Error).
template <class T, class E = Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

// The form without a value: success, or the error.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)) {}

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }

  const E& error() const { return *error_; }

 private:
  std::optional<E> error_;
};

// Success or the message why not.
using Status = Result<void>;

}  // namespace plenvor
