#include "Runtime/Core/GameObjects/MessageHandler.h"

#include <atomic>
#include <cstring>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
MessageHandler* s_MessageHandler = nullptr;

bool SameScriptParameterClass(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// The largest registered class ID, -1 when none.
int32_t FindLargestRegisteredClassID()
{
    for (int32_t classID = kMaxClassID; classID >= 0; --classID)
    {
        if (ClassRegistry::FindClass(classID) != nullptr)
            return classID;
    }
    return -1;
}
}  // namespace

// ---------------------------------------------------------------------------
// Per-class registrations

ClassMessageHandlers::ClassMessageHandlers()
    : handlers(kMemNewDelete), parameterTypes(kMemNewDelete), genericHandler(nullptr), canHandle(nullptr)
{
}

void ClassMessageHandlers::MergeFromBase(const ClassMessageHandlers& base)
{
    const size_t length = handlers.size() > base.handlers.size() ? handlers.size() : base.handlers.size();
    handlers.resize_initialized(length, nullptr);
    parameterTypes.resize_initialized(length, 0);
    for (size_t i = 0; i < base.handlers.size(); ++i)
    {
        if (handlers[i] == nullptr && base.handlers[i] != nullptr)
        {
            handlers[i] = base.handlers[i];
            parameterTypes[i] = base.parameterTypes[i];
        }
    }
    if (genericHandler == nullptr && base.genericHandler != nullptr)
    {
        genericHandler = base.genericHandler;
        canHandle = base.canHandle;
    }
}

// ---------------------------------------------------------------------------
// The handler

MessageHandler::MessageHandler()
    : m_MessageTable(kMemNewDelete),
      m_ClassCount(0),
      m_MessageCount(0),
      m_Classes(kMemNewDelete),
      m_SupportBits(kMemPermanent),
      m_RowWords(0),
      m_SupportVersions(kMemPermanent),
      m_Registrations(QUARN_NEW(dynamic_array<ClassMessageHandlers>, kMemNewDelete)(kMemNewDelete)),
      m_LargestComponentClassID(-1)
{
}

MessageHandler::~MessageHandler()
{
    if (m_Registrations != nullptr)
        QUARN_DELETE(m_Registrations, kMemNewDelete);
}

void MessageHandler::Create()
{
    if (s_MessageHandler != nullptr)
        return;
    s_MessageHandler = QUARN_NEW(MessageHandler, kMemNewDelete)();

    dynamic_array<MessageIdentifier*> messages(kMemTempAlloc);
    const size_t count = GetMessageIdentifierCount();
    messages.reserve(count);
    for (size_t i = 0; i < count; ++i)
        messages.push_back(::GetMessageIdentifier(i));
    s_MessageHandler->IndexMessages(messages.data(), messages.size());
}

void MessageHandler::Destroy()
{
    if (s_MessageHandler == nullptr)
        return;
    QUARN_DELETE(s_MessageHandler, kMemNewDelete);
    s_MessageHandler = nullptr;
}

// Components read on the loading thread move the version on too (their link
// to their game object is set as they are read).
uint64_t NextMessageRouteVersion()
{
    static std::atomic<uint64_t> s_LastVersion{0};
    return s_LastVersion.fetch_add(1) + 1;
}

MessageHandler* GetMessageHandlerPtr()
{
    return s_MessageHandler;
}

MessageHandler& GetMessageHandler()
{
    return *s_MessageHandler;
}

void MessageHandler::IndexMessages(MessageIdentifier* const* messages, size_t count)
{
    // Byte-wise name order; the first record of a name is the one kept.
    std::map<std::string_view, const MessageIdentifier*> byName;
    for (size_t i = 0; i < count; ++i)
    {
        const MessageIdentifier* message = messages[i];
        if (message == nullptr || message->messageName == nullptr ||
            (message->options & MessageIdentifier::kExcludedFromHandler) != 0)
            continue;
        auto inserted = byName.emplace(std::string_view(message->messageName), message);
        if (inserted.second)
            continue;
        const MessageIdentifier& first = *inserted.first->second;
        if (first.parameterType != message->parameterType)
            LogFormat(kLogModeError, 0,
                      "There are conflicting definitions of the message: %s. The parameter of one message has to be "
                      "the same across all definitions of that message.",
                      message->messageName);
        if (!SameScriptParameterClass(first.scriptParameterClass, message->scriptParameterClass))
            LogFormat(kLogModeError, 0,
                      "There are conflicting definitions of the message: %s. The parameter of one message has to be "
                      "the same across all definitions of that message.",
                      message->messageName);
        if (first.options != message->options)
            LogFormat(kLogModeError, 0, "There are conflicting options of the message: %s", message->messageName);
    }

    m_MessageTable.clear();
    m_NameToIndex.clear();
    m_MessageTable.reserve(byName.size());
    int index = 0;
    for (const auto& entry : byName)
    {
        MessageIdentifier copy = *entry.second;
        copy.messageID = index;
        m_MessageTable.push_back(copy);
        m_NameToIndex.emplace(entry.first, index);
        ++index;
    }
    m_MessageCount = index;
    // New indices: whatever was cached against the old ones is stale.
    for (uint64_t& version : m_SupportVersions)
        version = NextMessageRouteVersion();

    for (size_t i = 0; i < count; ++i)
    {
        MessageIdentifier* message = messages[i];
        if (message == nullptr)
            continue;
        message->messageID = -1;
        if (message->messageName == nullptr || (message->options & MessageIdentifier::kExcludedFromHandler) != 0)
            continue;
        auto found = m_NameToIndex.find(std::string_view(message->messageName));
        if (found != m_NameToIndex.end())
            message->messageID = found->second;
    }
}

