// The process's budget for decoded samples: every sample held in the compact store (drum kits,
// instruments, slicer recordings) counts against it while it lives, and a load is refused before
// it decodes anything when the lengths its files declare would take the process past it.
// PLENVOR_SAMPLE_MEMORY_MB sets the budget in megabytes (2^20 bytes); it is 512 without.
//
// `samples_held` and `SampleShare` on any thread (atomic, no allocation); the rest on loader
// threads (file I/O).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "result/result.h"

namespace plenvor::dsp {

inline constexpr uint64_t DEFAULT_SAMPLE_BUDGET_MB = 512;

// The count of decoded sample bytes that every bundle of the suite loaded in one process shares.
// Each bundle links its own engine: the first one to start makes the count and the others find it
// through it (clap/shared_sample_count.h). Bundles of different builds may meet, so this layout
// belongs to version 1 of that lookup and is never changed under it.
struct SharedSampleCount {
  std::atomic<uint64_t> held{0};
  std::atomic<uint32_t> users{0};  // bundles attached
};

// [main-thread] Joins `found` (the count another bundle of the process attached), or makes the
// process's count when there is none, and leaves it again. A bundle attaches when the host
// initialises it and leaves when the host deinitialises it, after its samples are freed; whoever
// leaves last frees the count. A program that never attaches counts on its own. Idempotent.
void attach_sample_budget(SharedSampleCount* found);
void detach_sample_budget();
// [thread-safe] The count this copy of the engine has attached, or null.
SharedSampleCount* attached_sample_count();

// [main-thread] Joins the count every bundle of the suite loaded in the process shares (made by
// the first, found by the others), and leaves it again. A bundle attaches when the host
// initialises it and leaves when the host deinitialises it, after its samples are freed; a
// program that never attaches counts on its own. Idempotent.
void attach_sample_budget();
void detach_sample_budget();

// The budget in bytes, read from the environment on every call.
uint64_t sample_budget();
// Bytes of decoded samples held by the process now.
uint64_t samples_held();

// The share of the budget one stored sample holds while it lives. A copy holds its own share; a
// move hands the share over.
class SampleShare {
 public:
  SampleShare() = default;
  explicit SampleShare(uint64_t bytes);
  SampleShare(const SampleShare& other) : SampleShare(other.bytes_) {}
  SampleShare(SampleShare&& other) noexcept : bytes_(other.bytes_) { other.bytes_ = 0; }
  SampleShare& operator=(SampleShare other) noexcept;
  ~SampleShare();

 private:
  uint64_t bytes_ = 0;
};

// Bytes the compact store takes for `frames` frames of `channels` channels (two at most are kept)
// decoded at `file_rate` and stored at `stored_rate`.
uint64_t stored_bytes(uint64_t frames, size_t channels, double file_rate, double stored_rate);

// Megabytes with one decimal: "1080.2 MB".
std::string megabytes(uint64_t bytes);

// Checks, from the headers of the files alone, that decoding them fits the budget beside what is
// held already; `stored_rate(file_rate)` is the rate a file is kept at. The refusal names `what`
// ("the kit", "the instrument"), its size and the budget. Files that cannot be read or declare no
// length count nothing here: the loader reports them, and `decode_allowed` stops their decoding
// once the budget is spent.
template <class StoredRate>
Status fits_sample_budget(std::string_view what, const std::vector<std::filesystem::path>& files,
                          StoredRate&& stored_rate);

// Before one more file is decoded: a message once the samples held have spent the budget.
Status decode_allowed();

// ---------------------------------------------------------------------------------------------

struct DeclaredAudio {
  uint64_t frames = 0;
  size_t channels = 0;
  double rate = 0.0;
};
// The file's declared length, channels and rate; zero frames when it declares none or cannot be read.
DeclaredAudio declared_audio(const std::filesystem::path& file);
Status budget_refusal(std::string_view what, uint64_t needed);

template <class StoredRate>
Status fits_sample_budget(std::string_view what, const std::vector<std::filesystem::path>& files,
                          StoredRate&& stored_rate) {
  uint64_t needed = 0;
  for (const std::filesystem::path& file : files) {
    const DeclaredAudio a = declared_audio(file);
    if (a.frames > 0) needed += stored_bytes(a.frames, a.channels, a.rate, stored_rate(a.rate));
  }
  return budget_refusal(what, needed);
}

}  // namespace plenvor::dsp
