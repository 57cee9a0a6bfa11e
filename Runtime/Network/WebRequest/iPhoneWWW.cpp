/*
 * Runs one web transfer from construction to destruction and, if the body starts with an archive
 * signature, streams it into a bundle record while it arrives. The constructor starts the exchange
 * without blocking; the transport then drives the upload and download handlers, which update the
 * progress and time estimate and pass new bytes to FeedStreamer. Callers poll meanwhile: single
 * values are atomics, and the buffer's bytes are guarded by m_DataMutex. Once a record exists, it
 * decides when the whole object is done.
 */
#include "Runtime/Network/WebRequest/iPhoneWWW.h"

#include <cstring>

#include "Runtime/Core/Threads/TicksToNanoseconds.h"
#include "Runtime/Files/AssetBundles/WWWStreamedBundle.h"

const char kWWWVersionHeaderName[] = "X-Quarn-Version";
const char kWWWVersionHeaderValue[] = "6.2.7x4";

namespace
{
// The longest signature with its zero byte.
constexpr size_t kSignatureProbeBytes = 13;

// The text before the first zero byte must equal a signature exactly. "QuarnFS" needs its zero at
// index 7, "QuarnArchive" at index 12, the last byte looked at; with no zero in that range the
// body is plain data.
bool BeginsWithArchiveSignature(const uint8_t* bytes, size_t size)
{
    const size_t probe = size < kSignatureProbeBytes ? size : kSignatureProbeBytes;
    // An empty download has no bytes at all (its data may be null).
    if (bytes == nullptr || probe == 0)
        return false;
    const void* zero = std::memchr(bytes, 0, probe);
    if (zero == nullptr)
        return false;
    const std::string text(reinterpret_cast<const char*>(bytes), static_cast<const uint8_t*>(zero) - bytes);
    return text == "QuarnFS" || text == "QuarnWeb" || text == "QuarnRaw" || text == "QuarnArchive";
}
}  // namespace

// 2 of 8 bytes sent stores 0.25; a zero length counts as complete and avoids the division.
void iPhoneWWWUploadHandler::OnBytesSent(uint64_t total)
{
    const uint64_t length = GetLength();
    m_Owner.m_UploadProgress.store(length == 0 ? 1.0 : static_cast<double>(total) / static_cast<double>(length),
                                   std::memory_order_release);
}

// The lock covers just the append, because FeedStreamer takes the same mutex itself.
size_t iPhoneWWWDownloadBuffer::ReceiveData(const void* bytes, size_t length)
{
    m_Owner.m_DataStarted.store(true, std::memory_order_release);
    size_t accepted;
    {
        MutexLock lock(m_Owner.m_DataMutex);
        accepted = DownloadHandlerBuffer::ReceiveData(bytes, length);
    }
    m_Owner.UpdateEstimate();
    m_Owner.FeedStreamer(false);
    return accepted;
}

void iPhoneWWWDownloadBuffer::ReceiveContentLength(uint64_t length)
{
    // Zero stands for an unannounced length; a record, if one already exists, may know the size.
    if (length == 0)
    {
        WWWStreamedBundle* streamer = m_Owner.GetStreamer();
        length = streamer != nullptr ? streamer->GetExpectedSize() : 0;
    }
    m_ExpectedLength.store(length, std::memory_order_release);
    // Reserving can move the buffer while CopyData is reading it.
    MutexLock lock(m_Owner.m_DataMutex);
    DownloadHandlerBuffer::ReceiveContentLength(length);
}

void iPhoneWWWDownloadBuffer::CompleteContent()
{
    // The last feed comes first, so when the buffer reports done even a body under 13 bytes has
    // been probed and a record has its final bytes.
    m_Owner.FeedStreamer(true);
    DownloadHandlerBuffer::CompleteContent();
}

iPhoneWWW* iPhoneWWW::Create(const std::string& url, const void* postData, int64_t postLength, const HeaderMap& headers,
                             bool cached, const Hash128& version, uint32_t crc, Clock clock)
{
    return new iPhoneWWW(url, postData, postLength, headers, cached, version, crc, clock);
}

