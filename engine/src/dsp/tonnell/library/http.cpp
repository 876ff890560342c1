/*
 * Performs a GET one hop at a time. http_get checks each address with refused_hop, sets up the
 * curl handle with a new Exchange and lets perform drive the transfer, during which on_header and
 * on_body fill that Exchange. A 3xx answer supplies the next address for the loop; any other
 * answer that curl accepted ends it with the body. The callbacks cannot return an error text, so
 * they leave it in the Exchange's fault, which takes precedence over curl's own message.
 */
#include "dsp/tonnell/library/http.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "workers/workers.h"

namespace plenvor::dsp::tonnell::library {

namespace {

struct Easy {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct Multi {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct Url {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// The scheme ("http"/"https") and host of an absolute URL; none when curl cannot parse it.
struct Place {
  std::string scheme;
  std::string host;
};

std::optional<Place> place_of(const std::string& url) {
  std::unique_ptr<CURLU, Url> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  Place p;
  for (auto [part, out] : {std::pair{CURLUPART_SCHEME, &p.scheme}, std::pair{CURLUPART_HOST, &p.host}}) {
    char* text = nullptr;
    if (curl_url_get(u.get(), part, &text, 0) != CURLUE_OK) return std::nullopt;
    *out = text;
    // curl allocated the text, so it is copied and then released with curl_free.
    curl_free(text);
  }
  return p;
}

// The "content-length" value: decimal digits after one optional "+"; anything else, or an
// overflow, counts as 0.
uint64_t content_length(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return 0;
  uint64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return 0;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so n never wraps: 18446744073709551615 is accepted, and a last
    // digit of 6 instead of 5 gives 0.
    if (n > (UINT64_MAX - d) / 10) return 0;
    n = n * 10 + d;
  }
  return n;
}

// Only s is folded, so prefix has to be given in lower case.
bool starts_with_ci(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// One request's response as it arrives.
struct Exchange {
  // Borrowed from the caller of http_get; the function it points to may be empty.
  const Progress* progress = nullptr;
  uint64_t limit = 0;
  long status = 0;
  bool body_started = false;  // the headers of a final answer are complete
  // The announced length, 0 when unknown. It is passed to progress only and not checked against
  // the body.
  uint64_t length = 0;
  Body body;
  std::string fault;  // why the transfer was stopped from here
};

size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  const std::string_view line(data, size * n);
  // A transfer can deliver several header blocks, such as a 100 answer before the final one, so
  // each status line starts afresh. "HTTP/1.1 200 OK" gives 200.
  if (line.starts_with("HTTP/")) {
    const size_t space = line.find(' ');
    x.status = space == std::string_view::npos ? 0 : std::atol(std::string(line.substr(space + 1, 3)).c_str());
    x.length = 0;
  } else if (starts_with_ci(line, "content-length:")) {
    x.length = content_length(line.substr(15));
  } else if (line == "\r\n" || line == "\n") {
    // The blank line ends a block. Only a 2xx status opens the body, so 1xx and 3xx blocks leave
    // it closed.
    x.body_started = x.status >= 200 && x.status < 300;
  }
  return size * n;
}

// Returning fewer bytes than were offered makes curl abort the transfer, which is how the two
// faults stop it.
size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  const size_t bytes = size * n;
  if (!x.body_started) return bytes;  // a redirect's own body
  // body.size() is at most limit, so this cannot wrap, as adding the sizes could.
  if (bytes > x.limit - x.body.size()) {
    x.fault = "the body is " + over_limit(x.limit);
    return 0;
  }
  if (!x.body.append(data, bytes)) {
    x.fault = "out of memory";
    return 0;
  }
  if (*x.progress) (*x.progress)(x.body.size(), x.length);
  return bytes;
}

// curl keeps the pointers to x and error, so both must outlive the transfer.
void set_options(CURL* c, Exchange& x, const FetchOptions& o, char* error) {
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  // curl's time-outs may otherwise use signals, which do not suit a process with many threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects come back to http_get as plain answers, so that refused_hop sees each address before
  // it is contacted.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // Statuses from 400 up become a curl error, so http_get reports them through rc and not as a
  // body.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connect_timeout.count()));
  // curl counts connecting in this total, so its allowance is added: 10 s and 600 s give 610 s,
  // for each hop separately.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(o.response_timeout.count() + o.connect_timeout.count()));
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 65536L);
  // Requests to this machine go direct even when the environment configures a proxy.
  curl_easy_setopt(c, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!o.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, o.ca_file.c_str());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &x);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &x);
}

