// How the bundles of the suite loaded in one process find one sample count to share, with no
// export beyond the entry functions: each bundle answers a private factory id through
// plenvor_clap_get_factory with the count it has attached, and a bundle starting asks the others.
// A host asks only for the factory ids it knows, so it never sees this one.
#pragma once

#include "dsp/sample_budget.h"

namespace plenvor::clap {

// Versioned with dsp::SharedSampleCount's layout: bundles of another build that answer another
// version are passed over and count on their own.
inline constexpr const char* SAMPLE_COUNT_FACTORY_ID = "com.plenvor.sample-count/1";

// [main-thread] The count another loaded bundle of the suite has attached, or null when there is
// none. Reads the process's list of loaded objects; never loads one.
dsp::SharedSampleCount* other_bundles_sample_count();

}  // namespace plenvor::clap
