// A lock-free single-producer/single-consumer ring of floats between the capture and the
// playback process callbacks. Storage is allocated once, up front; push, pop and skip never
// allocate, lock or call the system.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>

namespace lk {

class SpscRing {
public:
    // Capacity is rounded up to a power of two.
    explicit SpscRing(std::size_t capacity) {
        std::size_t size = 1;
        while (size < capacity) {
            size <<= 1;
        }
        mask_ = size - 1;
        data_ = std::make_unique<float[]>(size);
    }

    std::size_t capacity() const { return mask_ + 1; }

    // Producer: writes as much of `samples` as fits; returns the count written.
    std::size_t push(const float* samples, std::size_t count) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t tail = tail_.load(std::memory_order_acquire);
        const std::size_t n = std::min(count, capacity() - (head - tail));
        for (std::size_t i = 0; i < n; ++i) {
            data_[(head + i) & mask_] = samples[i];
        }
        head_.store(head + n, std::memory_order_release);
        return n;
    }

    // Consumer: reads up to `count` samples; returns the count read.
    std::size_t pop(float* out, std::size_t count) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t head = head_.load(std::memory_order_acquire);
        const std::size_t n = std::min(count, head - tail);
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = data_[(tail + i) & mask_];
        }
        tail_.store(tail + n, std::memory_order_release);
        return n;
    }

    // Consumer: drops up to `count` of the oldest samples.
    std::size_t skip(std::size_t count) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t head = head_.load(std::memory_order_acquire);
        const std::size_t n = std::min(count, head - tail);
        tail_.store(tail + n, std::memory_order_release);
        return n;
    }

    // Consumer side: samples ready to pop.
    std::size_t available() const {
        return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_relaxed);
    }

private:
    std::size_t mask_ = 0;
    std::unique_ptr<float[]> data_;
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};

}  // namespace lk
