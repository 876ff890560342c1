// The kit library's change signal: a counter raised each time a kit has been installed, which the
// plug-in, the sampler's state loading and the drum-kit panel compare with the value they saw last,
// and listeners told the id of each kit installed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace plenvor::dsp::tonnell::library {

// A listener takes the id of the kit just installed and answers whether to stay registered.
using Listener = std::function<bool(const std::string& id)>;

// The counter now. A single lock-free read: any thread, the audio thread included.
uint64_t generation();

// Raises the counter, then tells the listeners (none of the library's locks held while they run).
void installed_now(const std::string& id);

void add_listener(Listener listener);

}  // namespace plenvor::dsp::tonnell::library
