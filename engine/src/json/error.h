// What the JSON layer answers when it refuses a text or a value: a plain-language description and
// the place in the text it is about.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <variant>

namespace plenvor::json {

// 1-based line and column; columns count characters, not bytes.
struct Position {
  std::size_t line = 1;
  std::size_t column = 1;
  bool operator==(const Position&) const = default;
};

struct Error {
  std::string what;  // e.g. "trailing characters"
  Position at;

  // The description followed by " at line L column C", the form every reader message takes.
  std::string message() const;
};

// A value or the error that prevented it.
template <class T>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

}  // namespace plenvor::json