iPhoneWWW::iPhoneWWW(const std::string& url, const void* postData, int64_t postLength, const HeaderMap& headers,
                     bool cached, const Hash128& version, uint32_t crc, Clock clock)
    : m_Clock(clock != nullptr ? clock : &GetMonotonicSeconds)
    , m_URL(url)
    , m_CachedRequested(cached)
    , m_Version(version)
    , m_Crc(crc)
{
    // Set before the send, as UpdateEstimate reads it from the first chunk on.
    m_StartTime = m_Clock();
    HeaderMap sent = headers;
    // Matches "https" as well; URLs with other schemes go out without the version header.
    if (url.compare(0, 4, "http") == 0)
        HeaderHelper::AddHeader(sent, kWWWVersionHeaderName, kWWWVersionHeaderValue, true);
    // A null pointer or a length of 0 or less means no body, and the request becomes a GET.
    if (postData != nullptr && postLength > 0)
        m_Upload = new iPhoneWWWUploadHandler(*this, postData, static_cast<uint64_t>(postLength));
    m_Status.SetURL(url);
    m_Download = new iPhoneWWWDownloadBuffer(*this);
    // Callbacks may arrive before this returns, so the handlers and the fields they use must be
    // set by now.
    m_Transport.Send(url, TransportiPhone::kModeTransportCompletes,
                     m_Upload != nullptr ? kWebRequestMethodPost : kWebRequestMethodGet, "", &sent, m_Upload, m_Download,
                     &m_Status, false);
}

iPhoneWWW::~iPhoneWWW()
{
    // No callback runs once the connection is closed: only then do the
    // handlers go.
    m_Transport.Close();
    if (m_Upload != nullptr)
        m_Upload->Release();
    m_Download->Release();
    m_Transport.DestroyConnection();
    if (WWWStreamedBundle* streamer = m_Streamer.exchange(nullptr))
    {
        // A record still fed learns that nothing more comes.
        streamer->Cancel();
        streamer->Release();
    }
}

// 1,000 of 4,000 bytes in 2 seconds is a rate of 500, so the 3,000 left give 6 seconds. Elapsed
// time counts as at least 0.1 s, which avoids dividing by zero and an inflated rate on the first
// chunk.
void iPhoneWWW::UpdateEstimate()
{
    double elapsed = m_Clock() - m_StartTime;
    if (elapsed < 0.1)
        elapsed = 0.1;
    const uint64_t received = m_Download->GetSize();
    const uint64_t expected = m_Download->GetExpectedLength();
    const double rate = static_cast<double>(received) / elapsed;
    // Compared before subtracting: the values are unsigned and would wrap when the length is
    // unknown or exceeded.
    const double remaining = expected > received ? static_cast<double>(expected - received) : 0.0;
    m_ETA.store(rate > 0.0 ? remaining / rate : 0.0, std::memory_order_release);
}

void iPhoneWWW::FeedStreamer(bool final)
{
    MutexLock lock(m_DataMutex);
    const size_t size = static_cast<size_t>(m_Download->GetSize());
    // The probe happens once. It waits for 13 bytes because a signature may be split between
    // chunks; the final call probes whatever there is.
    if (!m_Probed && (size >= kSignatureProbeBytes || final))
    {
        m_Probed = true;
        if (BeginsWithArchiveSignature(m_Download->GetData(), size))
        {
            WWWStreamedBundle* streamer = new WWWStreamedBundle(m_URL, m_Version, m_Crc, m_CachedRequested);
            // The record's first reference is the feeding side's; this
            // object keeps one of its own.
            streamer->Retain();
            streamer->SetPriority(GetThreadPriority());
            // Published last, so a thread that sees the pointer sees a record with its reference
            // and priority set.
            m_Streamer.store(streamer, std::memory_order_release);
        }
    }
    WWWStreamedBundle* streamer = GetStreamer();
    if (streamer == nullptr || streamer->IsFinished())
        return;
    // With 13 bytes fed and 20 received, bytes 13 to 19 go out. The final call feeds even when
    // nothing is new, so that the record learns of the end.
    if (size > m_Fed || final)
    {
        streamer->Feed(m_Download->GetData() + m_Fed, size - m_Fed, final);
        m_Fed = size;
    }
}

