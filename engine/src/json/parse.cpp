#include "json/parse.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "json/key_set.h"
#include "text/utf8.h"

namespace plenvor::json {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Turns byte offsets into lines and columns. The parser asks in text order, so one forward pass
// over the text serves the whole parse; an earlier offset starts again from the top.
class Tracker {
 public:
  explicit Tracker(std::string_view text) : text_(text) {}

  Position at(std::size_t offset) {
    if (offset < offset_) *this = Tracker(text_);
    for (; offset_ < offset; ++offset_) {
      char c = text_[offset_];
      if (c == '\n') {
        ++position_.line;
        position_.column = 1;
      } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {  // not a continuation byte
        ++position_.column;
      }
    }
    return position_;
  }

 private:
  std::string_view text_;
  std::size_t offset_ = 0;
  Position position_;
};

// On an out-of-range decimal: true when it is too small for a double (it reads as zero), false when
// it is too large. Only the sign of the decimal exponent of its first significant digit matters.
bool underflows(std::string_view number) {
  std::size_t i = number[0] == '-' ? 1 : 0;
  std::int64_t integer_digits = 0, leading_fraction_zeros = 0;
  bool significant = false;
  for (; i < number.size() && is_digit(number[i]); ++i) {
    if (number[i] != '0') significant = true;
    if (significant) ++integer_digits;
  }
  if (i < number.size() && number[i] == '.') {
    for (++i; i < number.size() && is_digit(number[i]); ++i) {
      if (!significant && number[i] == '0') ++leading_fraction_zeros;
      if (number[i] != '0') significant = true;
    }
  }
  std::int64_t exponent = 0;
  if (i < number.size()) {  // 'e' or 'E'
    ++i;
    bool negative = number[i] == '-';
    if (number[i] == '-' || number[i] == '+') ++i;
    for (; i < number.size(); ++i)
      exponent = std::min<std::int64_t>(exponent * 10 + (number[i] - '0'), 1LL << 50);
    if (negative) exponent = -exponent;
  }
  std::int64_t first = integer_digits > 0 ? integer_digits - 1 : -leading_fraction_zeros - 1;
  return first + exponent < 0;
}

class Parser {
 public:
  Parser(std::string_view text, const Options& options, Document* document)
      : text_(text), options_(options), document_(document), tracker_(text) {}

  // The root value; the error when the text is refused.
  std::optional<Error> run(Value& root) {
    // Keys are known by their 32-bit offsets while their object is read.
    if (text_.size() >= UINT32_MAX) {
      fail("the text is larger than 4 GiB", 0);
      return error_;
    }
    skip_space();
    if (pos_ == text_.size()) {
      fail("the text is empty", pos_);
      return error_;
    }
    Where where;
    if (!value(&root, 0, &where)) return error_;
    skip_space();
    if (pos_ != text_.size()) {
      fail("trailing characters", pos_);
      return error_;
    }
    if (document_) document_->where.push_back(where);
    return std::nullopt;
  }

 private:
  bool fail(std::string what, std::size_t offset) {
    error_ = Error{std::move(what), tracker_.at(offset)};
    return false;
  }
  bool cut() { return fail("unexpected end of the text", text_.size()); }
  bool at_end() const { return pos_ == text_.size(); }
  Position here() { return document_ ? tracker_.at(pos_) : Position{}; }

  void skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  }

