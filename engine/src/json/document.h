// A parsed JSON text that remembers where each of its values was written, so that readers of
// records can name the line and column of a value they refuse.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/error.h"
#include "json/value.h"

namespace plenvor::json {

// A key that one object held twice (kept only when the parse keeps the later value).
struct Duplicate {
  std::string key;
  Position at;  // the second occurrence of the key
};

// Where one value of the document was written. The entries of an array's items or an object's
// members sit next to each other in Document::where, starting at `children`.
struct Where {
  Position at;   // the value's first character
  Position end;  // the closing bracket of an array or object; `at` for other values
  std::size_t children = 0;
  std::size_t duplicate = 0;  // 1 + index into Document::duplicates, 0 for none
};

class Node;

struct Document {
  Document() = default;
  Document(Document&&) = default;
  Document& operator=(Document&&) = default;
  // Never allocates (see dismantle), so a document may be dropped while memory has run out.
  ~Document() { dismantle(root); }

  Value root;
  std::vector<Where> where;  // the root's entry is the last one
  std::vector<Duplicate> duplicates;

  // The root value with its position. Nodes point into the document: take them once the document
  // is where it will stay, and drop them with it.
  Node node() const;
};

// One value of a document together with its position.
class Node {
 public:
  Node(const Document& document, const Value& value, const Where& where)
      : document_(&document), value_(&value), where_(&where) {}

  const Value& value() const { return *value_; }
  Position at() const { return where_->at; }
  Position end() const { return where_->end; }

  // Items of an array or members of an object; 0 for any other value.
  std::size_t size() const;
  // The i-th item of an array, or the value of the i-th member of an object (i < size()).
  Node item(std::size_t i) const;
  // The key of the i-th member of an object (i < size()).
  const std::string& key(std::size_t i) const;
  // The member of an object with this key; none for a missing key or a value that is no object.
  std::optional<Node> find(std::string_view key) const;
  // The first key this object held twice, when the document was parsed keeping later values.
  const Duplicate* duplicate() const;

 private:
  const Document* document_;
  const Value* value_;
  const Where* where_;
};

}  // namespace plenvor::json
