// HTTP(S) GET through libcurl for fetch (dsp/tonnell/library/fetch.h): certificate and host name
// verified, redirects followed by hand so that each hop is checked, plain http only to loopback.
#pragma once

#include <string>

#include "dsp/tonnell/library/fetch.h"

namespace plenvor::dsp::tonnell::library {

Result<Body> http_get(const std::string& url, const Progress& progress, const FetchOptions& options);

// Whether plain http may be used for this host: loopback addresses and "localhost" only.
bool loopback_host(std::string_view host);

}  // namespace plenvor::dsp::tonnell::library