  // One value into `out`; with a null `out` the value is only checked and nothing of it is kept.
  // `where` is null whenever `out` is. `depth` counts the arrays and objects around the value.
  bool value(Value* out, std::size_t depth, Where* where) {
    if (where) where->at = where->end = here();
    if (out && ++kept_ > options_.max_values)
      return fail("more than " + std::to_string(options_.max_values) + " values", pos_);
    switch (text_[pos_]) {
      case '[':
      case '{':
        if (depth >= options_.max_depth)
          return fail("nesting deeper than " + std::to_string(options_.max_depth) + " levels", pos_);
        return text_[pos_] == '[' ? array(out, depth + 1, where) : object(out, depth + 1, where);
      case '"': {
        if (!out) return string(nullptr);
        std::string s;
        if (!string(&s)) return false;
        *out = std::move(s);
        return true;
      }
      case 't': return literal("true", true, out);
      case 'f': return literal("false", false, out);
      case 'n': return literal("null", nullptr, out);
      default:
        if (text_[pos_] == '-' || is_digit(text_[pos_])) return number(out);
        return fail("expected a value", pos_);
    }
  }

  // Past an opening bracket: true with pos_ at the first item or member (more) or at the closing one.
  bool open(char close, bool& more) {
    ++pos_;
    skip_space();
    if (at_end()) return cut();
    more = text_[pos_] != close;
    return true;
  }

  // After an item or member: true with pos_ past a ',' (more follow) or at the closing bracket.
  bool separator(char close, bool& more) {
    skip_space();
    if (at_end()) return cut();
    if (text_[pos_] == ',') {
      ++pos_;
      skip_space();
      if (at_end()) return cut();
      more = true;
      return true;
    }
    if (text_[pos_] == close) {
      more = false;
      return true;
    }
    return fail(std::string("expected ',' or '") + close + "'", pos_);
  }

  // The children's entries go in one block, after the blocks of their own children.
  void close(Where* where, std::vector<Where>& children) {
    if (document_ && where) {
      where->end = here();
      where->children = document_->where.size();
      document_->where.insert(document_->where.end(), children.begin(), children.end());
    }
    ++pos_;
  }

  bool array(Value* out, std::size_t depth, Where* where) {
    if (out) *out = Value::array();
    Count* count = counter(out);
    const std::size_t opened = pos_;
    std::vector<Where> children;
    bool more = false;
    if (!open(']', more)) return false;
    for (std::size_t index = 0; more; ++index) {
      if (!out || !wanted(Step{{}, true, text_[pos_], index})) {
        if (!value(nullptr, depth, nullptr)) return false;
        if (out) path_.pop_back();
      } else {
        if (!take(count, opened)) return false;
        HeldValue item;  // an out-of-memory failure unwinds through values half built
        Where child;
        if (!value(&item.value, depth, &child)) return false;
        out->push_back(std::move(item.value));
        if (document_) children.push_back(child);
        if (tracking()) path_.pop_back();
      }
      if (!separator(']', more)) return false;
    }
    close(where, children);
    return true;
  }

  // Whether the path to the value being read is kept: for a filter or for counters.
  bool tracking() const { return options_.keep || options_.counts; }

  // Whether the value at `step` inside the one being kept is wanted too. While the path is
  // tracked the step joins it while the value is read: the caller pops it afterwards.
  bool wanted(Step step) {
    if (!tracking()) return true;
    path_.push_back(step);
    return !options_.keep || options_.keep(std::span<const Step>(path_));
  }

  // The counter of the kept array or object being opened (the path leads to it), or null.
  Count* counter(const Value* out) {
    return out && options_.counts ? options_.counts(std::span<const Step>(path_)) : nullptr;
  }

  // One more item or member at a counted place: false past its limit, with the counter's refusal
  // placed at the opening bracket of the array or object that passed it.
  bool take(Count* count, std::size_t opened) {
    if (!count) return true;
    if (count->left == 0) return fail(count->refusal, opened);
    --count->left;
    return true;
  }

  // The key of an earlier member, read again from the text at its opening quote.
  bool same_key_at(uint32_t offset, std::string_view key) {
    std::size_t resume = pos_;
    pos_ = offset;
    scratch_.clear();
    string(&scratch_);  // read once already: it cannot fail
    pos_ = resume;
    return scratch_ == key;
  }

