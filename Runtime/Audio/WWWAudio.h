// An audio clip's view of a download: IWWWStream is what the clip layer's
// kit file callbacks read through; WWWAudio forwards it to a download, on
// which it holds one reference.
#pragma once

#include <cstdint>

class WWW;

class IWWWStream
{
public:
    virtual ~IWWWStream() {}
    virtual bool IsDone() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    // The expected total length in bytes.
    virtual uint64_t GetExpectedLength() = 0;
    virtual const uint8_t* GetPartialData() = 0;
    virtual uint64_t GetPartialSize() = 0;
};

class WWWAudio : public IWWWStream
{
public:
    // Takes a reference on the download.
    explicit WWWAudio(WWW& download);
    // Unlinks the download from its clip and drops the reference.
    ~WWWAudio() override;
    WWWAudio(const WWWAudio&) = delete;
    WWWAudio& operator=(const WWWAudio&) = delete;

    bool IsDone() override;
    void LockPartialData() override;
    void UnlockPartialData() override;
    // The bytes received divided by the progress, in double precision and
    // saturated to 64 bits; a progress of 0 (or a quotient that is not a
    // finite number) gives the largest value.
    uint64_t GetExpectedLength() override;
    const uint8_t* GetPartialData() override;
    uint64_t GetPartialSize() override;

    WWW& GetDownload() const { return m_Download; }

private:
    WWW& m_Download;
};
