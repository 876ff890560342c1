// Downloads: local files, and a server of the test's own on 127.0.0.1 over HTTP and HTTPS (its
// throwaway authority trusted through the fetch options), answering honestly and otherwise.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "dsp/tonnell/library/fetch.h"
#include "dsp/tonnell/library/http.h"
#include "support/file_bytes.h"
#include "support/pack_server.h"
#include "workers/workers.h"

namespace lib = plenvor::dsp::tonnell::library;
using namespace std::chrono_literals;

namespace {

// Keeps each progress report as a (received, total) pair in call order, so a test can check the
// sequence after the fetch returns.
struct Calls {
  std::vector<std::pair<uint64_t, uint64_t>> list;
  lib::Progress progress() {
    // The callback holds a pointer to this object, so the Calls must stay alive and in place until
    // the fetch is over.
    return [this](uint64_t received, uint64_t total) { list.emplace_back(received, total); };
  }
};

// The short timeouts matter to the cases where the server stops answering: a silent peer costs
// about 2 s, well inside the 10 s bound those cases are held to.
lib::FetchOptions trusting(const plenvor::test::PackServer& server) {
  lib::FetchOptions o;
  o.ca_file = server.ca_file();
  o.connect_timeout = 1s;  // connecting to this machine is immediate
  o.response_timeout = 2s;
  return o;
}

// Folds both outcomes into one string, so a single comparison covers success and failure and
// error() is read only when there is an error.
std::string message(const plenvor::Result<lib::Body>& r) { return r ? "ok" : r.error().message; }

using plenvor::test::write_bytes;

}  // namespace

TEST(TonnellFetch, LocalFilesAndTextsThatAreNoAddress) {
  plenvor::test::PackServer server;  // used for its folder only
  const std::string bytes(300000, 'p');
  write_bytes(server.files() / "p.zip", bytes);
  Calls calls;
  auto got = lib::fetch("file://" + (server.files() / "p.zip").string(), calls.progress());
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(got->view(), bytes);
  // A local file is reported once, when complete: 300000 bytes received of 300000.
  EXPECT_EQ(calls.list, (std::vector<std::pair<uint64_t, uint64_t>>{{300000, 300000}}));

  const std::string missing = (server.files() / "none.zip").string();
  EXPECT_EQ(message(lib::fetch("file://" + missing, {})), "cannot read " + missing + ": No such file or directory");
  EXPECT_EQ(message(lib::fetch("file://" + server.files().string(), {})),
            "cannot read " + server.files().string() + ": Is a directory");
  // Refused are a scheme that is not supported, a scheme with only one slash, and a relative path,
  // which is not taken for a local file.
  for (const char* url : {"ftp://x", "file:/", "http:/", "", "packs/index.json"})
    EXPECT_EQ(message(lib::fetch(url, {})), std::string("not a URL: ") + url);
}

