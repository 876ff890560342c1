// The plug-in core's exported entry functions: selection, start-up and factory lookup for
// whichever row the bundle's entry record names.
#pragma once

#include <cstdint>
#include <optional>

#define PLENVOR_EXPORT extern "C" __attribute__((visibility("default")))

// [thread-safe] Selects the row with this id if none is selected yet; answers whether the
// selected row is that row. Null, non-UTF-8 and unknown ids answer false.
PLENVOR_EXPORT bool plenvor_clap_select(const char* row_id);
// [main-thread] Builds the descriptor store; false when that runs out of memory.
PLENVOR_EXPORT bool plenvor_clap_init(void);
// [thread-safe] One of the three static factories, or null; for the suite's own private id, the
// sample count the bundle shares with the others loaded (clap/shared_sample_count.h).
PLENVOR_EXPORT const void* plenvor_clap_get_factory(const char* factory_id);
// [main-thread] Does nothing: selection and stores live for the whole process.
PLENVOR_EXPORT void plenvor_clap_deinit(void);

struct clap_plugin_descriptor;

namespace plenvor::clap {

// The selected row, if any.
std::optional<uint32_t> selected_row();

// Row i's descriptor in the process-wide store (built on first use).
const clap_plugin_descriptor* descriptor(uint32_t row);

}  // namespace plenvor::clap
