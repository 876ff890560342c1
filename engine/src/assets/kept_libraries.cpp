#include "assets/kept_libraries.h"

#include <dlfcn.h>

#include <libavcodec/version_major.h>
#include <libavformat/version_major.h>
#include <libavutil/version.h>

namespace plenvor::assets {
namespace {

#define PLENVOR_STRING(x) #x
#define PLENVOR_SONAME(lib, major) "lib" lib ".so." PLENVOR_STRING(major)

constexpr const char* LIBRARIES[] = {
    PLENVOR_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
    PLENVOR_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    PLENVOR_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
    // The threads libraries hold the planner's lock hooks, which the main ones call.
    PLENVOR_SONAME("fftw3", 3),
    PLENVOR_SONAME("fftw3f", 3),
    PLENVOR_SONAME("fftw3_threads", 3),
    PLENVOR_SONAME("fftw3f_threads", 3),
};

}  // namespace

void keep_libraries_loaded() {
  for (const char* name : LIBRARIES) {
    // RTLD_NOLOAD: only a library already loaded is found; RTLD_NODELETE then keeps it.
    if (void* handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
  }
}

}  // namespace plenvor::assets