int32_t MessageHandler::GetLargestComponentClassID()
{
    if (m_LargestComponentClassID < 0)
    {
        dynamic_array<int32_t> componentClasses(kMemTempAlloc);
        ClassRegistry::CollectDerivedClassIDs(CLASS_Component, componentClasses, false);
        // Ascending: the last is the largest. Not cached while the class tree
        // is not numbered yet.
        if (!componentClasses.empty())
            m_LargestComponentClassID = componentClasses.back();
    }
    return m_LargestComponentClassID;
}

ClassMessageHandlers* MessageHandler::PrepareRegistration(int32_t classID, const char* what)
{
    if (m_Registrations == nullptr)
    {
        LogFormat(kLogModeError, 0, "The %s of class ID %d comes after the message handlers were resolved; it is ignored.",
                  what, classID);
        return nullptr;
    }
    if (classID < 0 || classID > kMaxClassID)
    {
        LogFormat(kLogModeError, 0, "The %s names the invalid class ID %d; class IDs are 0 to %d.", what, classID,
                  static_cast<int>(kMaxClassID));
        return nullptr;
    }
    const int32_t largest = GetLargestComponentClassID();
    const size_t needed = static_cast<size_t>(classID > largest ? classID : largest) + 1;
    if (m_Registrations->size() < needed)
        m_Registrations->resize_initialized(needed);
    if (m_Registrations->size() < needed)
        return nullptr;
    return &(*m_Registrations)[classID];
}

void MessageHandler::AddMessageHandler(int32_t classID, const MessageIdentifier& message, MessagePtr handler,
                                       int32_t parameterType)
{
    // A message without an index is not dispatched; using -1 as an index
    // would write before the handler table.
    if (!message.HasIndex() || message.messageID >= m_MessageCount)
    {
        LogFormat(kLogModeError, 0,
                  "The message %s has no index in the message handler; class ID %d cannot register a handler for it.",
                  message.messageName != nullptr ? message.messageName : "", classID);
        return;
    }
    ClassMessageHandlers* record = PrepareRegistration(classID, "message handler");
    if (record == nullptr)
        return;
    const size_t index = static_cast<size_t>(message.messageID);
    if (record->handlers.size() <= index)
    {
        record->handlers.resize_initialized(index + 1, nullptr);
        record->parameterTypes.resize_initialized(index + 1, 0);
    }
    record->handlers[index] = handler;
    record->parameterTypes[index] = parameterType;
}

void MessageHandler::AddGenericHandler(int32_t classID, MessagePtr handler, CanHandleMessagePtr canHandle)
{
    ClassMessageHandlers* record = PrepareRegistration(classID, "generic message handler");
    if (record == nullptr)
        return;
    record->genericHandler = handler;
    record->canHandle = canHandle;
}

void MessageHandler::ResolveAll()
{
    if (m_Registrations == nullptr)
        return;
    dynamic_array<ClassMessageHandlers>& registrations = *m_Registrations;
    const int32_t largest = FindLargestRegisteredClassID();
    const size_t classCount = static_cast<size_t>(largest + 1);
    registrations.resize_initialized(classCount);

    for (size_t classID = 0; classID < registrations.size(); ++classID)
    {
        const ClassRecord* record = ClassRegistry::FindClass(static_cast<int32_t>(classID));
        if (record == nullptr)
            continue;
        // Nearer bases are merged first and win.
        for (const ClassRecord* base = record->base; base != nullptr && base->classID != CLASS_Object; base = base->base)
        {
            if (static_cast<size_t>(base->classID) < registrations.size())
                registrations[classID].MergeFromBase(registrations[base->classID]);
        }
    }

    ResolveMessages(registrations);

    QUARN_DELETE(m_Registrations, kMemNewDelete);
    m_Registrations = nullptr;
}

