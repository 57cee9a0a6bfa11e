// The exception reporter of the crash-reporting settings: every distinct
// script exception (by message and stack trace) is posted at once as one
// JSON document with "counter": 1; repeats are counted and posted at the
// next flush (a pause, a quit) with their count. More than 100 distinct
// exceptions, or more than 10000 repeats of one, flush the counts and
// silence the reporter for the rest of its life.
//
// Posts go to "<event URL>/<project id>" and only to an https endpoint (or
// http on 127.0.0.1 when loopback is allowed, as in tests); an empty event
// URL sends nothing. Messages are cut to 255 bytes at a UTF-8 code point
// boundary, stack traces to 65535 bytes, and user information and queries
// of URLs in them are removed. Answers are never read and nothing is
// retried.
//
// The log callback arrives on any thread that logs; one lock guards the map.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"

class WWW;

struct ExceptionReport
{
    std::string projectId;
    std::string message;
    std::string stackTrace;
    std::string version;
    std::string os;
    std::string cpu;
    std::string gfx;
    uint32_t counter = 0;

    // The compact object of the eight members in this order.
    std::string ToJson() const;
};

class CloudExceptionReporter
{
public:
    static constexpr size_t kMaxMessageBytes = 255;
    static constexpr size_t kMaxStackTraceBytes = 65535;
    static constexpr size_t kStackTraceKeyBytes = 4096;
    static constexpr size_t kMaxDistinctExceptions = 100;
    static constexpr uint32_t kMaxRepeats = 10000;

    CloudExceptionReporter(const std::string& eventUrl, const std::string& projectId, bool allowLoopbackHttp);
    CloudExceptionReporter(const CloudExceptionReporter&) = delete;
    CloudExceptionReporter& operator=(const CloudExceptionReporter&) = delete;
    ~CloudExceptionReporter();

    void OnLog(const char* message, const char* stackTrace, LogType type);
    // Posts every pending count; the map is emptied. The number posted.
    uint32_t Flush();
    void Deactivate();

    bool IsActive() const { return m_Active; }
    const std::string& GetUrl() const { return m_Url; }
    size_t GetExceptionCount();
    // The posts made so far.
    size_t GetPostCount() const { return m_PostCount; }

private:
    static void OnLogEntry(const void* self, const char* message, const char* stackTrace, LogType type, bool);
    static void OnFlushEvent(const void* self);
    static void OnRuntimeReset(const void* self);
    void PostReport(const ExceptionReport& report);
    ExceptionReport MakeReport(const std::string& message, const std::string& stackTrace) const;

    bool m_Active = true;
    bool m_AllowLoopbackHttp;
    std::string m_Url;
    std::string m_ProjectId;
    Mutex m_Mutex;
    std::map<std::pair<uint64_t, uint64_t>, ExceptionReport> m_Reports;
    std::vector<WWW*> m_Requests;
    size_t m_PostCount = 0;
};

// The text cut to at most maxBytes, at a UTF-8 code point boundary.
std::string CutAtCodePoint(const std::string& text, size_t maxBytes);
// URLs in the text without their user information and query.
std::string RemoveUrlSecrets(const std::string& text);
