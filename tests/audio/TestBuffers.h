// Buffer lists built from plain sample lists, for feeding the render code in tests.
#pragma once

#include <QList>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/AudioTypes.h"

namespace lk {

// Builds an AudioBufferList inside words_ whose buffers point into samples_, so it can be handed
// to render code that expects the raw layout. The pointers hold as long as the object lives, and
// what is written through list() can be read back with samples().
class TestBuffers {
public:
    // One interleaved buffer per entry of `channels`, holding `samples` of the same index.
    TestBuffers(const QList<std::uint32_t>& channels, const QList<QList<float>>& samples)
        : samples_(samples) {
        const auto n = std::uint32_t(channels.size());
        // Counted in 64-bit words for alignment, with one more to round up: 20 bytes would give 20
        // / 8 + 1 = 3 words.
        words_.assign(bufferListSize(n) / sizeof(std::uint64_t) + 1, 0);
        auto* list = new (words_.data()) AudioBufferList{};
        list->numberBuffers = n;
        samples_.resize(channels.size());
        for (std::uint32_t i = 0; i < n; ++i) {
            QList<float>& s = samples_[qsizetype(i)];
            // The non-const data() detaches the list from the caller's, with which QList shares it
            // until then, so writes stay in this object. An entry missing from samples is empty
            // here and becomes a null pointer with 0 bytes.
            list->buffers[i] =
                AudioBuffer{channels[qsizetype(i)], std::uint32_t(s.size() * sizeof(float)),
                            s.isEmpty() ? nullptr : s.data()};
        }
    }
    // Every buffer `frames` long and filled with `fill`.
    static TestBuffers filled(const QList<std::uint32_t>& channels, std::uint32_t frames,
                              float fill) {
        QList<QList<float>> samples;
        for (std::uint32_t c : channels) {
            samples.append(QList<float>(qsizetype(c * frames), fill));
        }
        return TestBuffers(channels, samples);
    }
    // Copying the members would leave the new list pointing at other's samples, so it is built
    // again; the channel counts are read back from other's buffers, their only record.
    TestBuffers(const TestBuffers& other) : TestBuffers(channels(other), other.samples_) {}
    TestBuffers& operator=(const TestBuffers&) = delete;

    AudioBufferList& list() { return *reinterpret_cast<AudioBufferList*>(words_.data()); }
    const QList<QList<float>>& samples() const { return samples_; }

private:
    static QList<std::uint32_t> channels(const TestBuffers& b) {
        QList<std::uint32_t> c;
        const auto& list = *reinterpret_cast<const AudioBufferList*>(b.words_.data());
        for (std::uint32_t i = 0; i < list.numberBuffers; ++i) {
            c.append(list.buffers[i].numberChannels);
        }
        return c;
    }

    std::vector<std::uint64_t> words_;
    QList<QList<float>> samples_;
};

}  // namespace lk
