// The distinct files a loader decodes, and the pool of threads that decodes them. Sample loaders
// (drum kits, instruments) collect the file names a manifest gives, resolve each to a path once,
// decode every distinct path once on a few worker threads and then look each name's outcome up.
// Loader threads only.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "result/result.h"
#include "workers/workers.h"

namespace plenvor::dsp {

// One distinct file and what became of it.
template <class Outcome>
struct FileJob {
  std::filesystem::path path;
  std::optional<std::string> refused;  // set before decoding: never opened
  Result<Outcome> result{Error{"not decoded"}};
};

// A job per distinct resolved path, and the job of each name as written.
template <class Outcome>
struct FileJobs {
  std::vector<FileJob<Outcome>> jobs;
  std::map<std::string, size_t> by_name;
  std::map<std::string, size_t> by_path;

  // Adds a name once: `path` is where it resolved to, or why it was refused. Beyond `limit`
  // distinct paths a name is refused with `over_limit`.
  void add(const std::string& name, Result<std::filesystem::path> path, size_t limit, std::string_view over_limit) {
    if (by_name.count(name)) return;
    FileJob<Outcome> job;
    if (path) job.path = std::move(*path);
    else job.refused = path.error().message;
    if (!job.refused) {
      if (auto same = by_path.find(job.path.native()); same != by_path.end()) {
        by_name[name] = same->second;
        return;
      }
      if (by_path.size() >= limit) job.refused = std::string(over_limit);
      else by_path[job.path.native()] = jobs.size();
    }
    by_name[name] = jobs.size();
    jobs.push_back(std::move(job));
  }

  const FileJob<Outcome>& of(const std::string& name) const { return jobs[by_name.at(name)]; }
};

// Runs `work` on `threads` threads, or on the calling thread alone when none can be started;
// returns when every thread has ended. The pool works under the calling worker's cancel token.
template <class Work>
void run_pool(size_t threads, Work&& work) {
  std::vector<std::thread> pool;
  const workers::Token token = workers::current();
  for (size_t t = 0; t < threads; ++t) {
    try {
      pool.emplace_back([&work, token] {
        const workers::Adopt adopt(token);
        work();
      });
    } catch (const std::system_error&) {
      break;
    }
  }
  if (pool.empty()) work();
  for (std::thread& t : pool) t.join();
}

// Runs decode(path) for every job not refused, on `threads` workers each taking the next job (on
// the calling thread alone when none can be started), and returns when all have ended. Once the
// load is cancelled the jobs left stay undecoded.
// `progress`, when given, receives the fraction of jobs done as the bits of a 32-bit float.
template <class Outcome, class Decode>
void decode_jobs(std::vector<FileJob<Outcome>>& jobs, size_t threads, std::atomic<uint32_t>* progress, Decode&& decode) {
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};
  const size_t total = std::max<size_t>(jobs.size(), 1);
  auto work = [&] {
    for (size_t i = next.fetch_add(1); i < jobs.size(); i = next.fetch_add(1)) {
      if (!jobs[i].refused && !workers::cancelled()) jobs[i].result = decode(jobs[i].path);
      const size_t finished = done.fetch_add(1) + 1;
      if (progress)
        progress->store(std::bit_cast<uint32_t>(std::min(1.0f, static_cast<float>(finished) / static_cast<float>(total))));
    }
  };
  run_pool(threads, work);
}

// The machine's online processors, at most `most`; `unknown` when they cannot be counted.
inline size_t worker_count(size_t most, size_t unknown) {
  const unsigned online = std::thread::hardware_concurrency();
  return online == 0 ? unknown : std::min<size_t>(online, most);
}

}  // namespace plenvor::dsp
