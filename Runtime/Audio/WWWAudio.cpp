/*
 * Lets audio code read a WWW download as a stream, forwarding calls to it and estimating the
 * expected length from the bytes received and the progress.
 */
#include "Runtime/Audio/WWWAudio.h"

#include <cmath>
#include <limits>

#include "Runtime/Player/Services/WWW.h"

WWWAudio::WWWAudio(WWW& download) : m_Download(download)
{
    m_Download.Retain();
}

WWWAudio::~WWWAudio()
{
    // The link is cleared while the reference held here still keeps the download alive.
    m_Download.SetAudioClip(nullptr);
    m_Download.Release();
}

bool WWWAudio::IsDone()
{
    return m_Download.IsDone();
}

void WWWAudio::LockPartialData()
{
    m_Download.LockPartialData();
}

void WWWAudio::UnlockPartialData()
{
    m_Download.UnlockPartialData();
}

uint64_t WWWAudio::GetExpectedLength()
{
    const uint64_t largest = std::numeric_limits<uint64_t>::max();
    m_Download.LockPartialData();
    const double received = static_cast<double>(m_Download.GetPartialSize());
    m_Download.UnlockPartialData();
    const double progress = static_cast<double>(m_Download.GetProgress());
    // The negated test also catches NaN. With 300 bytes at progress 0.25 the result is 1200.
    if (!(progress > 0.0))
        return largest;
    const double expected = received / progress;
    // 2^64 is the first value that does not fit, and converting it would be undefined.
    if (!std::isfinite(expected) || expected >= 18446744073709551616.0)
        return largest;
    return static_cast<uint64_t>(expected);
}

const uint8_t* WWWAudio::GetPartialData()
{
    return m_Download.GetPartialData();
}

uint64_t WWWAudio::GetPartialSize()
{
    return m_Download.GetPartialSize();
}
