// The progressions' text, compiled in and parsed once by `progressions()`.
#include "lindell/library.h"

namespace plenvor::lindell::library {

const std::string_view PROGRESSIONS_TEXT = R"PROGS(# Progressions
Deep Stab Loop | house | dark hypnotic | A dorian | stab | i9 iv9 i9 iv9 | Two minor 9 stabs trading places: the deep house engine.
)PROGS";

}  // namespace plenvor::lindell::library
