// InstanceIDRemapper: the two-way map between objects of serialized files,
// named by (file index, path ID), and their instance IDs.
//
// IDs handed out here are positive and even (2, 4, 6, ... in order of first
// request) and never reused while the remapper lives. While one file's
// objects are read with fresh IDs, a reserved range gives each of them the
// arithmetic ID first + 2 x path ID without any map entry.
//
// Not locked: the persistent manager's mutex guards it.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"

struct SerializedObjectKey
{
    int32_t serializedFileIndex = -1;
    int64_t pathID = 0;

    SerializedObjectKey() = default;
    SerializedObjectKey(int32_t fileIndex, int64_t id) : serializedFileIndex(fileIndex), pathID(id) {}

    bool operator<(const SerializedObjectKey& other) const
    {
        if (serializedFileIndex != other.serializedFileIndex)
            return serializedFileIndex < other.serializedFileIndex;
        return pathID < other.pathID;
    }
    bool operator==(const SerializedObjectKey& other) const
    {
        return serializedFileIndex == other.serializedFileIndex && pathID == other.pathID;
    }
};

class InstanceIDRemapper
{
public:
    InstanceIDRemapper();

    // 0 for file index -1. The reserved range's arithmetic ID for a path ID
    // it covers; else the pair's ID, assigned (highest + 2) when new. 0 with
    // an error once the positive IDs are used up.
    InstanceID GetOrCreate(const SerializedObjectKey& key);
    // The key of an ID; (-1, 0) and false when no file object has it.
    bool Find(InstanceID id, SerializedObjectKey& outKey) const;
    void Remove(InstanceID id);
    // Removes every key of the file, appending their IDs when asked.
    void RemoveFile(int32_t fileIndex, dynamic_array<InstanceID>* outIDs);
    // Appends the IDs of every key of the file.
    void GetAllIDsOfFile(int32_t fileIndex, dynamic_array<InstanceID>& outIDs) const;

    // Reserves highest + 2 .. highest + 2 + 2 x highestPathID for the file's
    // path IDs 0 .. highestPathID and makes the last of them the highest ID.
    // False (nothing reserved) when the range would not fit in positive IDs.
    bool ReserveRange(int32_t fileIndex, int64_t highestPathID, InstanceID& outFirst);
    void ClearReservedRange();
    bool HasReservedRange() const { return m_ReservedFileIndex != -1; }

    InstanceID GetHighestInstanceID() const { return m_HighestInstanceID; }
    size_t Size() const { return m_IDToKey.size(); }

private:
    bool IsInReservedRange(const SerializedObjectKey& key) const;
    // The keys asked for lately with their IDs, by a hash of the key (ID 0
    // for an empty slot): a read asks for the same few objects of another
    // file again and again, and the map's walk is then left out.
    struct RecentKey
    {
        SerializedObjectKey key;
        InstanceID id = kInstanceIDNone;
    };
    enum : size_t
    {
        kRecentKeyCount = 64
    };
    static size_t RecentSlot(const SerializedObjectKey& key);
    void ForgetRecent(const SerializedObjectKey& key);

    RecentKey m_Recent[kRecentKeyCount];
    std::map<SerializedObjectKey, InstanceID> m_KeyToID;
    std::map<InstanceID, SerializedObjectKey> m_IDToKey;
    InstanceID m_HighestInstanceID;
    InstanceID m_ReservedFirst;
    InstanceID m_ReservedLast;
    // The highest path ID the range covers: (last - first) / 2.
    int64_t m_ReservedHighestPathID;
    int32_t m_ReservedFileIndex;
};
