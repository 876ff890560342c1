#include "assets/decoder_libraries.h"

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
};

}  // namespace

void keep_decoder_libraries_loaded() {
  for (const char* name : LIBRARIES) {
    // RTLD_NOLOAD: only a library already loaded is found; RTLD_NODELETE then keeps it.
    if (void* handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
  }
}

}  // namespace plenvor::assets
