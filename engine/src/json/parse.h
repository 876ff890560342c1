// Strict JSON reading (RFC 8259): one value, UTF-8 only, nothing but white space after it, no key
// twice in one object, bounded nesting. Every refusal names its line and column.
#pragma once

#include <cstddef>
#include <string_view>

#include "json/document.h"
#include "json/error.h"
#include "json/value.h"

namespace plenvor::json {

enum class Duplicates {
  refuse,     // a key given twice in one object refuses the text ("duplicate field `k`")
  keep_last,  // the later value wins in the earlier place; Node::duplicate() tells record readers
};

struct Options {
  std::size_t max_depth = 128;  // arrays and objects nested deeper refuse the text
  Duplicates duplicates = Duplicates::refuse;
};

// The value of a text, or why it is not JSON. Numbers written without fraction or exponent that
// fit 64 bits are read as integers, all others as 64-bit floats (underflow reads as zero).
Result<Value> parse(std::string_view text, const Options& options = {});

// The same, keeping the position of every value for readers that report where a value is wrong.
Result<Document> parse_document(std::string_view text, const Options& options = {});

}  // namespace plenvor::json
