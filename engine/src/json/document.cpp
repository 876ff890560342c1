/*
 * Walks the value tree and the `where` table in step: one index picks both a child and its
 * position, so neither may be reordered or resized after parsing.
 */
#include "json/document.h"

namespace plenvor::json {

// `where` must be filled first: back() on a default-constructed Document's empty vector is
// undefined.
Node Document::node() const { return Node(*this, root, where.back()); }

std::size_t Node::size() const { return value_->is_structured() ? value_->size() : 0; }

Node Node::item(std::size_t i) const {
  // With `children` at 5, item 2 takes where[7].
  const Where& w = document_->where[where_->children + i];
  if (value_->is_array()) return Node(*document_, (*value_)[i], w);
  const auto& members = value_->get_ref<const Value::object_t&>();
  return Node(*document_, (members.begin() + static_cast<std::ptrdiff_t>(i))->second, w);
}

const std::string& Node::key(std::size_t i) const {
  const auto& members = value_->get_ref<const Value::object_t&>();
  return (members.begin() + static_cast<std::ptrdiff_t>(i))->first;
}

std::optional<Node> Node::find(std::string_view key) const {
  if (!value_->is_object()) return std::nullopt;
  const auto& members = value_->get_ref<const Value::object_t&>();
  // Scans by index because item(i) needs it to reach the matching position.
  for (std::size_t i = 0; i < members.size(); ++i)
    if ((members.begin() + static_cast<std::ptrdiff_t>(i))->first == key) return item(i);
  return std::nullopt;
}

const Duplicate* Node::duplicate() const {
  return where_->duplicate ? &document_->duplicates[where_->duplicate - 1] : nullptr;
}

}  // namespace plenvor::json
