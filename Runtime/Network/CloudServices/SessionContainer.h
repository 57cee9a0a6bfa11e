// One batch of usage events and its folder in a service's event archive.
//
// The folder is named "%llu.%08x": the container id (creation second ×
// 100000 + a process-wide 16-bit counter) and the low 32 bits of the first
// word of the session header's SpookyHash (both seeds 0x12345678). In it:
//   "e"  the events, one a line: the text and a line feed, or "(%u)%s\n"
//        with the flags when they are not 0;
//   "s"  the session header text, no line end;
//   "g"  the group, only when there is one;
//   "d"  an empty marker: deleting the folder failed, it is never sent
//        again.
// Files written are created when missing and given the "no backup" flags.
//
// The archive is outside data: Load refuses (and deletes) a container whose
// "e" or "s" passes 4 MiB or whose non-empty "s" is not JSON, and reads "e"
// piece by piece through the caller's buffer. A last line without its line
// feed is dropped.
//
// Everything here runs on the handler's scheduler thread, but the timer
// flags, which the main thread sets.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CloudEventData;
class SessionEventManager;

// Seconds since 1970; the archive's clock (tests install their own).
typedef uint32_t (*CloudServicesClock)();
uint32_t GetCloudServicesTime();
// Null restores the system clock. Returns the previous clock.
CloudServicesClock SetCloudServicesClock(CloudServicesClock clock);

// The biggest "e" or "s" file a container may have.
const uint64_t kMaxArchivedContainerFileBytes = 4u << 20;

class SessionContainer
{
public:
    SessionContainer() = default;
    SessionContainer(const SessionContainer&) = delete;
    SessionContainer& operator=(const SessionContainer&) = delete;
    ~SessionContainer() { Reset(); }

    // Clears name, header, group, events (released), the flags, the id, the
    // creation time and the counter; folder, owner and slot stay.
    void Reset();
    // Takes one reference; the first event stamps the id.
    void AddEvent(CloudEventData* event);
    void RemoveFirstEvents(size_t count);
    bool Save();
    bool Load(const std::string& name, char* buffer, size_t bufferSize);
    bool Delete(const std::string& name);
    bool IsMarkedDeleted(const std::string& name) const;
    void MarkDeleted(const std::string& name);

    // The folder name for an id and a session header.
    static std::string MakeName(uint64_t id, const std::string& sessionHeader);
    // Parses one line of "e" (without its line feed); null for an empty line.
    static CloudEventData* ParseEventLine(const char* line, size_t length);

    const std::string& GetFolder() const { return m_Folder; }
    void SetFolder(const std::string& folder) { m_Folder = folder; }
    const std::string& GetName() const { return m_Name; }
    SessionEventManager* GetOwner() const { return m_Owner; }
    void SetOwner(SessionEventManager* owner) { m_Owner = owner; }
    const std::string& GetGroup() const { return m_Group; }
    void SetGroup(const std::string& group) { m_Group = group; }
    const std::string& GetSessionHeader() const { return m_SessionHeader; }
    void SetSessionHeader(const std::string& header) { m_SessionHeader = header; }
    const std::vector<CloudEventData*>& GetEvents() const { return m_Events; }
    bool IsInUse() const { return m_InUse; }
    void SetInUse(bool inUse) { m_InUse = inUse; }
    bool IsDirty() const { return m_Dirty; }
    bool IsHeld() const { return m_Held; }
    // The dispatcher holds a container it sends; only it frees it then.
    void SetHeld(bool held) { m_Held = held; }
    bool IsTimerArmed() const { return m_TimerArmed.load(std::memory_order_acquire); }
    void SetTimerArmed(bool armed) { m_TimerArmed.store(armed, std::memory_order_release); }
    bool IsTimerExpired() const { return m_TimerExpired.load(std::memory_order_acquire); }
    void SetTimerExpired(bool expired) { m_TimerExpired.store(expired, std::memory_order_release); }
    uint64_t GetId() const { return m_Id; }
    uint16_t GetSlotIndex() const { return m_SlotIndex; }
    void SetSlotIndex(uint16_t index) { m_SlotIndex = index; }
    uint32_t GetCreationTime() const { return m_CreationTime; }
    uint16_t GetCounter() const { return m_Counter; }

    struct DeleteStatus
    {
        bool folderLocked = false;
        bool eventsResult = false;
        bool eventsLocked = false;
        bool sessionResult = false;
        bool sessionLocked = false;
    };
    const DeleteStatus& GetDeleteStatus() const { return m_DeleteStatus; }

private:
    void AssignId();
    std::string FolderPath(const std::string& name) const;

    std::string m_Folder;
    std::string m_Name;
    SessionEventManager* m_Owner = nullptr;
    std::string m_Group;
    std::string m_SessionHeader;
    std::vector<CloudEventData*> m_Events;
    bool m_InUse = false;
    bool m_Dirty = false;
    bool m_Held = false;
    std::atomic<bool> m_TimerArmed{false};
    std::atomic<bool> m_TimerExpired{false};
    uint64_t m_Id = 0;
    uint16_t m_SlotIndex = 0;
    uint32_t m_CreationTime = 0;
    uint16_t m_Counter = 0;
    DeleteStatus m_DeleteStatus;
};
