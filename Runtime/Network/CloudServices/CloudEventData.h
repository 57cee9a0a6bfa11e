// One queued usage event: its compact JSON text (no line feed), its group
// (events of different groups never share a container), its flags and an
// atomic reference count. The creator holds the first reference; the
// release that reaches zero frees the record, on whichever thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class SessionEventManager;

enum : uint32_t
{
    // The container closes as soon as the event is in it.
    kCloudEventCloseContainer = 1u << 0,
    // The container is written to disk as soon as the event is in it.
    kCloudEventSaveContainer = 1u << 1,
};

class CloudEventData
{
public:
    // Allocated with alignment 16 under the "CloudService" label.
    static CloudEventData* Create(const std::string& text, uint32_t flags = 0, const std::string& group = std::string());

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    const std::string& GetText() const { return m_Text; }
    const std::string& GetGroup() const { return m_Group; }
    uint32_t GetFlags() const { return m_Flags; }
    SessionEventManager* GetOwner() const { return m_Owner; }
    void SetOwner(SessionEventManager* owner) { m_Owner = owner; }

    CloudEventData(const std::string& text, uint32_t flags, const std::string& group)
        : m_Text(text), m_Group(group), m_Flags(flags)
    {
    }

private:
    std::string m_Text;
    std::string m_Group;
    uint32_t m_Flags;
    SessionEventManager* m_Owner = nullptr;
    std::atomic<int32_t> m_RefCount{1};
};
