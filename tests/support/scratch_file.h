// Scratch file names for tests that write files. Each test process writes into a folder of its own,
// <temporary folder>/plenvor-test-<pid>/, made on first use and removed with everything in it when
// the process ends, so that thousands of test runs leave nothing behind. Names also carry the
// test's name, so the cases of one process never collide.
#pragma once

#include <string>
#include <string_view>

namespace plenvor::test {

// The process's scratch folder, with a trailing '/'.
std::string scratch_folder();

// <scratch folder><prefix>_<test name>_<name>
std::string scratch_file(std::string_view prefix, std::string_view name);

}  // namespace plenvor::test
