// MessageHandler: turns the engine classes' message registrations into one
// table of support bits (message x class), so that sending a message to a
// game object costs one bit test per component and one indirect call per
// component that handles it.
//
// Life: Create indexes the global message list (MessageIdentifiers.h);
// classes then register handlers from their start-up callbacks; ResolveAll,
// at graphics start, lets derived classes inherit their bases' handlers,
// fills the support bits and drops the registrations. From then on the table
// is read-only. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"

class Object;

// Versions of what decides which components a message reaches: the game
// objects' component lists (GameObject::GetComponentListsVersion) and each
// message's support bits (MessageHandler::GetSupportVersion). Every change
// takes the next value of this one counter, which never gives 0 and never
// gives a value twice. So among the versions a cached answer depends on, the
// largest moves whenever any of them does: a cache keyed on it is stale
// exactly when the key moved.
uint64_t NextMessageRouteVersion();

// One message's support bits, for a scan over many classes.
struct MessageSupportRow
{
    const uint32_t* words;
    uint32_t classCount;

    bool Has(int32_t classID) const
    {
        const uint32_t id = static_cast<uint32_t>(classID);
        return id < classCount && ((words[id >> 5] >> (id & 31)) & 1u) != 0;
    }
};

// A class's handler of one message: (receiving object, message index, data).
typedef void (*MessagePtr)(Object* receiver, int messageIndex, MessageData& data);
// Whether a generic handler's object really handles the message (for
// scripts: whether the script defines a method for it).
typedef bool (*CanHandleMessagePtr)(Object* receiver, int messageIndex, MessageData& data);

// One class's registrations, by message index.
struct ClassMessageHandlers
{
    ClassMessageHandlers();

    bool HasHandler(int messageIndex) const
    {
        return static_cast<size_t>(messageIndex) < handlers.size() && handlers[messageIndex] != nullptr;
    }
    int32_t GetParameterType(int messageIndex) const
    {
        return static_cast<size_t>(messageIndex) < parameterTypes.size() ? parameterTypes[messageIndex] : 0;
    }
    // Fills every index without a handler from the base's record.
    void MergeFromBase(const ClassMessageHandlers& base);

    dynamic_array<MessagePtr> handlers;
    dynamic_array<int32_t> parameterTypes;
    MessagePtr genericHandler;
    CanHandleMessagePtr canHandle;
};

class MessageHandler
{
public:
    MessageHandler();
    ~MessageHandler();

    MessageHandler(const MessageHandler&) = delete;
    MessageHandler& operator=(const MessageHandler&) = delete;

    // The engine's handler: created with the global message list indexed,
    // and destroyed (with any registrations not yet resolved) by the game
    // object class's clean-up.
    static void Create();
    static void Destroy();

    // Indexes the messages: every message without kExcludedFromHandler gets
    // an index in byte-wise name order; every record of one name gets the
    // same index; excluded records keep -1. Conflicting definitions of one
    // name keep the first and log.
    void IndexMessages(MessageIdentifier* const* messages, size_t count);

    // Records a class's handler of a message. Messages without an index and
    // classes outside the class-ID range are refused with an error.
    void AddMessageHandler(int32_t classID, const MessageIdentifier& message, MessagePtr handler,
                           int32_t parameterType);
    // Records a class's generic handler (the script component's).
    void AddGenericHandler(int32_t classID, MessagePtr handler, CanHandleMessagePtr canHandle);

    // Inherits handlers from base classes, resolves the support bits and
    // drops the registrations.
    void ResolveAll();
    void ResolveMessages(dynamic_array<ClassMessageHandlers>& registrations);

    // Whether registrations are still being collected (ResolveAll not run).
    bool IsCollectingRegistrations() const { return m_Registrations != nullptr; }

    int GetMessageCount() const { return m_MessageCount; }
    int GetClassCount() const { return m_ClassCount; }

    // Message-table reads; an index outside the table gives null, 0 and a
    // record with index -1.
    const char* GetMessageName(int messageIndex) const;
    int32_t GetMessageParameterType(int messageIndex) const;
    MessageIdentifier GetMessageIdentifier(int messageIndex) const;
    // -1 for a name that is not indexed.
    int GetMessageIndex(std::string_view name) const;

    // The support bit; false outside the table.
    bool HasMessage(int32_t classID, int messageIndex) const
    {
        if (static_cast<uint32_t>(classID) >= static_cast<uint32_t>(m_ClassCount) ||
            static_cast<uint32_t>(messageIndex) >= static_cast<uint32_t>(m_MessageCount))
            return false;
        const size_t word = static_cast<size_t>(m_RowWords) * messageIndex + (static_cast<uint32_t>(classID) >> 5);
        return (m_SupportBits[word] >> (classID & 31)) & 1u;
    }
    // The message's row of support bits; a row that has no class outside the
    // table.
    MessageSupportRow GetSupportRow(int messageIndex) const
    {
        if (static_cast<uint32_t>(messageIndex) >= static_cast<uint32_t>(m_MessageCount) || m_ClassCount == 0)
            return MessageSupportRow{nullptr, 0};
        return MessageSupportRow{m_SupportBits.data() + static_cast<size_t>(m_RowWords) * messageIndex,
                                 static_cast<uint32_t>(m_ClassCount)};
    }
    // The version of the message's support bits: it changes with every
    // change of one of them (NextMessageRouteVersion). 0 outside the table
    // and before ResolveAll, while no class supports anything.
    uint64_t GetSupportVersion(int messageIndex) const
    {
        return static_cast<uint32_t>(messageIndex) < m_SupportVersions.size() ? m_SupportVersions[messageIndex] : 0;
    }

    // Sets or clears one support bit after ResolveAll: a module that writes
    // many transforms at once switches a message off for classes whose
    // handlers would only undo its work, and on again afterwards. Nothing
    // outside the table.
    // Only a change of the bit gives the message a new support version.
    void SetMessageSupported(int32_t classID, int messageIndex, bool supported);

    // Calls the class's handler of the message, else its generic handler.
    void DeliverMessage(int32_t classID, Object* receiver, int messageIndex, MessageData& data) const;
    // Whether the object of the class will really handle the message.
    bool WillHandle(Object* receiver, int32_t classID, int messageIndex) const;

private:
    int32_t GetLargestComponentClassID();
    ClassMessageHandlers* PrepareRegistration(int32_t classID, const char* what);

    dynamic_array<MessageIdentifier> m_MessageTable;
    // Byte-wise name order.
    std::map<std::string_view, int> m_NameToIndex;
    int m_ClassCount;
    int m_MessageCount;
    dynamic_array<ClassMessageHandlers> m_Classes;
    // One row per message index, m_RowWords words each (class ID = bit).
    dynamic_array<uint32_t> m_SupportBits;
    int m_RowWords;
    // By message index, from ResolveMessages on.
    dynamic_array<uint64_t> m_SupportVersions;
    // Registrations by class ID until ResolveAll.
    dynamic_array<ClassMessageHandlers>* m_Registrations;
    int32_t m_LargestComponentClassID;
};

// The engine's handler; null outside Create .. Destroy.
MessageHandler* GetMessageHandlerPtr();
MessageHandler& GetMessageHandler();
