// Strict JSON reading (RFC 8259): one value, UTF-8 only, nothing but white space after it, no key
// twice in one object, bounded nesting. Every refusal names its line and column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <span>
#include <string_view>

#include "json/document.h"
#include "json/error.h"
#include "json/value.h"

namespace plenvor::json {

enum class Duplicates {
  refuse,     // a key given twice in one object refuses the text ("duplicate field `k`")
  keep_last,  // the later value wins in the earlier place; Node::duplicate() tells record readers
};

// One step from a value to one inside it: an object member's key, or an array item.
struct Step {
  std::string_view key;  // empty for an item
  bool item = false;
  char first = 0;  // the first character of the value, which tells its type ('{', '[', '"', '-', '7', ...)
  std::size_t index = 0;  // the item's place in its array, or the member's in its object
};

// Which values inside the root a reader wants, given the steps from the root down to the value.
// A value not wanted is checked as strictly as any other (syntax, nesting, keys given twice) but
// nothing of it is kept: an object lacks the member, an array the item. Values inside a value not
// wanted are not asked about.
using Keep = std::function<bool(std::span<const Step> path)>;

// How many more items or members the kept arrays or objects of some places may hold together; the
// one that would pass the limit refuses the text, at that value, with `refusal`. A reader states
// its limits this way so that a text far over one costs no more than one at the limit.
struct Count {
  std::size_t left = 0;
  std::string refusal;  // "more than 4096 pads, the limit of one kit"
};

// The counter of the array or object at `path` (the steps from the root to it), or null.
using Counts = std::function<Count*(std::span<const Step> path)>;

struct Options {
  std::size_t max_depth = 128;  // arrays and objects nested deeper refuse the text
  Duplicates duplicates = Duplicates::refuse;
  Keep keep;      // none keeps everything
  Counts counts;  // none counts nothing
  // Kept values beyond this many refuse the text ("more than N values"), as soon as one is read.
  std::size_t max_values = SIZE_MAX;
};

// The value of a text, or why it is not JSON. Texts of 4 GiB or more are refused. Numbers written without
// fraction or exponent that fit 64 bits are read as integers, all others as 64-bit floats (underflow reads as
// zero).
Result<Value> parse(std::string_view text, const Options& options = {});

// The same, keeping the position of every value for readers that report where a value is wrong.
Result<Document> parse_document(std::string_view text, const Options& options = {});

}  // namespace plenvor::json
