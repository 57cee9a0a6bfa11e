// How a cloud service handler sends its archived events: the body form,
// the batching, expiry and pause limits, the member names, the endpoint and
// the waits between failed attempts. The handler keeps one record; its
// dispatcher reads it through a pointer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CloudServiceConfig
{
    // One JSON object with a header member and an events array; false: one
    // header line and one line per event.
    bool grouped = true;
    // Upper bound of the events in one request; 0 = no bound.
    uint32_t maxEventsPerRequest = 1;
    // Seconds; archived containers older than this are dropped unsent;
    // 0 = never.
    int32_t containerExpiry = 2592000;
    // Requests in a row before a pause; 0 = never pause.
    uint32_t maxContinuousRequests = 20;
    // Seconds; 0 = never pause.
    int32_t continuousPause = 60;
    std::string headerMemberName = "header";
    // Empty: raw mode, one event per request, its text as the body.
    std::string eventsMemberName = "events";
    std::string eventsUrl;
    // Seconds to wait after the n-th failed attempt.
    std::vector<int32_t> retryDelays;
};
