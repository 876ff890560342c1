// The favourites file: read once, written whole through a temporary file.
#include "kavra/favourites.h"

#include "files/temp_file.h"
#include "fx_presets/store.h"
#include "text/utf8.h"

namespace plenvor::panels::kavra {

namespace {

// Keeps the favourites list in the panel state and mirrors it to a text file. sf_favs loads the
// list on first use, reading at most this many bytes (4 MiB), and sf_save_favs writes the whole
// list back after a change. Parsing and writing take their text or path as arguments, so they work
// without the state.
constexpr size_t MAX_BYTES = 4 << 20;

}  // namespace

std::filesystem::path favourites_path() {
  return fx_presets::dir("kavra").parent_path() / "kavra-favourites.txt";
}

std::vector<std::string> parse_favourites(std::string_view text) {
  std::vector<std::string> names;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a line feed; emptying the text then ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) names.emplace_back(line);
  }
  return names;
}

Status write_favourites(const std::filesystem::path& file, std::span<const std::string> names,
                        const std::function<void()>& before_rename) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) (i ? text += '\n' : text) += names[i];
  files::TempFile temp;
  if (Status opened = temp.open((file.parent_path() / "kavra-favourites-").string(), ".tmp"); !opened) return opened;
  if (!temp.write(text.data(), text.size())) return Error{temp.error()};
  if (Status finished = temp.finish(); !finished) return finished;
  if (before_rename) before_rename();
  return temp.commit(file.string());
}

std::vector<std::string>& sf_favs(KavraUi& state) {
  // A failed read also stores a list, an empty one, so the file is not tried again.
  if (!state.favs) {
    const auto text = files::read_whole(favourites_path(), MAX_BYTES);
    state.favs = text && text::valid_utf8(*text) ? parse_favourites(*text) : std::vector<std::string>{};
  }
  return *state.favs;
}

void sf_save_favs(const KavraUi& state) {
  // Without this, a list never loaded would replace the file with nothing.
  if (!state.favs) return;
  const std::filesystem::path file = favourites_path();
  if (!file.has_parent_path()) return;
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  (void)write_favourites(file, *state.favs);
}

}  // namespace plenvor::panels::kavra
