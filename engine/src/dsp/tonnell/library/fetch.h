// The kit library's transport: a whole resource of the packs service (HTTPS, or plain HTTP to this
// machine only) or of a local folder given as a "file://" base, read into memory with progress
// reports; and the SHA-256 digest a downloaded pack is checked by.
//
// Peers are verified (certificate and host name); redirects are followed at most 5 times and never
// from https to http. Runs off the audio thread (index reads, the pack installer's thread).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dsp/tonnell/library/body.h"
#include "result/result.h"

namespace plenvor::dsp::tonnell::library {

inline constexpr uint64_t BODY_LIMIT = uint64_t{4} << 30;
inline constexpr int MAX_REDIRECTS = 5;
// Why an installation's transfer or unpacking stopped when its worker was cancelled (the bundle
// is being unloaded).
inline constexpr const char* CANCELLED = "cancelled";

// How fetch talks to servers. The defaults are what the suite uses; tests shorten the time-outs,
// lower the limit and trust their own throwaway certificate authority.
struct FetchOptions {
  std::chrono::milliseconds connect_timeout{10'000};
  // Covers the whole response, headers and body, so that a server that stalls before answering is
  // cut off as well as one that stalls part-way.
  std::chrono::milliseconds response_timeout{600'000};
  uint64_t limit = BODY_LIMIT;
  std::string ca_file;  // certificate authorities to trust instead of the system's; empty: the system's
};

// How a fetch's message ends when the resource passed `limit` bytes, so that a caller that lowered
// the limit can tell that failure from others.
std::string over_limit(uint64_t limit);

// Called with the bytes received so far and the announced length (0 when not announced).
using Progress = std::function<void(uint64_t received, uint64_t total)>;

// The resource at `url`, or "cannot read {path}: {reason}", "download failed ({url}): {reason}",
// "download interrupted: {reason}" or "not a URL: {url}".
Result<Body> fetch(const std::string& url, const Progress& progress);
Result<Body> fetch(const std::string& url, const Progress& progress, const FetchOptions& options);

// The options the two-argument fetch uses. Only code sets them (tests and benchmarks); there is no
// user setting behind them.
void set_fetch_options(FetchOptions options);
FetchOptions fetch_options();

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace plenvor::dsp::tonnell::library
