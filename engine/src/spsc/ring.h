// A lock-free single-producer single-consumer ring of fixed capacity, split into its two ends.
// Each end belongs to one thread; the ring lives until both ends are gone, and whatever it
// still holds is destroyed with it (on the thread that drops the last end).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace plenvor::spsc {

template <class T>
class Producer;
template <class T>
class Consumer;

// The shared storage. Indices count every push and pop ever made; a slot is index % capacity.
template <class T>
class Ring {
 public:
  explicit Ring(size_t capacity) : slots_(new T[capacity]()), capacity_(capacity) {}
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;

  size_t capacity() const { return capacity_; }

 private:
  friend class Producer<T>;
  friend class Consumer<T>;

  std::unique_ptr<T[]> slots_;
  size_t capacity_;
  alignas(64) std::atomic<uint64_t> head_{0};  // next slot to pop; written by the consumer
  alignas(64) std::atomic<uint64_t> tail_{0};  // next slot to push; written by the producer
};

// The writing end. push and room never allocate, lock or wait.
template <class T>
class Producer {
 public:
  Producer() = default;
  explicit Producer(std::shared_ptr<Ring<T>> ring) : ring_(std::move(ring)) {}

  // Moves the item in and answers true; when the ring is full answers false and leaves the
  // item with the caller.
  bool push(T& item) {
    uint64_t tail = ring_->tail_.load(std::memory_order_relaxed);
    if (tail - head_seen_ >= ring_->capacity_) {
      head_seen_ = ring_->head_.load(std::memory_order_acquire);
      if (tail - head_seen_ >= ring_->capacity_) return false;
    }
    ring_->slots_[tail % ring_->capacity_] = std::move(item);
    ring_->tail_.store(tail + 1, std::memory_order_release);
    return true;
  }
  bool push(T&& item) { return push(item); }

  // Whether a push would succeed now (refreshes the view of the consumer's position).
  bool room() {
    head_seen_ = ring_->head_.load(std::memory_order_acquire);
    return ring_->tail_.load(std::memory_order_relaxed) - head_seen_ < ring_->capacity_;
  }

  explicit operator bool() const { return ring_ != nullptr; }

 private:
  std::shared_ptr<Ring<T>> ring_;
  uint64_t head_seen_ = 0;
};

// The reading end. pop never allocates, locks or waits; the slot it empties keeps a
// moved-from value, so nothing is freed on the consumer's thread.
template <class T>
class Consumer {
 public:
  Consumer() = default;
  explicit Consumer(std::shared_ptr<Ring<T>> ring) : ring_(std::move(ring)) {}

  std::optional<T> pop() {
    uint64_t head = ring_->head_.load(std::memory_order_relaxed);
    if (head == tail_seen_) {
      tail_seen_ = ring_->tail_.load(std::memory_order_acquire);
      if (head == tail_seen_) return std::nullopt;
    }
    std::optional<T> item(std::move(ring_->slots_[head % ring_->capacity_]));
    ring_->head_.store(head + 1, std::memory_order_release);
    return item;
  }

  explicit operator bool() const { return ring_ != nullptr; }

 private:
  std::shared_ptr<Ring<T>> ring_;
  uint64_t tail_seen_ = 0;
};

template <class T>
struct Ends {
  Producer<T> producer;
  Consumer<T> consumer;
};

// A new ring of the given capacity (at least 1), as its two ends.
template <class T>
Ends<T> make(size_t capacity) {
  auto ring = std::make_shared<Ring<T>>(capacity < 1 ? 1 : capacity);
  return {Producer<T>(ring), Consumer<T>(ring)};
}

}  // namespace plenvor::spsc
