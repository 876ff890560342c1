// Scratch file names for tests that write files: ctest runs test cases side by side, and other
// checkouts may run the same tests at once, so each name carries the process id and the test's name.
#pragma once

#include <string>
#include <string_view>

namespace plenvor::test {

// <temporary folder>/<prefix>_<pid>_<test name>_<name>
std::string scratch_file(std::string_view prefix, std::string_view name);

}  // namespace plenvor::test
