/*
 * Builds JSON text by appending to one string while put recurses through the value; compact and
 * pretty output differ only in white space. Strings go through put_string, which escapes them and
 * replaces invalid bytes, and floats through number_text, which lays out the shortest digits in
 * its own notation. from_float32 stands apart and widens a float by way of its decimal text.
 */
#include "json/write.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "text/utf8.h"

namespace plenvor::json {
namespace {

// Quotation mark, backslash and control characters escaped; everything else as is. Bytes that are
// not UTF-8 become U+FFFD so that the text stays valid.
void put_string(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  while (!s.empty()) {
    auto c = static_cast<unsigned char>(s[0]);
    if (c >= 0x80) {
      int n = text::utf8_sequence(s);
      // An invalid byte is replaced on its own and reading resumes at the next byte, so a valid
      // character right after it is kept.
      std::size_t taken = n > 0 ? static_cast<std::size_t>(n) : 1;
      if (n > 0)
        out.append(s.substr(0, taken));
      else
        out += "\xEF\xBF\xBD";
      s.remove_prefix(taken);
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          // Below 0x20 two hex digits are enough: 0x1f gives 1 and f after the two zeros.
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
    s.remove_prefix(1);
  }
  out += '"';
}

void new_line(std::string& out, int level) {
  out += '\n';
  out.append(static_cast<std::size_t>(level) * 2, ' ');
}

void put(std::string& out, const Value& v, bool pretty, int level) {
  switch (v.type()) {
    case Value::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
    case Value::value_t::number_integer: out += std::to_string(v.get<std::int64_t>()); break;
    case Value::value_t::number_unsigned: out += std::to_string(v.get<std::uint64_t>()); break;
    case Value::value_t::number_float: out += number_text(v.get<double>()); break;
    case Value::value_t::string: put_string(out, v.get_ref<const std::string&>()); break;
    case Value::value_t::array:
    case Value::value_t::object: {
      bool object = v.is_object();
      if (v.empty()) {
        out += object ? "{}" : "[]";
        break;
      }
      out += object ? '{' : '[';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        if (pretty) new_line(out, level + 1);
        if (object) {
          put_string(out, it.key());
          out += pretty ? ": " : ":";
        }
        put(out, *it, pretty, level + 1);
      }
      // The closing bracket returns to the container's own level, one less than its items.
      if (pretty) new_line(out, level);
      out += object ? '}' : ']';
      break;
    }
    default: out += "null"; break;  // null; binary and discarded values have no JSON text
  }
}

}  // namespace

std::string write_compact(const Value& value) {
  std::string out;
  put(out, value, false, 0);
  return out;
}

std::string write_pretty(const Value& value) {
  std::string out;
  put(out, value, true, 0);
  return out;
}

std::string number_text(double x) {
  if (!std::isfinite(x)) return "null";
  char buf[32];
  // Without a precision, to_chars gives the fewest digits that read back as x. That takes at most
  // 24 characters, so the buffer suffices and the error code needs no check.
  auto end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific).ptr;
  std::string_view s(buf, static_cast<std::size_t>(end - buf));  // e.g. -1.25e+17, 0e+00
  std::string out;
  if (s[0] == '-') {
    out += '-';
    s.remove_prefix(1);
  }
  std::size_t e = s.find('e');
  int exponent = 0;
  // from_chars accepts a minus sign but no plus, so a plus is skipped together with the e.
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
  std::string digits(s.substr(0, e));
  if (digits.size() > 1) digits.erase(1, 1);  // the decimal point
  auto n = static_cast<int>(digits.size());
  if (exponent >= 16 || exponent < -5) {
    out += digits[0];
    if (n > 1) out += '.' + digits.substr(1);
    out += 'e' + std::to_string(exponent);
  } else if (exponent >= 0) {
    // 120 arrives as 1.2e+02, so digits is "12" and exponent 2: one zero fills the three places
    // before the point, giving 120.0.
    if (n <= exponent + 1) {
      out += digits;
      out.append(static_cast<std::size_t>(exponent + 1 - n), '0');
      out += ".0";
    } else {
      // 12.5 has digits "125" and exponent 1, so two digits go before the point.
      out += digits.substr(0, static_cast<std::size_t>(exponent + 1));
      out += '.' + digits.substr(static_cast<std::size_t>(exponent + 1));
    }
  } else {
    out += "0.";
    // 0.00015 has digits "15" and exponent -4, so three zeros follow the point.
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
  return out;
}

double from_float32(float x) {
  if (!std::isfinite(x)) return x;
  char buf[32];
  // Scientific: the plain form would spell large whole floats out to their last binary digit.
  auto end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific).ptr;
  double d = 0;
  // 0.1f is written as 1e-01, and reading that as a double gives 0.1, where a plain cast would
  // carry the float's rounding along.
  std::from_chars(buf, end, d);
  return d;
}

}  // namespace plenvor::json
