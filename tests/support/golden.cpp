/*
 * Parses a comma-separated file below PLENVOR_TEST_DATA into rows of doubles, skipping empty and
 * '#' lines. Rows may differ in length, and a cell that is not a number becomes 0.
 */
#include "support/golden.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace plenvor::test {

std::vector<std::vector<double>> golden_rows(const std::string& name) {
  std::vector<std::vector<double>> rows;
  std::ifstream in(std::string(PLENVOR_TEST_DATA) + "/" + name);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<double> row;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) row.push_back(std::strtod(cell.c_str(), nullptr));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace plenvor::test
