#include "Runtime/Network/CloudServices/CloudServiceEvent.h"

#include "Runtime/Core/Utilities/WordFormat.h"

CloudServiceEvent::CloudServiceEvent(const std::string& name, int32_t flags)
    : m_Name(name), m_EventObject(m_Message, m_EventValue), m_Flags(flags)
{
    m_Message.SetObject();
    m_EventObject.SetObject();
    m_EventObject.AddString("type", m_Name);
}

void CloudServiceEvent::SetTimestamp(uint64_t milliseconds) { m_EventObject.AddUInt64("ts", milliseconds); }

void CloudServiceEvent::ToJsonString(std::string& out, uint32_t protocolVersion, const char* prefix)
{
    SerializeBody();
    if (protocolVersion == 0)
    {
        m_EventObject.ToString(out);
        return;
    }
    const std::string type = prefix != nullptr ? FormatString("%s.%s.v%u", prefix, m_Name.c_str(), protocolVersion)
                                               : FormatString("%s.v%u", m_Name.c_str(), protocolVersion);
    m_Message.AddString("type", type);
    SerializeBody();
    m_EventObject.RemoveMember("type");
    m_Message.AddObject("msg", m_EventObject);
    m_Message.ToString(out);
}