bool iPhoneWWW::IsDone() const
{
    if (WWWStreamedBundle* streamer = GetStreamer())
        return streamer->IsDone();
    return IsDownloadingDone();
}

bool iPhoneWWW::IsDownloadingDone() const
{
    // An aborted transfer does not complete its buffer, so waiting for the buffer would not end.
    if (m_Transport.IsAborted())
        return true;
    if (!m_Transport.IsDone())
        return false;
    return m_Download->IsDone();
}

float iPhoneWWW::GetProgress() const { return m_Download->GetProgress(); }

std::string iPhoneWWW::CopyData() const
{
    // The receiving side may be growing the buffer at this moment.
    MutexLock lock(m_DataMutex);
    return std::string(reinterpret_cast<const char*>(m_Download->GetData()), static_cast<size_t>(m_Download->GetSize()));
}

// The estimate is refreshed by incoming chunks and does not count down between them.
double iPhoneWWW::GetETA() const { return m_Download->IsDone() ? 0.0 : m_ETA.load(std::memory_order_acquire); }

float iPhoneWWW::GetUploadProgress() const
{
    // Response data means the upload is over, even if the last reported count was lower.
    if (m_DataStarted.load(std::memory_order_acquire))
        return 1.0f;
    return static_cast<float>(m_UploadProgress.load(std::memory_order_acquire));
}

void iPhoneWWW::Cancel()
{
    // Set before the abort, so that GetError does not report the abort as an error in between.
    m_Cancelled.store(true, std::memory_order_release);
    m_Transport.Abort();
    // Nothing is fed after the abort: a streamed record ends failed.
    MutexLock lock(m_DataMutex);
    if (WWWStreamedBundle* streamer = GetStreamer())
    {
        if (!streamer->IsFinished())
            streamer->Cancel();
    }
}

// Leaves the text untouched when it returns false, as it does while the transfer runs and after
// Cancel. The transport's error takes precedence over the record's.
bool iPhoneWWW::GetError(std::string& error) const
{
    if (m_Cancelled.load(std::memory_order_acquire))
        return false;
    if (!m_Transport.IsDone() && !m_Transport.IsAborted())
        return false;
    if (!m_Transport.GetErrorText().empty())
    {
        error = m_Transport.GetErrorText();
        return true;
    }
    WWWStreamedBundle* streamer = GetStreamer();
    if (streamer != nullptr && streamer->IsFailed())
    {
        const std::string text = streamer->GetError();
        if (!text.empty())
        {
            error = text + " URL: " + m_URL;
            return true;
        }
    }
    return false;
}

std::string iPhoneWWW::GetResponseHeaders() const
{
    // Until the exchange ends the headers may still be changing.
    if (!m_Transport.IsDone())
        return std::string();
    return HeaderHelper::ToString(m_Status.GetResponseHeaders());
}

void iPhoneWWW::BlockUntilDone()
{
    // The record is created during the transfer, so it can be looked up reliably only after this
    // wait.
    m_Transport.WaitForCompletion();
    if (WWWStreamedBundle* streamer = GetStreamer())
        streamer->WaitUntilDone();
}

bool iPhoneWWW::IsCached() const
{
    if (WWWStreamedBundle* streamer = GetStreamer())
        return streamer->IsCached();
    // Until a record exists, this is what the caller asked for, so the answer can change once one
    // is created.
    return m_CachedRequested;
}

void iPhoneWWW::SetThreadPriority(int32_t priority)
{
    // Stored before the record is looked up: a record created later takes the stored value, an
    // existing one is told directly.
    m_ThreadPriority.store(priority, std::memory_order_release);
    if (WWWStreamedBundle* streamer = GetStreamer())
        streamer->SetPriority(priority);
}
