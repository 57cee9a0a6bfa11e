#include "Runtime/Serialize/Loading/Remapper.h"

#include <limits>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
constexpr int64_t kMaxInstanceID = std::numeric_limits<InstanceID>::max();
}

InstanceIDRemapper::InstanceIDRemapper()
    : m_HighestInstanceID(0),
      m_ReservedFirst(0),
      m_ReservedLast(0),
      m_ReservedHighestPathID(-1),
      m_ReservedFileIndex(-1)
{
}

bool InstanceIDRemapper::IsInReservedRange(const SerializedObjectKey& key) const
{
    // Only the path IDs the range was made for: a path ID beyond them (or
    // negative) would land on IDs that belong to others.
    return m_ReservedFileIndex != -1 && key.serializedFileIndex == m_ReservedFileIndex && key.pathID >= 0 &&
           key.pathID <= m_ReservedHighestPathID;
}

size_t InstanceIDRemapper::RecentSlot(const SerializedObjectKey& key)
{
    const uint64_t mixed = (static_cast<uint64_t>(key.pathID) ^
                            (static_cast<uint64_t>(static_cast<uint32_t>(key.serializedFileIndex)) << 40)) *
                           0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(mixed >> 58) & (kRecentKeyCount - 1);
}

void InstanceIDRemapper::ForgetRecent(const SerializedObjectKey& key)
{
    RecentKey& recent = m_Recent[RecentSlot(key)];
    if (recent.id != kInstanceIDNone && recent.key == key)
        recent = RecentKey();
}

InstanceID InstanceIDRemapper::GetOrCreate(const SerializedObjectKey& key)
{
    if (key.serializedFileIndex == -1)
        return kInstanceIDNone;
    if (IsInReservedRange(key))
        return static_cast<InstanceID>(m_ReservedFirst + 2 * key.pathID);
    RecentKey& recent = m_Recent[RecentSlot(key)];
    if (recent.id != kInstanceIDNone && recent.key == key)
        return recent.id;
    auto found = m_KeyToID.find(key);
    if (found != m_KeyToID.end())
    {
        recent.key = key;
        recent.id = found->second;
        return found->second;
    }
    if (static_cast<int64_t>(m_HighestInstanceID) + 2 > kMaxInstanceID)
    {
        LogFormat(kLogModeError, 0, "No instance IDs are left for objects of serialized files.");
        return kInstanceIDNone;
    }
    m_HighestInstanceID += 2;
    m_KeyToID.emplace(key, m_HighestInstanceID);
    m_IDToKey.emplace(m_HighestInstanceID, key);
    recent.key = key;
    recent.id = m_HighestInstanceID;
    return m_HighestInstanceID;
}

bool InstanceIDRemapper::Find(InstanceID id, SerializedObjectKey& outKey) const
{
    if (m_ReservedFileIndex != -1 && id >= m_ReservedFirst && id <= m_ReservedLast)
    {
        outKey = SerializedObjectKey(m_ReservedFileIndex, (static_cast<int64_t>(id) - m_ReservedFirst) / 2);
        return true;
    }
    auto found = m_IDToKey.find(id);
    if (found == m_IDToKey.end())
    {
        outKey = SerializedObjectKey(-1, 0);
        return false;
    }
    outKey = found->second;
    return true;
}

void InstanceIDRemapper::Remove(InstanceID id)
{
    auto found = m_IDToKey.find(id);
    if (found == m_IDToKey.end())
        return;
    ForgetRecent(found->second);
    m_KeyToID.erase(found->second);
    m_IDToKey.erase(found);
}

void InstanceIDRemapper::RemoveFile(int32_t fileIndex, dynamic_array<InstanceID>* outIDs)
{
    auto i = m_KeyToID.lower_bound(SerializedObjectKey(fileIndex, std::numeric_limits<int64_t>::min()));
    while (i != m_KeyToID.end() && i->first.serializedFileIndex <= fileIndex)
    {
        if (i->first.serializedFileIndex != fileIndex)
        {
            LogFormat(kLogModeError, 0, "i->first.serializedFileIndex != serializedFileIndex");
            break;
        }
        if (outIDs != nullptr)
            outIDs->push_back(i->second);
        ForgetRecent(i->first);
        m_IDToKey.erase(i->second);
        i = m_KeyToID.erase(i);
    }
}

void InstanceIDRemapper::GetAllIDsOfFile(int32_t fileIndex, dynamic_array<InstanceID>& outIDs) const
{
    for (auto i = m_KeyToID.lower_bound(SerializedObjectKey(fileIndex, std::numeric_limits<int64_t>::min()));
         i != m_KeyToID.end() && i->first.serializedFileIndex == fileIndex; ++i)
        outIDs.push_back(i->second);
}

bool InstanceIDRemapper::ReserveRange(int32_t fileIndex, int64_t highestPathID, InstanceID& outFirst)
{
    if (highestPathID < 0)
        highestPathID = 0;
    const int64_t first = static_cast<int64_t>(m_HighestInstanceID) + 2;
    if (highestPathID > (kMaxInstanceID - first) / 2)
    {
        LogFormat(kLogModeError, 0, "No instance IDs are left for the %lld objects of a serialized file.",
                  static_cast<long long>(highestPathID) + 1);
        return false;
    }
    m_ReservedFirst = static_cast<InstanceID>(first);
    m_ReservedLast = static_cast<InstanceID>(first + 2 * highestPathID);
    m_ReservedHighestPathID = highestPathID;
    m_ReservedFileIndex = fileIndex;
    m_HighestInstanceID = m_ReservedLast;
    outFirst = m_ReservedFirst;
    return true;
}

void InstanceIDRemapper::ClearReservedRange()
{
    m_ReservedFirst = 0;
    m_ReservedLast = 0;
    m_ReservedHighestPathID = -1;
    m_ReservedFileIndex = -1;
}
