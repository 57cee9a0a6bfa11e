// MutualLinkArray: links between objects that must hear of each other (a
// motion and the animators and controllers that use it). Links come in
// pairs, one in each array, each recording the index of its back-link in
// the partner's array.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class Object;
struct MessageIdentifier;

class MutualLinkArray
{
public:
    explicit MutualLinkArray(Object* owner) : m_Owner(owner) {}
    // Unlinks what is still linked, so that no partner keeps a link to
    // freed memory.
    ~MutualLinkArray();

    MutualLinkArray(const MutualLinkArray&) = delete;
    MutualLinkArray& operator=(const MutualLinkArray&) = delete;

    // Appends one link to each array.
    void Link(MutualLinkArray& other);
    // Sends the built-in message to the owner of every partner, last link
    // first; a partner may unlink during the loop.
    void SendToAll(const MessageIdentifier& message);
    // Removes every link on both sides and frees the storage.
    void UnlinkAll();

    size_t GetLinkCount() const { return m_Links.size(); }
    Object* GetOwner() const { return m_Owner; }
    Object* GetPartnerOwner(size_t i) const { return m_Links[i].partner->m_Owner; }

private:
    struct LinkEntry
    {
        MutualLinkArray* partner;
        uint32_t backIndex;
    };
    // Removes the link at index (the last link moves into its place).
    void RemoveAt(uint32_t index);

    Object* m_Owner;
    dynamic_array<LinkEntry> m_Links{kMemDynamicArray};
};
