#include "Runtime/Animation/Clips/MutualLinkArray.h"

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"

MutualLinkArray::~MutualLinkArray()
{
    UnlinkAll();
}

void MutualLinkArray::Link(MutualLinkArray& other)
{
    const uint32_t mine = static_cast<uint32_t>(m_Links.size());
    const uint32_t theirs = static_cast<uint32_t>(other.m_Links.size()) + (&other == this ? 1u : 0u);
    m_Links.push_back(LinkEntry{&other, theirs});
    other.m_Links.push_back(LinkEntry{this, mine});
}

void MutualLinkArray::RemoveAt(uint32_t index)
{
    const uint32_t last = static_cast<uint32_t>(m_Links.size()) - 1;
    if (index != last)
    {
        m_Links[index] = m_Links[last];
        // The moved link's back-link now points at its new place.
        LinkEntry& moved = m_Links[index];
        moved.partner->m_Links[moved.backIndex].backIndex = index;
    }
    m_Links.resize_uninitialized(last);
}

void MutualLinkArray::SendToAll(const MessageIdentifier& message)
{
    MessageHandler* handler = GetMessageHandlerPtr();
    if (handler == nullptr || !message.HasIndex())
        return;
    size_t i = m_Links.size();
    while (i > 0)
    {
        --i;
        Object* receiver = m_Links[i].partner->m_Owner;
        if (receiver != nullptr)
        {
            MessageData data;
            const int32_t classID = receiver->GetCachedClassID();
            if (handler->HasMessage(classID, message.messageID))
                handler->DeliverMessage(classID, receiver, message.messageID, data);
        }
        if (i > m_Links.size())
            i = m_Links.size();
    }
}

void MutualLinkArray::UnlinkAll()
{
    while (!m_Links.empty())
    {
        const LinkEntry link = m_Links.back();
        m_Links.resize_uninitialized(m_Links.size() - 1);
        if (link.partner != this)
            link.partner->RemoveAt(link.backIndex);
    }
    m_Links.clear_dealloc();
}
