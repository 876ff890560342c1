// What the JSON layer answers when it refuses a text or a value: a plain-language description and
// the place in the text it is about.
#pragma once

#include <cstddef>
#include <string>

#include "result/result.h"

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

  // The error as the code base's plain message, for callers that do not place it.
  plenvor::Error plain() const { return plenvor::Error{message()}; }
};

// A value or the error, with its place, that prevented it.
template <class T>
using Result = plenvor::Result<T, Error>;

}  // namespace plenvor::json
