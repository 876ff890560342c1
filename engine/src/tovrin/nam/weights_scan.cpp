#include "tovrin/nam/weights_scan.h"

#include <charconv>
#include <string>

#include "json/parse.h"

namespace plenvor::tovrin::nam {

namespace {

// A cursor over text the JSON reader has accepted, so that only its structure needs following.
struct Scan {
  std::string_view text;
  size_t pos = 0;

  char at() const { return pos < text.size() ? text[pos] : '\0'; }
  void space() {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
      ++pos;
  }
  // Past a string from its opening quote; answers the text between the quotes as written.
  std::string_view string() {
    const size_t start = ++pos;
    while (text[pos] != '"') pos += text[pos] == '\\' ? 2 : 1;
    return text.substr(start, pos++ - start);
  }
  // Past any value.
  void value() {
    size_t depth = 0;
    do {
      const char c = at();
      if (c == '"') {
        string();
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') --depth;
      ++pos;
      // A number or literal at the top ends where a separator or bracket begins.
      if (depth == 0 && c != '}' && c != ']')
        while (pos < text.size() && std::string_view(",]} \t\n\r").find(text[pos]) == std::string_view::npos) ++pos;
    } while (depth > 0);
  }
};

bool is_weights_key(std::string_view written) {
  if (written.find('\\') == std::string_view::npos) return written == "weights";
  const auto key = json::parse("\"" + std::string(written) + "\"");  // escapes, as the reader took them
  return key && key->get_ref<const std::string&>() == "weights";
}

// A number as the JSON reader gives it: the correctly rounded 64-bit float (whole numbers read as
// integers round to the same float), and zero with its sign where it underflows.
float number(std::string_view written) {
  double d = 0.0;
  if (std::from_chars(written.data(), written.data() + written.size(), d).ec != std::errc())
    d = written.front() == '-' ? -0.0 : 0.0;  // accepted by the reader: only an underflow fails here
  return static_cast<float>(d);
}

// Items of the array whose opening bracket is at the cursor; none when one is not a number.
std::optional<std::vector<float>> numbers(Scan& s) {
  // Items are counted first (a number holds no comma), so that the list is allocated once.
  size_t count = 0;
  for (size_t p = s.pos + 1; p < s.text.size() && s.text[p] != ']' && s.text[p] != '[' && s.text[p] != '{' &&
                             s.text[p] != '"';
       ++p)
    count += s.text[p] == ',';
  std::vector<float> out;
  out.reserve(count + 1);
  ++s.pos;
  s.space();
  while (s.at() != ']') {
    const char c = s.at();
    if (c != '-' && (c < '0' || c > '9')) return std::nullopt;
    const size_t start = s.pos;
    while (s.pos < s.text.size() && std::string_view("0123456789+-.eE").find(s.text[s.pos]) != std::string_view::npos)
      ++s.pos;
    out.push_back(number(s.text.substr(start, s.pos - start)));
    s.space();
    if (s.at() == ',') {
      ++s.pos;
      s.space();
    }
  }
  return out;
}

}  // namespace

std::optional<std::vector<float>> scan_weights(std::string_view text) {
  Scan s{text};
  s.space();
  ++s.pos;  // the root object's "{"
  for (;;) {
    s.space();
    if (s.at() != '"') return std::nullopt;  // not reached for a text as described
    const bool wanted = is_weights_key(s.string());
    s.space();
    ++s.pos;  // ":"
    s.space();
    if (wanted) return numbers(s);
    s.value();
    s.space();
    if (s.at() != ',') return std::nullopt;
    ++s.pos;
  }
}

}  // namespace plenvor::tovrin::nam
