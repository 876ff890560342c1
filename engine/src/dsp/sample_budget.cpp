/*
 * Keeps the running total of decoded sample bytes and judges loads against the budget. Each
 * SampleShare adds its bytes on construction and takes them back on destruction, in two places:
 * `mine`, this copy's own sum, and the count `counting` points at. Attaching and detaching use
 * `mine` to move that sum between the private count and the shared one. Loaders ask budget_refusal
 * before a load and decode_allowed before each further file.
 */
#include "dsp/sample_budget.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "assets/decode.h"

namespace plenvor::dsp {

namespace {

constexpr uint64_t MB = uint64_t{1} << 20;

// This copy's count while it has joined no shared one (a program that links the engine itself).
SharedSampleCount own_count;
std::atomic<SharedSampleCount*> counting{&own_count};
// What this copy's samples hold, wherever they are counted; handed over on attaching and leaving.
std::atomic<uint64_t> mine{0};
SharedSampleCount* joined = nullptr;  // main thread only

SharedSampleCount& counted() { return *counting.load(std::memory_order_acquire); }

// The count is made in the process's heap, not in this copy's image: the bundle that made it may
// be unloaded while others still use it, and whichever leaves last frees it.
SharedSampleCount* new_shared_count() {
  void* place = std::malloc(sizeof(SharedSampleCount));
  return place ? new (place) SharedSampleCount : nullptr;
}

}  // namespace

void attach_sample_budget(SharedSampleCount* found) {
  if (joined) return;
  SharedSampleCount* shared = found ? found : new_shared_count();
  if (!shared) return;  // out of memory: this copy keeps counting on its own
  shared->users.fetch_add(1, std::memory_order_relaxed);
  const uint64_t ours = mine.load(std::memory_order_relaxed);
  // Bytes already held move along, because a share subtracts from whichever count is current when
  // it dies. With 30 MB here and 100 MB in the shared count, the shared one becomes 130 MB and the
  // private one drops to 0.
  shared->held.fetch_add(ours, std::memory_order_relaxed);
  own_count.held.fetch_sub(ours, std::memory_order_relaxed);
  // Release pairs with the acquire in counted(), so a thread that sees the new pointer also sees
  // the constructed count.
  counting.store(shared, std::memory_order_release);
  joined = shared;
}

void detach_sample_budget() {
  if (!joined) return;
  SharedSampleCount* shared = joined;
  const uint64_t ours = mine.load(std::memory_order_relaxed);
  own_count.held.fetch_add(ours, std::memory_order_relaxed);
  // Counting turns back to the private count before this copy gives up its use of the shared one,
  // which may be freed just below.
  counting.store(&own_count, std::memory_order_release);
  shared->held.fetch_sub(ours, std::memory_order_relaxed);
  joined = nullptr;
  // fetch_sub returns the value before the subtraction, so 1 means this was the last user. The
  // memory came from malloc with placement new, hence the explicit destructor call and free.
  if (shared->users.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    shared->~SharedSampleCount();
    std::free(shared);
  }
}

SharedSampleCount* attached_sample_count() {
  SharedSampleCount* c = counting.load(std::memory_order_acquire);
  return c == &own_count ? nullptr : c;
}

uint64_t sample_budget() {
  uint64_t mb = DEFAULT_SAMPLE_BUDGET_MB;
  if (const char* text = std::getenv("PLENVOR_SAMPLE_MEMORY_MB"); text && *text) {
    uint64_t given = 0;
    const char* end = text + std::strlen(text);
    // The whole text must be a decimal number above zero: "0", "-5", "512MB" or a number too large
    // for 64 bits leaves the default. The cap of 2^40 megabytes keeps the product with 2^20 at
    // 2^60, within 64 bits.
    const auto [at, ec] = std::from_chars(text, end, given);
    if (ec == std::errc() && at == end && given > 0) mb = std::min<uint64_t>(given, uint64_t{1} << 40);
  }
  return mb * MB;
}

uint64_t samples_held() { return counted().held.load(std::memory_order_relaxed); }

SampleShare::SampleShare(uint64_t bytes) : bytes_(bytes) {
  mine.fetch_add(bytes, std::memory_order_relaxed);
  counted().held.fetch_add(bytes, std::memory_order_relaxed);
}

// The old share leaves in `other`, whose destructor gives it back; taking the argument by value
// also makes self-assignment work.
SampleShare& SampleShare::operator=(SampleShare other) noexcept {
  std::swap(bytes_, other.bytes_);
  return *this;
}

SampleShare::~SampleShare() {
  if (!bytes_) return;
  mine.fetch_sub(bytes_, std::memory_order_relaxed);
  counted().held.fetch_sub(bytes_, std::memory_order_relaxed);
}

// Two bytes per frame and four per started block of 256, for each kept channel. One second of
// stereo at 44100 stored at 48000 becomes 48000 frames and 188 blocks: 2 * (96000 + 752) = 193504
// bytes. Zero channels count as one.
uint64_t stored_bytes(uint64_t frames, size_t channels, double file_rate, double stored_rate) {
  if (file_rate > 0.0 && stored_rate > 0.0 && stored_rate != file_rate)
    frames = static_cast<uint64_t>(std::ceil(static_cast<double>(frames) * stored_rate / file_rate));
  const uint64_t kept = std::clamp<uint64_t>(channels, 1, 2);
  const uint64_t blocks = (frames + 255) / 256;
  return kept * (2 * frames + 4 * blocks);
}

std::string megabytes(uint64_t bytes) {
  char text[48];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / static_cast<double>(MB));
  return text;
}

DeclaredAudio declared_audio(const std::filesystem::path& file) {
  auto probed = assets::probe(file.native(), SIZE_MAX);
  if (!probed || !probed->frames) return {};
  return {*probed->frames, probed->channels, probed->sample_rate};
}

Status budget_refusal(std::string_view what, uint64_t needed) {
  const uint64_t budget = sample_budget(), now = samples_held();
  // Testing `needed` first keeps `budget - needed` from wrapping below zero. With a budget of 512
  // MB and 200 needed, 312 held still passes.
  if (needed <= budget && now <= budget - needed) return {};
  std::string message = std::string(what) + " needs " + megabytes(needed) +
                        " of decoded samples, more than the " + megabytes(budget) + " sample memory budget";
  // Below about a twentieth of a megabyte the held amount would print as "0.0 MB", so it is left
  // out.
  if (now >= MB / 20) message += " leaves beside the " + megabytes(now) + " held already";
  return Error{message + " (PLENVOR_SAMPLE_MEMORY_MB sets the budget)"};
}

// Looks only at what is held, not at the next file's size, so one file may still carry the total
// past the budget.
Status decode_allowed() {
  const uint64_t budget = sample_budget();
  if (samples_held() < budget) return {};
  return Error{"the " + megabytes(budget) +
               " sample memory budget is spent (PLENVOR_SAMPLE_MEMORY_MB sets it)"};
}

}  // namespace plenvor::dsp