void MessageHandler::ResolveMessages(dynamic_array<ClassMessageHandlers>& registrations)
{
    m_Classes = registrations;
    m_ClassCount = static_cast<int>(registrations.size());
    m_MessageCount = static_cast<int>(m_NameToIndex.size());

    m_RowWords = (m_ClassCount + 31) / 32;
    m_SupportBits.clear();
    m_SupportBits.resize_initialized(static_cast<size_t>(m_RowWords) * static_cast<size_t>(m_MessageCount), 0u);
    // Every row is new: answers cached against the old ones are stale.
    m_SupportVersions.resize_uninitialized(static_cast<size_t>(m_MessageCount));
    for (uint64_t& version : m_SupportVersions)
        version = NextMessageRouteVersion();

    for (int classID = 0; classID < m_ClassCount; ++classID)
    {
        const ClassMessageHandlers& record = m_Classes[classID];
        for (int messageIndex = 0; messageIndex < m_MessageCount; ++messageIndex)
        {
            const MessageIdentifier& message = m_MessageTable[messageIndex];
            bool supported = record.HasHandler(messageIndex) ||
                             (record.genericHandler != nullptr && (message.options & MessageIdentifier::kSendToScripts) != 0);
            const int32_t classType = record.GetParameterType(messageIndex);
            if (supported && classType != 0 && classType != message.parameterType)
            {
                LogFormat(kLogModeError, 0,
                          "The message: %s in the class with classID: %d uses a parameter type that is different from "
                          "the message's parameter type: %d != %d.",
                          message.messageName, classID, classType, message.parameterType);
                supported = false;
            }
            if (supported)
                m_SupportBits[static_cast<size_t>(m_RowWords) * messageIndex + (classID >> 5)] |= 1u << (classID & 31);
        }
    }
}

void MessageHandler::SetMessageSupported(int32_t classID, int messageIndex, bool supported)
{
    if (static_cast<uint32_t>(classID) >= static_cast<uint32_t>(m_ClassCount) ||
        static_cast<uint32_t>(messageIndex) >= static_cast<uint32_t>(m_MessageCount))
        return;
    uint32_t& word = m_SupportBits[static_cast<size_t>(m_RowWords) * messageIndex + (static_cast<uint32_t>(classID) >> 5)];
    const uint32_t bit = 1u << (classID & 31);
    const uint32_t changed = supported ? (word | bit) : (word & ~bit);
    if (changed == word)
        return;
    word = changed;
    if (static_cast<uint32_t>(messageIndex) < m_SupportVersions.size())
        m_SupportVersions[messageIndex] = NextMessageRouteVersion();
}

const char* MessageHandler::GetMessageName(int messageIndex) const
{
    if (static_cast<uint32_t>(messageIndex) >= m_MessageTable.size())
        return nullptr;
    return m_MessageTable[messageIndex].messageName;
}

int32_t MessageHandler::GetMessageParameterType(int messageIndex) const
{
    if (static_cast<uint32_t>(messageIndex) >= m_MessageTable.size())
        return 0;
    return m_MessageTable[messageIndex].parameterType;
}

MessageIdentifier MessageHandler::GetMessageIdentifier(int messageIndex) const
{
    if (static_cast<uint32_t>(messageIndex) >= m_MessageTable.size())
        return MessageIdentifier("", 0, MessageIdentifier::kNoOptions);
    return m_MessageTable[messageIndex];
}

int MessageHandler::GetMessageIndex(std::string_view name) const
{
    auto found = m_NameToIndex.find(name);
    return found == m_NameToIndex.end() ? -1 : found->second;
}

void MessageHandler::DeliverMessage(int32_t classID, Object* receiver, int messageIndex, MessageData& data) const
{
    if (static_cast<uint32_t>(classID) >= static_cast<uint32_t>(m_ClassCount) ||
        static_cast<uint32_t>(messageIndex) >= static_cast<uint32_t>(m_MessageCount))
        return;
    const ClassMessageHandlers& record = m_Classes[classID];
    if (record.HasHandler(messageIndex))
        record.handlers[messageIndex](receiver, messageIndex, data);
    else if (record.genericHandler != nullptr)
        record.genericHandler(receiver, messageIndex, data);
}

bool MessageHandler::WillHandle(Object* receiver, int32_t classID, int messageIndex) const
{
    if (static_cast<uint32_t>(classID) >= static_cast<uint32_t>(m_ClassCount) ||
        static_cast<uint32_t>(messageIndex) >= static_cast<uint32_t>(m_MessageCount))
        return false;
    const ClassMessageHandlers& record = m_Classes[classID];
    if (record.HasHandler(messageIndex))
        return true;
    if (record.genericHandler == nullptr ||
        (m_MessageTable[messageIndex].options & MessageIdentifier::kSendToScripts) == 0)
        return false;
    if (record.canHandle == nullptr)
        return true;
    MessageData empty;
    return record.canHandle(receiver, messageIndex, empty);
}
