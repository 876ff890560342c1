// The preset browser's rows: user presets first, then the factory presets, narrowed by search
// words, tag and favourites; the categories and tag chips counted over them; and the user presets
// kept listed until the browser reopens or their folder changes.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fx_presets/user_preset.h"

namespace plenvor::panels::kavra {

inline constexpr std::array<std::string_view, 14> CATEGORIES = {
    "all", "favourites", "user", "bass", "lead", "brass", "keys", "pad", "sequence", "arp", "sync", "fx", "perc", "modern"};

struct Row {
  std::string_view name, about, category;
  std::span<const std::string_view> tags;
  bool user = false;
};

// What narrows the list besides the category.
struct RowFilter {
  std::string_view search;
  const std::optional<std::string>* tag = nullptr;
  const std::vector<std::string>* favs = nullptr;
  bool only_favs = false;
};

// A user preset as the browser shows it (views into `preset`).
struct UserRow {
  std::shared_ptr<const fx_presets::UserPreset> preset;
  std::vector<std::string_view> tags;
};

// The rows of the present list that pass the filter, user rows first.
std::vector<Row> browser_rows(std::span<const UserRow> user, const RowFilter& filter);
bool in_category(const Row& row, size_t category, std::span<const std::string> favs);
bool is_fav(std::span<const std::string> favs, std::string_view name);
// Each tag of the rows with its count, highest first, equal counts by tag.
std::vector<std::pair<std::string_view, size_t>> tag_counts(std::span<const Row> rows);

// The user presets, listed again only when asked to or when the folder's time changed.
struct UserList {
  std::vector<UserRow> rows;
  std::filesystem::file_time_type stamp{};
  double checked_at = -1;
  uint64_t listings = 0;  // how many times the folder was listed
};
// Lists the folder when `reopened`, else when its modification time moved (looked at no more
// often than every half second of `now`).
void refresh_user_list(UserList& list, const std::filesystem::path& folder, bool reopened, double now);

}  // namespace plenvor::panels::kavra
