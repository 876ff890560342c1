#include "support/process.h"

#include <sys/wait.h>

#include <cstdio>

namespace plenvor::test {

Output run(const std::string& command) {
  Output o;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return o;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) o.out.append(buf, n);
  int st = pclose(p);
  o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return o;
}

std::string bundle_path(const std::string& row) {
  return std::string(PLENVOR_BUNDLE_DIR) + "/plenvor-" + row + ".clap";
}

}  // namespace plenvor::test
