// FFmpeg's libraries, and the many they load in turn, allocate at load time and free none of it when
// unloaded. A bundle that brought them in keeps them loaded for the rest of the process, so that a
// host loading and unloading the bundle again and again loses nothing, and each later load finds
// them ready.
#pragma once

namespace plenvor::assets {

// Marks the decoding libraries as never to be unloaded, if this process has them loaded; does
// nothing otherwise. Names none of their functions, so that calling it links none of them in.
void keep_decoder_libraries_loaded();

}  // namespace plenvor::assets
