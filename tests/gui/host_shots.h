// plenvor-host gui seen from the editor tests: its run for one bundle under the virtual X server,
// the screenshot it takes (a copy kept in the artifacts folder), pixels of it and the parameter
// values it prints at the end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "harness/png_file.h"
#include "support/process.h"
#include "theme/colour.h"
#include "support/scratch_file.h"

namespace plenvor::test::shots {

// A file name in this test process's scratch folder.
inline std::string temp(const std::string& name) {
  return plenvor::test::scratch_folder() + "plenvor-shot-" + name;
}

inline Output gui(const std::string& kind, const std::string& options) {
  return run(std::string(PLENVOR_HOST_EXE) + " gui " + bundle_path(kind) + " " + options + " 2>&1");
}

inline panels::theme::Rgba at(const png::Picture& p, int x, int y) {
  const uint8_t* px = p.rgba.data() + (static_cast<size_t>(y) * p.width + x) * 4;
  return panels::theme::rgb(px[0], px[1], px[2]);
}

// The largest difference of a channel.
inline int distance(panels::theme::Rgba a, panels::theme::Rgba b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// The editor's screenshot after the options' run, also copied into the artifacts folder as `name`.
inline png::Picture screenshot(const std::string& kind, const std::string& options, const std::string& name) {
  const std::string file = temp(name);
  const Output o = gui(kind, "--screenshot " + file + " " + options);
  EXPECT_EQ(o.status, 0) << o.out;
  auto picture = png::read_rgba(file);
  EXPECT_TRUE(picture) << (picture ? "" : picture.error().message);
  if (picture) {
    const std::filesystem::path dir = PLENVOR_ARTIFACTS;
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(file, dir / name, std::filesystem::copy_options::overwrite_existing);
  }
  return picture ? *picture : png::Picture{};
}

// How many colours a picture holds, counted up to `enough`.
inline size_t colours(const png::Picture& p, size_t enough) {
  std::set<uint32_t> seen;
  for (size_t i = 0; i + 3 < p.rgba.size() && seen.size() < enough; i += 4)
    seen.insert(uint32_t{p.rgba[i]} << 16 | uint32_t{p.rgba[i + 1]} << 8 | p.rgba[i + 2]);
  return seen.size();
}

// The value `--print-param name` printed; not a number when it printed none.
inline double printed(const Output& o, const std::string& name) {
  std::smatch m;
  const std::regex value(name + R"(=(-?[0-9.e+-]+))");
  if (!std::regex_search(o.out, m, value)) return std::nan("");
  return std::stod(m[1].str());
}

}  // namespace plenvor::test::shots