  bool object(Value* out, std::size_t depth, Where* where) {
    if (out) *out = Value::object();
    auto* members = out ? &out->get_ref<Value::object_t&>() : nullptr;
    Count* count = counter(out);
    const std::size_t opened = pos_;
    std::size_t index = 0;
    KeySet keys;                    // every key so far, known by the offset of its opening quote
    std::vector<uint32_t> kept_at;  // the key offsets of the kept members, in member order
    std::vector<Where> children;
    bool more = false;
    if (!open('}', more)) return false;
    while (more) {
      if (text_[pos_] != '"') return fail("expected a key in double quotes", pos_);
      const auto key_offset = static_cast<uint32_t>(pos_);
      std::string key;
      if (!string(&key)) return false;
      std::optional<uint32_t> earlier = keys.insert(
          key, key_offset, [this](uint32_t at, std::string_view k) { return same_key_at(at, k); });
      if (earlier) {
        if (options_.duplicates == Duplicates::refuse)
          return fail("duplicate field `" + key + "`", key_offset);
        if (document_ && members && !where->duplicate) {
          document_->duplicates.push_back(Duplicate{key, tracker_.at(key_offset)});
          where->duplicate = document_->duplicates.size();
        }
      }
      skip_space();
      if (at_end()) return cut();
      if (text_[pos_] != ':') return fail("expected ':'", pos_);
      ++pos_;
      skip_space();
      if (at_end()) return cut();
      if (!members || !wanted(Step{key, false, text_[pos_], index++})) {
        if (!value(nullptr, depth, nullptr)) return false;
        if (members) path_.pop_back();
      } else {
        if (!take(count, opened)) return false;
        HeldValue member;
        Where child;
        if (!value(&member.value, depth, &child)) return false;
        if (tracking()) path_.pop_back();
        // The later value of a key given twice wins in the earlier place.
        auto place = earlier ? std::lower_bound(kept_at.begin(), kept_at.end(), *earlier) : kept_at.end();
        if (place == kept_at.end() || *place != *earlier) {
          // Keys are known to be new: append without the map's own linear search.
          members->Container::emplace_back(std::move(key), std::move(member.value));
          kept_at.push_back(key_offset);
          if (document_) children.push_back(child);
        } else {
          auto index = place - kept_at.begin();
          (members->begin() + index)->second = std::move(member.value);
          if (document_) children[static_cast<std::size_t>(index)] = child;
        }
      }
      if (!separator('}', more)) return false;
    }
    close(where, children);
    return true;
  }

