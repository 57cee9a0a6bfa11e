// The base record of a queued usage event: the event object (first member
// "type" with the event name, then "ts" and the subclass's members in the
// order they were added) inside its own document, and the flags its
// CloudEventData gets.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Network/Analytics/JsonValueRef.h"

class CloudServiceEvent
{
public:
    CloudServiceEvent(const std::string& name, int32_t flags);
    CloudServiceEvent(const CloudServiceEvent&) = delete;
    CloudServiceEvent& operator=(const CloudServiceEvent&) = delete;
    virtual ~CloudServiceEvent() {}

    // Adds "ts"; the first value wins.
    void SetTimestamp(uint64_t milliseconds);
    // Version 0: the event object itself. Otherwise an object of "type"
    // ("<prefix>.<name>.v<version>", or "<name>.v<version>" without a
    // prefix) and "msg", the event object without its "type". The event
    // object is moved into the message then: render each event once.
    void ToJsonString(std::string& out, uint32_t protocolVersion, const char* prefix);

    const std::string& GetName() const { return m_Name; }
    int32_t GetFlags() const { return m_Flags; }
    JsonValueRef& GetEventObject() { return m_EventObject; }

protected:
    // Adds the subclass's own members to the event object. It may run twice
    // for one rendering and must then add nothing the second time.
    virtual void SerializeBody() {}

    std::string m_Name;
    JsonDocument m_Message;
    JsonValue m_EventValue;
    JsonValueRef m_EventObject;
    int32_t m_Flags;
};
