// FFmpeg's libraries (and the many they load in turn) and FFTW allocate when first used and free
// none of it when unloaded: FFmpeg at load time, FFTW in its planner. A bundle that brought them in
// keeps them loaded for the rest of the process, so that a host loading and unloading the bundle
// again and again loses nothing, and each later load finds them ready.
#pragma once

namespace plenvor::assets {

// Marks the decoding and transform libraries as never to be unloaded, if this process has them
// loaded; does nothing otherwise. Names none of their functions, so that calling it links none of
// them in.
void keep_libraries_loaded();

}  // namespace plenvor::assets
