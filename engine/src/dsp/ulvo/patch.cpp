#include "dsp/ulvo/patch.h"

#include "json/parse.h"

namespace plenvor::dsp::ulvo::patch {

std::array<std::optional<recipes::UserTable>, USER_SLOTS> user_tables(std::optional<std::string_view> text) {
  std::array<std::optional<recipes::UserTable>, USER_SLOTS> slots;
  if (!text) return slots;
  auto document = json::parse_document(*text);
  if (!document || !document->root.is_object()) return slots;
  const json::Node root = document->node();
  const auto user = root.find("user");
  if (!user || !user->value().is_array()) return slots;
  std::array<std::optional<recipes::UserTable>, USER_SLOTS> read;
  for (size_t i = 0; i < USER_SLOTS && i < user->size(); ++i) {
    const json::Node item = user->item(i);
    if (item.value().is_null()) continue;
    auto table = recipes::read_user_table(item);
    if (!table) return slots;  // a broken table: every slot empty
    read[i] = std::move(*table);
  }
  return read;
}

}  // namespace plenvor::dsp::ulvo::patch
