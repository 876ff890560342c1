// Running a command and collecting what it prints (for tests of the built tools and bundles).
#pragma once

#include <string>

namespace plenvor::test {

struct Output {
  int status = -1;    // exit status, or -1 when it did not exit normally
  std::string out;    // standard output
  long peak_kib = 0;  // the largest resident set of the command (run_measured only)
};

// Runs a command line through the shell; standard error passes through to the test log.
Output run(const std::string& command);

// The same with standard error gathered into `out` too, and the command's peak memory measured.
Output run_measured(const std::string& command);

// The path of the built bundle of a row.
std::string bundle_path(const std::string& row);

}  // namespace plenvor::test