TEST(TonnellFetch, Sha256MatchesPublishedDigests) {
  EXPECT_EQ(lib::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(lib::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(TonnellFetch, HttpsFromTheLoopbackServer) {
  plenvor::test::PackServer server;
  ASSERT_TRUE(server.ready());
  std::string bytes;
  // The pattern repeats every 251 bytes (0, 138, 25, ...). As 251 is prime, blocks of a
  // power-of-two size start at different points in it, so swapped blocks would show in the
  // comparison. The largest product, 199999 * 7919, still fits a 32-bit int.
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7919 % 251);
  write_bytes(server.files() / "pack.zip", bytes);
  Calls calls;
  auto got = lib::fetch(server.https("/files/pack.zip"), calls.progress(), trusting(server));
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(got->view(), bytes);
  // Must hold before back() is called, which is undefined on an empty list.
  ASSERT_FALSE(calls.list.empty());
  EXPECT_EQ(calls.list.back(), std::make_pair(uint64_t{200000}, uint64_t{200000}));
  // Strictly greater: a repeated count fails as well as a falling one.
  for (size_t i = 1; i < calls.list.size(); ++i) EXPECT_GT(calls.list[i].first, calls.list[i - 1].first);

  // A body without a length: every call reports a total of 0.
  Calls chunked;
  got = lib::fetch(server.https("/chunked"), chunked.progress(), trusting(server));
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(got->size(), 5000u);
  for (const auto& [received, total] : chunked.list) EXPECT_EQ(total, 0u);

  // Plain http to this machine; redirects up to five.
  got = lib::fetch(server.http("/files/pack.zip"), {}, trusting(server));
  ASSERT_TRUE(got) << got.error().message;
  write_bytes(server.files() / "index.json", "[]");
  // Just within the redirect limit; /redirect/5 in the next test is just beyond it.
  EXPECT_EQ(message(lib::fetch(server.https("/redirect/4"), {}, trusting(server))), "ok");
  // Moving up from http to https is allowed, while the opposite direction is refused in the next
  // test.
  EXPECT_EQ(message(lib::fetch(server.http("/to-https/index.json"), {}, trusting(server))), "ok");
}

TEST(TonnellFetch, HostileServersAndUntrustedPeers) {
  plenvor::test::PackServer server;
  ASSERT_TRUE(server.ready());
  write_bytes(server.files() / "index.json", "[]");
  const lib::FetchOptions o = trusting(server);
  // Failures come in two wordings: this one names the URL, while "download interrupted" does not.
  // /silent and /stall both time out, yet each expects a different one.
  auto failed = [](const std::string& url, const std::string& why) { return "download failed (" + url + "): " + why; };
  struct Case {
    std::string url;
    std::string message;  // the beginning of it
  };
  const std::vector<Case> cases = {
      {server.https("/404"), failed(server.https("/404"), "The requested URL returned error: 404")},
      {server.https("/stall"), "download interrupted: Operation timed out"},
      {server.https("/silent"), failed(server.https("/silent"), "Operation timed out")},
      {server.https("/lying-length"), "download interrupted: transfer closed with"},
      {server.https("/short"), "download interrupted: transfer closed with 50 bytes remaining"},
      {server.https("/redirect/5"), failed(server.https("/redirect/5"), "more than 5 redirects")},
      {server.https("/to-http/index.json"),
       failed(server.https("/to-http/index.json"), "redirected from https to plain http")},
      {"http://192.0.2.1/index.json",
       failed("http://192.0.2.1/index.json", "plain http is used only on this machine")},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const std::string got = message(lib::fetch(c.url, {}, o));
    // Only the beginning is compared, so details after it, such as the byte count following
    // "transfer closed with", may vary.
    EXPECT_TRUE(got.starts_with(c.message)) << c.url << ": " << got;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << c.url;
  }

  // The limit holds whatever the server announces.
  lib::FetchOptions small = o;
  // Below the 5000 bytes that /chunked sends without a length, so the limit has to be applied to
  // the bytes as they arrive.
  small.limit = 3000;
  EXPECT_EQ(message(lib::fetch(server.https("/chunked"), {}, small)),
            "download interrupted: the body is larger than the limit of 3000 bytes");

  // Without the test's authority the server's certificate is not trusted.
  lib::FetchOptions untrusting = o;
  untrusting.ca_file.clear();
  const std::string got = message(lib::fetch(server.https("/files/index.json"), {}, untrusting));
  // The empty reason leaves just the prefix with the URL to compare; the next check looks for the
  // word "certificate" anywhere in the rest.
  EXPECT_TRUE(got.starts_with(failed(server.https("/files/index.json"), ""))) << got;
  EXPECT_NE(got.find("certificate"), std::string::npos) << got;
}

TEST(TonnellFetch, ACancelledWorkerLeavesAStalledServerAtOnce) {
  plenvor::test::PackServer server;
  ASSERT_TRUE(server.ready());
  lib::FetchOptions o = trusting(server);
  o.response_timeout = 60s;  // far beyond the test: only the cancel ends these transfers
  for (const char* path : {"/silent", "/stall"}) {
    // A new token for each path, since the previous one has already been cancelled.
    const plenvor::workers::Token token;
    std::string got;
    // The worker writes got through a reference, so it may be read only after wait_idle has
    // reported the worker finished.
    ASSERT_TRUE(plenvor::workers::start("test-fetch", [&] { got = message(lib::fetch(server.https(path), {}, o)); }, token));
    std::this_thread::sleep_for(300ms);  // connected, and waiting for the server
    const auto cancelled_at = std::chrono::steady_clock::now();
    token.cancel();
    ASSERT_TRUE(plenvor::workers::wait_idle("test-fetch", 10s));
    // With a response timeout of 60 s, an end within 1 s can only come from the cancel.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, 1s) << path;
    EXPECT_NE(got.find("cancelled"), std::string::npos) << path << ": " << got;
  }
}

TEST(TonnellFetch, LoopbackHosts) {
  for (const char* host : {"127.0.0.1", "127.1.2.3", "localhost", "[::1]", "::1"}) EXPECT_TRUE(lib::loopback_host(host)) << host;
  // Comparing only the start of the text would accept 127.0.0.1.example.com and localhost.evil,
  // which are ordinary names that can resolve to other machines.
  for (const char* host : {"127.0.0.1.example.com", "128.0.0.1", "example.com", "localhost.evil", ""})
    EXPECT_FALSE(lib::loopback_host(host)) << host;
}