  // A string from its opening quote; with a null `out` it is only checked.
  bool string(std::string* out) {
    ++pos_;  // the opening quote
    for (;;) {
      std::size_t run = pos_;
      while (run < text_.size()) {
        auto c = static_cast<unsigned char>(text_[run]);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++run;
      }
      if (out) out->append(text_, pos_, run - pos_);
      pos_ = run;
      if (at_end()) return cut();
      auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c == '\\') {
        if (!escape(out)) return false;
      } else if (c < 0x20) {
        return fail("unescaped control character in a string", pos_);
      } else {
        int n = text::utf8_sequence(text_.substr(pos_));
        if (n < 0) return cut();
        if (n == 0) return fail("invalid UTF-8", pos_);
        if (out) out->append(text_, pos_, static_cast<std::size_t>(n));
        pos_ += static_cast<std::size_t>(n);
      }
    }
  }

  bool escape(std::string* out) {
    std::size_t start = pos_;
    if (++pos_ == text_.size()) return cut();
    char c = text_[pos_++];
    char plain = 0;
    switch (c) {
      case '"': plain = '"'; break;
      case '\\': plain = '\\'; break;
      case '/': plain = '/'; break;
      case 'b': plain = '\b'; break;
      case 'f': plain = '\f'; break;
      case 'n': plain = '\n'; break;
      case 'r': plain = '\r'; break;
      case 't': plain = '\t'; break;
      case 'u': break;
      default: return fail("invalid escape", start);
    }
    if (plain) {
      if (out) *out += plain;
      return true;
    }
    std::uint32_t cp;
    if (!hex4(cp, start)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone surrogate in a \\u escape", start);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // A high surrogate must be followed at once by an escaped low surrogate.
      if (at_end()) return cut();
      if (text_[pos_] != '\\') return fail("lone surrogate in a \\u escape", start);
      if (pos_ + 1 == text_.size()) return cut();
      if (text_[pos_ + 1] != 'u') return fail("lone surrogate in a \\u escape", start);
      std::size_t low_start = pos_;
      pos_ += 2;
      std::uint32_t low;
      if (!hex4(low, low_start)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail("lone surrogate in a \\u escape", start);
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    if (out) append_utf8(*out, cp);
    return true;
  }

  bool hex4(std::uint32_t& cp, std::size_t escape_start) {
    cp = 0;
    for (int k = 0; k < 4; ++k, ++pos_) {
      if (at_end()) return cut();
      int d = hex_digit(text_[pos_]);
      if (d < 0) return fail("invalid \\u escape", escape_start);
      cp = cp * 16 + static_cast<std::uint32_t>(d);
    }
    return true;
  }

  bool digits() {
    if (at_end()) return cut();
    if (!is_digit(text_[pos_])) return fail("invalid number", pos_);
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    return true;
  }

  // A number; with a null `out` it is only checked (its range included).
  bool number(Value* out) {
    std::size_t start = pos_;
    bool negative = text_[pos_] == '-';
    if (negative) ++pos_;
    if (at_end()) return cut();
    if (text_[pos_] == '0') {
      ++pos_;
      if (pos_ < text_.size() && is_digit(text_[pos_])) return fail("invalid number", start);
    } else if (!digits()) {
      return false;
    }
    bool whole = true;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      whole = false;
      ++pos_;
      if (!digits()) return false;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      whole = false;
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (!digits()) return false;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    // Whole numbers stay integers while they fit; "-0" is the float -0.0, which keeps its sign.
    bool minus_zero = negative && pos_ - start == 2 && text_[start + 1] == '0';
    if (whole && negative && !minus_zero) {
      std::int64_t i;
      if (std::from_chars(first, last, i).ec == std::errc()) {
        if (out) *out = i;
        return true;
      }
    } else if (whole && !negative) {
      std::uint64_t u;
      if (std::from_chars(first, last, u).ec == std::errc()) {
        if (out) *out = u;
        return true;
      }
    }
    double d;
    auto [end, ec] = std::from_chars(first, last, d);
    if (ec == std::errc::result_out_of_range) {
      if (!underflows(text_.substr(start, pos_ - start))) return fail("number out of range", start);
      d = negative ? -0.0 : 0.0;
    }
    if (out) *out = d;
    return true;
  }

  bool literal(std::string_view word, Value v, Value* out) {
    for (std::size_t k = 0; k < word.size(); ++k) {
      if (pos_ + k == text_.size()) return cut();
      if (text_[pos_ + k] != word[k]) return fail("expected a value", pos_);
    }
    pos_ += word.size();
    if (out) *out = std::move(v);
    return true;
  }

  std::string_view text_;
  Options options_;
  Document* document_;  // null when positions are not wanted
  Tracker tracker_;
  std::size_t pos_ = 0;
  std::optional<Error> error_;
  std::size_t kept_ = 0;    // values kept so far
  std::vector<Step> path_;  // from the root down to the value being read, while tracked
  std::string scratch_;     // an earlier key read again
};

}  // namespace

Result<Value> parse(std::string_view text, const Options& options) {
  HeldValue root;
  if (auto error = Parser(text, options, nullptr).run(root.value)) return *error;
  return std::move(root.value);
}

Result<Document> parse_document(std::string_view text, const Options& options) {
  Document document;
  if (auto error = Parser(text, options, &document).run(document.root)) return *error;
  return document;
}

}  // namespace plenvor::json
