/*
 * Keeps both ends of a link in step, so that either end can drop it without a search. Linking
 * appends entries that record where the matching end sits, and removal fills the gap with the last
 * entry and corrects that entry's partner. Positions are therefore not stable: any unlink may move
 * an entry, and only the records stored in the links follow. Message sending walks the same
 * entries and allows for receivers that change them.
 */
#include "Runtime/Animation/Clips/MutualLinkArray.h"

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"

void MutualLink::Unlink()
{
    if (m_Partner == nullptr)
        return;
    // Partner and index are copied and cleared first, so the link already reads as unlinked while
    // the array moves its entries.
    MutualLinkArray* partner = m_Partner;
    const int32_t index = m_Index;
    m_Partner = nullptr;
    m_Index = -1;
    if (index >= 0 && static_cast<size_t>(index) < partner->m_Links.size())
        partner->RemoveEntry(static_cast<uint32_t>(index));
}

MutualLinkArray::~MutualLinkArray()
{
    UnlinkAll();
}

Object* MutualLinkArray::GetPartnerOwner(size_t i) const
{
    const LinkEntry& entry = m_Links[i];
    // The sign of the index is the only record of the partner's type, so it must be tested before
    // the cast.
    if (entry.index < 0)
        return static_cast<MutualLink*>(entry.partner)->m_Owner;
    return static_cast<MutualLinkArray*>(entry.partner)->m_Owner;
}

void MutualLinkArray::LinkSingle(MutualLink& link)
{
    link.Unlink();
    link.m_Partner = this;
    // The size is read after Unlink, which may have shrunk this same array: relinking the first of
    // two links here leaves one entry, and the new index is 1.
    link.m_Index = static_cast<int32_t>(m_Links.size());
    m_Links.push_back(LinkEntry{&link, -1});
}

void MutualLinkArray::LinkArrays(MutualLinkArray& other)
{
    // Both positions are taken before either append. With three entries, a self link gets mine 3
    // and theirs 4, so entries 3 and 4 name each other.
    const int32_t mine = static_cast<int32_t>(m_Links.size());
    // Linking an array with itself: the back entry is the one after.
    const int32_t theirs = static_cast<int32_t>(other.m_Links.size()) + (&other == this ? 1 : 0);
    m_Links.push_back(LinkEntry{&other, theirs});
    other.m_Links.push_back(LinkEntry{this, mine});
}

bool MutualLinkArray::IsLinkedWith(const MutualLinkArray& other) const
{
    for (const LinkEntry& entry : m_Links)
    {
        if (entry.index >= 0 && entry.partner == &other)
            return true;
    }
    return false;
}

bool MutualLinkArray::LinkArraysOnce(MutualLinkArray& other)
{
    if (IsLinkedWith(other))
        return false;
    LinkArrays(other);
    return true;
}

void MutualLinkArray::RemoveEntry(uint32_t index)
{
    // The index must be below the size, so the array cannot be empty. Only this side is removed;
    // the caller deals with the partner's end.
    const uint32_t last = static_cast<uint32_t>(m_Links.size()) - 1;
    if (index != last)
    {
        m_Links[index] = m_Links[last];
        // The moved entry's partner now refers to its new place.
        LinkEntry& moved = m_Links[index];
        if (moved.index < 0)
            static_cast<MutualLink*>(moved.partner)->m_Index = static_cast<int32_t>(index);
        else
            static_cast<MutualLinkArray*>(moved.partner)->m_Links[static_cast<size_t>(moved.index)].index =
                static_cast<int32_t>(index);
    }
    m_Links.resize_uninitialized(last);
}

void MutualLinkArray::ReserveLinks(size_t count)
{
    m_Links.reserve(count);
}

void MutualLinkArray::SendToAllLinked(const MessageIdentifier& message, MessageData& data)
{
    MessageHandler* handler = GetMessageHandlerPtr();
    if (handler == nullptr || !message.HasIndex())
        return;
    int64_t i = static_cast<int64_t>(m_Links.size()) - 1;
    while (i >= 0)
    {
        Object* receiver = GetPartnerOwner(static_cast<size_t>(i));
        if (receiver != nullptr)
        {
            const int32_t classID = receiver->GetCachedClassID();
            if (handler->HasMessage(classID, message.messageID))
                handler->DeliverMessage(classID, receiver, message.messageID, data);
        }
        // If the receiver at position 4 of 5 removes three entries, the size is 2 and the next
        // position is 1, not 3.
        const int64_t afterRemovals = static_cast<int64_t>(m_Links.size()) - 1;
        i = afterRemovals < i - 1 ? afterRemovals : i - 1;
    }
}

void MutualLinkArray::SendToAllLinked(const MessageIdentifier& message)
{
    MessageData data;
    SendToAllLinked(message, data);
}

void MutualLinkArray::UnlinkAll()
{
    // In order; each partner loses its back entry (the entries here stay
    // until the end, so removals on the partner side cannot disturb them).
    for (size_t i = 0; i < m_Links.size(); ++i)
    {
        const LinkEntry link = m_Links[i];
        if (link.index < 0)
        {
            MutualLink* single = static_cast<MutualLink*>(link.partner);
            // The fields are reset directly, because Unlink would remove an entry from this array
            // during the walk.
            single->m_Partner = nullptr;
            single->m_Index = -1;
        }
        else if (link.partner != this)
        {
            MutualLinkArray* partner = static_cast<MutualLinkArray*>(link.partner);
            const uint32_t back = static_cast<uint32_t>(link.index);
            // The back entry moves the partner's last entry into its place;
            // when that entry's partner is this array, its entry here must
            // follow (it is a later entry, still to be visited).
            partner->RemoveEntry(back);
        }
    }
    m_Links.clear_dealloc();
}
