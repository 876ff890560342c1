// Threads that run the bundle's code on behalf of an editor (slow panel requests). The host may
// unload the bundle once its entry is deinitialised, so every such thread is started here, and
// the entry's deinit joins them all: none can still be running our code afterwards.
#pragma once

#include <functional>
#include <string_view>

#include "result/result.h"

namespace plenvor::clap::workers {

// [any thread] Starts `body` on a new thread named `name` (at most 15 characters are kept);
// the failure is the system's message when no thread can be started.
Status start(std::string_view name, std::function<void()> body);

// [main-thread] Waits for every worker started so far to finish. Called by the entry's deinit.
void join_all();

// Workers not yet joined (finished ones are joined at the next start).
size_t count();

}  // namespace plenvor::clap::workers
