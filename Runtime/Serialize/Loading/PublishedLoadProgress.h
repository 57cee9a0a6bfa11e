// PublishedLoadProgress: a load's progress as the loading thread leaves it
// for a reader on another thread. The loading thread stores its two counts
// (and the span of the progress they cover) for every object read; the
// division that turns them into a progress value is done by whoever reads
// it, so a load of many objects read by nobody never divides. A read gives
// exactly the value LoadProgress::Step would have stored itself.
#pragma once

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
        __atomic_store(&m_Span, &span, __ATOMIC_RELAXED);
        const uint64_t counts = Pack(loadedCount, totalCount);
        __atomic_store_n(&m_Counts, counts, __ATOMIC_RELEASE);
    }

    // Stops reporting the counts (the owner's own value takes over).
    void Clear() { __atomic_store_n(&m_Counts, kNothingPublished, __ATOMIC_RELEASE); }

    // Any thread: false while nothing is published.
    bool Read(float& outValue) const
    {
        const uint64_t counts = __atomic_load_n(&m_Counts, __ATOMIC_ACQUIRE);
        if (counts == kNothingPublished)
            return false;
        float span;
        __atomic_load(&m_Span, &span, __ATOMIC_RELAXED);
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

    uint64_t m_Counts = kNothingPublished;
    float m_Span = 1.0f;
};
