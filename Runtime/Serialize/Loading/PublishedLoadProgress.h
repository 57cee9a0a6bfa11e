// PublishedLoadProgress: a load's progress as the loading thread leaves it
// for a reader on another thread. The loading thread stores its two counts
// (and the span of the progress they cover) for every object read; the
// division that turns them into a progress value is done by whoever reads
// it, so a load of many objects read by nobody never divides. A read gives
// exactly the value LoadProgress::Step would have stored itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

struct PublishedLoadProgress
{
    // The progress a load at these counts reports.
    static float Value(float loadedCount, float totalCount, float span)
    {
        return totalCount == 0.0f ? 1.0f : loadedCount * span / totalCount;
    }

    // Loading thread.
    void Publish(float loadedCount, float totalCount, float span)
    {
        m_Span.store(span, std::memory_order_relaxed);
        m_Counts.store(Pack(loadedCount, totalCount), std::memory_order_release);
    }

    // Stops reporting the counts (the owner's own value takes over).
    void Clear() { m_Counts.store(kNothingPublished, std::memory_order_release); }

    // Any thread: false while nothing is published.
    bool Read(float& outValue) const
    {
        const uint64_t counts = m_Counts.load(std::memory_order_acquire);
        if (counts == kNothingPublished)
            return false;
        const float span = m_Span.load(std::memory_order_relaxed);
        const uint32_t loadedBits = static_cast<uint32_t>(counts);
        const uint32_t totalBits = static_cast<uint32_t>(counts >> 32);
        float loaded;
        float total;
        std::memcpy(&loaded, &loadedBits, sizeof(loaded));
        std::memcpy(&total, &totalBits, sizeof(total));
        outValue = Value(loaded, total, span);
        return true;
    }

private:
    // Two NaN patterns: never a count.
    static constexpr uint64_t kNothingPublished = ~uint64_t(0);

    static uint64_t Pack(float loadedCount, float totalCount)
    {
        uint32_t loadedBits;
        uint32_t totalBits;
        std::memcpy(&loadedBits, &loadedCount, sizeof(loadedBits));
        std::memcpy(&totalBits, &totalCount, sizeof(totalBits));
        return static_cast<uint64_t>(loadedBits) | (static_cast<uint64_t>(totalBits) << 32);
    }

    std::atomic<uint64_t> m_Counts{kNothingPublished};
    std::atomic<float> m_Span{1.0f};
    static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<float>::is_always_lock_free,
                  "the loading thread's stores never take a lock");
};
