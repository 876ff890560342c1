// Starting helper programs (the browser opener, the file dialog) without a shell: the arguments
// reach the program exactly as given, so no character in them can change what runs. Children
// are reaped without waiting: each start and each `reap_finished` call collects those that ended.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "result/result.h"

namespace plenvor::panels::host {

struct Spawned {
  pid_t pid = -1;
  int out = -1;  // read end of the child's standard output when it was captured, else -1
};

// Starts argv[0] (searched in PATH when it has no '/') with argv. Standard input comes from
// /dev/null when `capture` is set, and standard output then goes to a non-blocking pipe whose
// read end is answered; otherwise both are inherited. Standard error is inherited. A failed start
// answers the system's message.
Result<Spawned> spawn(const std::vector<std::string>& argv, bool capture);

// Hands a child to the reaper, which collects it once it has ended.
void reap_later(pid_t pid);
// Collects every handed-over child that has ended; answers how many are still running.
size_t reap_finished();

}  // namespace plenvor::panels::host
