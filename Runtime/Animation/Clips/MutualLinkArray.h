// Two-way links between animation assets and the objects that use them (a
// motion or a controller and the animators and controllers that use it), so
// that a changed or destroyed asset can tell every user, and every user can
// drop all of its links at once.
//
// A MutualLink is the single end of a link (an animator's avatar link); a
// MutualLinkArray holds any number of ends. Every entry of an array records
// its partner end and where the back entry sits: for an array partner the
// position of the back entry in that array; for a MutualLink partner -1 (the
// link's own index then holds the position of this entry). The operations
// keep that invariant; they run on the main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class Object;
struct MessageIdentifier;
struct MessageData;
class MutualLinkArray;

class MutualLink
{
public:
    explicit MutualLink(Object* owner) : m_Owner(owner) {}
    // Unlinks first, so that no partner keeps an entry to freed memory.
    ~MutualLink() { Unlink(); }

    MutualLink(const MutualLink&) = delete;
    MutualLink& operator=(const MutualLink&) = delete;

    // When linked: removes the back entry from the partner array, then
    // partner null and index -1.
    void Unlink();

    bool IsLinked() const { return m_Partner != nullptr; }
    MutualLinkArray* GetPartner() const { return m_Partner; }
    int32_t GetIndex() const { return m_Index; }
    Object* GetOwner() const { return m_Owner; }

private:
    friend class MutualLinkArray;
    Object* m_Owner;
    MutualLinkArray* m_Partner = nullptr;
    int32_t m_Index = -1;
};

class MutualLinkArray
{
public:
    explicit MutualLinkArray(Object* owner) : m_Owner(owner) {}
    // Unlinks what is still linked, so that no partner keeps a link to
    // freed memory.
    ~MutualLinkArray();

    MutualLinkArray(const MutualLinkArray&) = delete;
    MutualLinkArray& operator=(const MutualLinkArray&) = delete;

    // Unlinks the link from any previous partner, then appends it here.
    void LinkSingle(MutualLink& link);
    // Appends one entry to each array, each naming the other's position.
    void LinkArrays(MutualLinkArray& other);
    // LinkArrays unless the two are linked already: one link per user,
    // however often the user is added. True when a link was made.
    bool LinkArraysOnce(MutualLinkArray& other);
    bool IsLinkedWith(const MutualLinkArray& other) const;
    // Removes every link on both sides (links become unlinked, partner
    // arrays lose their back entries), then frees the storage.
    void UnlinkAll();
    // Removes entry i: the last entry moves into its place and its partner's
    // back reference follows it.
    void RemoveEntry(uint32_t index);
    void ReserveLinks(size_t count);
    // Sends the built-in message to the owner of every partner, from the
    // last position to the first; after each send the next position is
    // min(size - 1, previous - 1), so receivers may unlink themselves (or
    // others) without an entry being visited twice.
    void SendToAllLinked(const MessageIdentifier& message, MessageData& data);
    // The same with empty message data.
    void SendToAllLinked(const MessageIdentifier& message);

    size_t GetLinkCount() const { return m_Links.size(); }
    Object* GetOwner() const { return m_Owner; }
    Object* GetPartnerOwner(size_t i) const;
    // The partner index of entry i (-1 for a MutualLink partner).
    int32_t GetPartnerIndex(size_t i) const { return m_Links[i].index; }
    const void* GetPartnerEnd(size_t i) const { return m_Links[i].partner; }

private:
    friend class MutualLink;
    struct LinkEntry
    {
        // A MutualLinkArray, or a MutualLink when index is -1.
        void* partner;
        int32_t index;
    };

    Object* m_Owner;
    dynamic_array<LinkEntry> m_Links{kMemDynamicArray};
};
