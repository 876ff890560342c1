// Every character outside ASCII that the editors' strings hold (read from the sources' string
// literals, so a new one is checked the day it is written) has a glyph in every baked font of both
// families: none of them is drawn as the stand-in "?".
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "theme/fonts.h"

namespace plenvor::panels::theme {
namespace {

namespace fs = std::filesystem;

const fs::path SOURCES = fs::path(PLENVOR_TEST_DATA) / ".." / "..";

// The code points of a UTF-8 text; a malformed sequence gives U+FFFD.
std::vector<uint32_t> code_points(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    uint32_t c = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(c);
    i += static_cast<size_t>(n);
  }
  return out;
}

void append_utf8(std::string& s, uint32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | c >> 6), s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | c >> 12), s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | c >> 18), s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F)), s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The bytes of a string literal's body with its escapes resolved.
std::string unescape(const std::string& body) {
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\\' || i + 1 == body.size()) {
      out += body[i];
      continue;
    }
    const char e = body[++i];
    const auto hex_run = [&](size_t max) {
      uint32_t v = 0;
      size_t n = 0;
      while (n < max && i + 1 < body.size() && std::isxdigit(static_cast<unsigned char>(body[i + 1])))
        v = v * 16 + static_cast<uint32_t>(std::stoi(std::string(1, body[++i]), nullptr, 16)), ++n;
      return v;
    };
    if (e == 'x') {
      out += static_cast<char>(hex_run(2));
    } else if (e == 'u') {
      append_utf8(out, hex_run(4));
    } else if (e == 'U') {
      append_utf8(out, hex_run(8));
    } else {
      out += '?';  // \n, \t, \", \\ and octal: ASCII
    }
  }
  return out;
}

// The string literals of a C++ source, comments and character literals skipped.
std::vector<std::string> literals(const std::string& src) {
  std::vector<std::string> out;
  for (size_t i = 0; i < src.size(); ++i) {
    if (src.compare(i, 2, "//") == 0) {
      i = src.find('\n', i);
      if (i == std::string::npos) break;
    } else if (src.compare(i, 2, "/*") == 0) {
      i = src.find("*/", i + 2);
      if (i == std::string::npos) break;
      ++i;
    } else if (src[i] == 'R' && src.compare(i, 2, "R\"") == 0 &&
               (i == 0 || !std::isalnum(static_cast<unsigned char>(src[i - 1])) || src[i - 1] == '8')) {
      const size_t open = src.find('(', i);
      std::string close(1, ')');
      close.append(src, i + 2, open - i - 2).push_back('"');
      const size_t end = src.find(close, open);
      if (end == std::string::npos) break;
      out.push_back(src.substr(open + 1, end - open - 1));
      i = end + close.size() - 1;
    } else if (src[i] == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(src[i - 1])))) {
      for (++i; i < src.size() && src[i] != '\''; ++i)
        if (src[i] == '\\') ++i;
    } else if (src[i] == '"') {
      std::string body;
      for (++i; i < src.size() && src[i] != '"'; ++i) {
        if (src[i] == '\\') body += src[i++];
        body += src[i];
      }
      out.push_back(unescape(body));
    }
  }
  return out;
}

// Every non-ASCII character in the string literals of the sources the editors draw text from:
// the panels, and the engine's names and texts (less its case tables and JSON escapes, which are
// never shown), with a file that uses each.
std::map<uint32_t, std::string> editor_characters() {
  std::map<uint32_t, std::string> found;
  const fs::path engine = SOURCES / "engine" / "src";
  const std::set<fs::path> unshown = {engine / "text", engine / "json"};
  for (const fs::path& root : {SOURCES / "panels" / "src", engine, SOURCES / "clap-plugins" / "src"}) {
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_directory() && unshown.count(it->path())) {
        it.disable_recursion_pending();
        continue;
      }
      const std::string ext = it->path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream in(it->path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      for (const std::string& lit : literals(text.str()))
        for (const uint32_t c : code_points(lit))
          if (c >= 0x80) found.emplace(c, fs::relative(it->path(), SOURCES).string());
    }
  }
  return found;
}

TEST(Glyphs, TheSourceScanFindsEscapedAndLiteralCharacters) {
  const auto lits = literals("a = \"x\\u2605y\"; // \"\\u2606\"\nb = '\"'; c = \"\xE2\x85\x94\"; d = 0x1'000;");
  ASSERT_EQ(lits.size(), 2u);
  EXPECT_EQ(code_points(lits[0]), (std::vector<uint32_t>{'x', 0x2605, 'y'}));
  EXPECT_EQ(code_points(lits[1]), (std::vector<uint32_t>{0x2154}));
}

TEST(Glyphs, EveryCharacterTheEditorsDrawHasAGlyphInBothFamilies) {
  const auto chars = editor_characters();
  // Characters the editors are known to draw, so that a scan that finds nothing cannot pass.
  for (const uint32_t c : {0x2605u, 0x2606u, 0x2153u, 0x2154u, 0x266Du, 0x266Fu, 0x2197u, 0x2026u})
    EXPECT_TRUE(chars.count(c)) << std::hex << c;

  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGuiContext* gui = ImGui::CreateContext();
  ImGui::SetCurrentContext(gui);
  {
    Fonts fonts;
    struct Face {
      Family family;
      float weight;
    };
    const Face faces[] = {{Family::Proportional, 400}, {Family::Proportional, 600}, {Family::Proportional, 700},
                          {Family::Monospace, 0}};
    for (const Face& f : faces) fonts.get(f.family, 12, f.weight);
    ASSERT_TRUE(fonts.rebuild_if_needed(*ImGui::GetIO().Fonts));
    if (fonts.fallback()) {
      ImGui::DestroyContext(gui);
      ImGui::SetCurrentContext(previous);
      GTEST_SKIP() << "no font files installed";
    }
    for (const Face& f : faces) {
      ImFont* font = fonts.get(f.family, 12, f.weight);
      ASSERT_NE(font, nullptr);
      for (const auto& [c, file] : chars)
        EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
            << "U+" << std::hex << std::uppercase << c << " (used in " << file << ") in the "
            << (f.family == Family::Monospace ? "monospace" : "proportional") << " face of weight " << std::dec
            << f.weight;
    }
  }
  ImGui::DestroyContext(gui);
  ImGui::SetCurrentContext(previous);
}

}  // namespace
}  // namespace plenvor::panels::theme
