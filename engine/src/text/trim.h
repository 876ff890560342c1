// Trimming of Unicode white space (the White_Space property) from UTF-8 text.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace plenvor::text {

// A string made for the call (`trim(v.get<std::string>())`) is gone by the next statement, and with it
// the text a view of it shows: the trimming functions refuse one. Trim a string that outlives the
// view (a named variable, a reference into the document).
template <class S>
concept TemporaryString = std::is_same_v<S, std::string>;

bool is_white_space(char32_t c);

// The text without white space at either end; trimming stops at bytes that are not valid UTF-8.
std::string_view trim(std::string_view s);
template <TemporaryString S>
std::string_view trim(S&&) = delete;

}  // namespace plenvor::text

namespace plenvor::text {

// Letters (every general category L*) and letter numbers (Nl).
bool is_alphabetic(char32_t c);

// The text without the alphabetic and white-space characters at its end; stops at bytes that are
// not valid UTF-8 ("350 ms" gives "350", "2,5 µs" gives "2,5").
std::string_view trim_end_letters(std::string_view s);
template <TemporaryString S>
std::string_view trim_end_letters(S&&) = delete;

}  // namespace plenvor::text