// Why a hop to `url` is refused, or empty: only http(s), plain http only to this machine.
std::string refused_hop(const std::string& url, bool after_https) {
  const std::optional<Place> p = place_of(url);
  if (!p || (p->scheme != "http" && p->scheme != "https")) return "cannot follow to " + url;
  // Tested before the loopback rule, so going from https to http is refused even when the target
  // is this machine.
  if (p->scheme == "http" && after_https) return "redirected from https to plain http (" + url + ")";
  if (p->scheme == "http" && !loopback_host(p->host))
    return "plain http is used only on this machine; the address must begin with https:// (" + url + ")";
  return {};
}

// Runs the transfer, looking every 50 ms whether the calling worker has been cancelled, so that a
// server that stalls is left at once rather than at its time-out.
CURLcode perform(CURL* c, Exchange& x) {
  std::unique_ptr<CURLM, Multi> m(curl_multi_init());
  if (!m || curl_multi_add_handle(m.get(), c) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  CURLcode rc = CURLE_OK;
  for (int running = 1; running != 0;) {
    if (curl_multi_perform(m.get(), &running) != CURLM_OK) {
      rc = CURLE_OUT_OF_MEMORY;
      break;
    }
    if (running == 0) break;
    if (workers::cancelled()) {
      x.fault = CANCELLED;
      rc = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    if (curl_multi_poll(m.get(), nullptr, 0, 50, nullptr) != CURLM_OK) {
      rc = CURLE_OUT_OF_MEMORY;
      break;
    }
  }
  int left = 0;
  // The multi interface gives a transfer's own result only through this message. An rc set above
  // is kept, so that a cancellation is not overwritten.
  while (const CURLMsg* msg = curl_multi_info_read(m.get(), &left))
    if (msg->msg == CURLMSG_DONE && rc == CURLE_OK) rc = msg->data.result;
  // Detached before m is destroyed, which leaves the easy handle free for the next hop.
  curl_multi_remove_handle(m.get(), c);
  return rc;
}

void global_init() {
  static std::once_flag once;
  // curl_global_init need not be thread-safe, so concurrent first downloads wait for a single
  // call.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool loopback_host(std::string_view host) {
  // curl gives an IPv6 host with its brackets, hence both spellings.
  if (host == "localhost" || host == "::1" || host == "[::1]") return true;
  if (!host.starts_with("127.")) return false;
  return host.find_first_not_of("0123456789.") == std::string_view::npos;
}

Result<Body> http_get(const std::string& url, const Progress& progress, const FetchOptions& options) {
  global_init();
  std::unique_ptr<CURL, Easy> c(curl_easy_init());
  if (!c) return Error{"download failed (" + url + "): cannot start the HTTP client"};
  auto failed = [&](const std::string& why) { return Error{"download failed (" + url + "): " + why}; };
  std::string hop = url;
  bool after_https = false;
  for (int redirects = 0;; ++redirects) {
    if (std::string why = refused_hop(hop, after_https); !why.empty()) return failed(why);
    after_https = after_https || hop.starts_with("https://");
    // New for each hop, so that no status, length or fault is carried over.
    Exchange x;
    x.progress = &progress;
    x.limit = options.limit;
    char error[CURL_ERROR_SIZE] = {};
    // Clears the last hop's options, which point to its x and error, now gone.
    curl_easy_reset(c.get());
    set_options(c.get(), x, options, error);
    curl_easy_setopt(c.get(), CURLOPT_URL, hop.c_str());
    const CURLcode rc = perform(c.get(), x);
    if (rc != CURLE_OK) {
      const std::string why = !x.fault.empty() ? x.fault : error[0] ? error : curl_easy_strerror(rc);
      // The wording depends on whether a 2xx answer's headers were complete, not on whether body
      // bytes arrived.
      if (x.body_started) return Error{"download interrupted: " + why};
      return failed(why);
    }
    if (x.status < 300 || x.status >= 400) return std::move(x.body);
    char* next = nullptr;
    // next belongs to the handle and is copied into hop before the handle is reset. curl has
    // already made a relative location absolute.
    curl_easy_getinfo(c.get(), CURLINFO_REDIRECT_URL, &next);
    if (!next) return failed("HTTP " + std::to_string(x.status) + " without a location to follow");
    // redirects counts those already followed, so a sixth redirect answer fails here, after six
    // requests.
    if (redirects == MAX_REDIRECTS) return failed("more than " + std::to_string(MAX_REDIRECTS) + " redirects");
    hop = next;
  }
}

}  // namespace plenvor::dsp::tonnell::library
