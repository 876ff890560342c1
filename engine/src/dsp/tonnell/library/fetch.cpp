/*
 * Reads a resource into memory by the scheme of its URL: read_file for a local file, http_get for
 * http and https, an error for anything else. Both routes stop at the limit in the options and
 * when the worker is cancelled. A call without options works on a copy of the shared defaults,
 * which a mutex guards.
 */
#include "dsp/tonnell/library/fetch.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "dsp/tonnell/library/http.h"
#include "workers/workers.h"
#include "workers/bundle_static.h"

namespace plenvor::dsp::tonnell::library {

namespace {

struct Defaults {
  std::mutex mutex;
  FetchOptions options;
};

workers::BundleStatic<Defaults> the_defaults;

Defaults& defaults() { return the_defaults.get(); }

// The whole of a local file, read piece by piece into a body that grows with it.
Result<Body> read_file(const std::string& path, const Progress& progress, uint64_t limit) {
  auto fail = [&](const std::string& why) { return Error{"cannot read " + path + ": " + why}; };
  // O_NONBLOCK keeps the open of a FIFO without a writer from hanging; the type test below then
  // refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat st{};
  std::string fault;
  Body body;
  if (::fstat(fd, &st) != 0) {
    fault = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    fault = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
  } else {
    std::array<char, 1 << 20> chunk;
    for (;;) {
      if (workers::cancelled()) {
        fault = CANCELLED;
        break;
      }
      const ssize_t n = ::read(fd, chunk.data(), chunk.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fault = std::strerror(errno);
      if (n <= 0) break;
      // body.size() never exceeds limit, so the subtraction cannot wrap: with a limit of 100 and
      // 90 bytes held, a read of 10 passes and one of 11 is refused.
      if (static_cast<uint64_t>(n) > limit - body.size()) {
        fault = over_limit(limit);
        break;
      }
      if (!body.append(chunk.data(), static_cast<size_t>(n))) {
        fault = "out of memory";
        break;
      }
    }
  }
  ::close(fd);
  // Faults are kept as text rather than returned at once, so that the one close above serves every
  // path and cannot disturb errno before it is read.
  if (!fault.empty()) return fail(fault);
  if (progress) progress(body.size(), body.size());
  return body;
}

}  // namespace

std::string over_limit(uint64_t limit) { return "larger than the limit of " + std::to_string(limit) + " bytes"; }

void set_fetch_options(FetchOptions options) {
  Defaults& d = defaults();
  std::lock_guard lock(d.mutex);
  d.options = std::move(options);
}

FetchOptions fetch_options() {
  Defaults& d = defaults();
  std::lock_guard lock(d.mutex);
  return d.options;
}

Result<Body> fetch(const std::string& url, const Progress& progress) { return fetch(url, progress, fetch_options()); }

Result<Body> fetch(const std::string& url, const Progress& progress, const FetchOptions& options) {
  // Only the 7 characters of the prefix are cut off; the rest is used as the path unchanged, with
  // no percent decoding.
  if (url.size() >= 7 && url.starts_with("file://")) return read_file(url.substr(7), progress, options.limit);
  if (url.starts_with("https://") || url.starts_with("http://")) return http_get(url, progress, options);
  return Error{"not a URL: " + url};
}

std::string sha256_hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0x3a gives "3a".
    out += HEX[digest[i] >> 4];
    out += HEX[digest[i] & 15];
  }
  return out;
}

}  // namespace plenvor::dsp::tonnell::library
