// Golden files made by tools/oracles: rows of comma-separated numbers; lines starting with '#'
// are comments.
#pragma once

#include <string>
#include <vector>

namespace plenvor::test {

// The numeric rows of tests/data/<name>; empty when the file is missing or unreadable.
std::vector<std::vector<double>> golden_rows(const std::string& name);

}  // namespace plenvor::test
